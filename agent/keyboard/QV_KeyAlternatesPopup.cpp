#include "agent/keyboard/QV_KeyAlternatesPopup.h"

#include "agent/keyboard/QV_KeyboardButtonCell.h"
#include "platform/appkit/NSButton.h"

#include <algorithm>

namespace {

constexpr double kPadding = 4;  // around the row, as the panel's edge is around its keys
constexpr double kGap = 2;      // between the key and the popup

}  // namespace

void QV_KeyAlternatesPopup::showAbove(NSControl& key, const std::vector<std::string>& alternates) {
    NSView* area = superview();
    if (!area || alternates.empty()) return;
    NSRect keyFrame = key.convertRectToView(key.bounds(), area);
    NSRect bounds = area->bounds();
    double count = double(alternates.size());
    double width = std::min(keyFrame.size.width, (bounds.size.width - 2 * kPadding) / count);
    double room = NSMaxY(bounds) - NSMidY(keyFrame) - kGap - 2 * kPadding;
    double height = std::max(0.0, std::min(keyFrame.size.height, room));
    NSSize size{count * width + 2 * kPadding, height + 2 * kPadding};
    double x = std::clamp(NSMinX(keyFrame) - kPadding, NSMinX(bounds), NSMaxX(bounds) - size.width);
    double y = std::min(NSMaxY(keyFrame) + kGap, NSMaxY(bounds) - size.height);
    setFrame({{x, y}, size});

    for (const auto& old : alternates_) old->removeFromSuperview();
    alternates_.clear();
    for (size_t i = 0; i < alternates.size(); ++i) {
        auto button = std::make_shared<NSButton>(NSRect{{kPadding + double(i) * width, kPadding}, {width, height}});
        auto cell = std::make_shared<QV_KeyboardButtonCell>();
        // Drawn as the held key is: the same theme and title size.
        if (auto* keyCell = dynamic_cast<QV_KeyboardButtonCell*>(key.cell())) cell->setAppearance(keyCell->appearance());
        button->setCell(std::move(cell));
        button->setTitle(alternates[i]);
        button->setFont(key.font());
        addSubview(button);
        alternates_.push_back(std::move(button));
    }
    setHidden(false);
}

void QV_KeyAlternatesPopup::pointerMoved(NSPoint inWindow) {
    NSPoint point = convertPointFromView(inWindow, nullptr);
    for (const auto& alternate : alternates_)
        alternate->setState(NSPointInRect(point, alternate->frame()) ? NSOnState : NSOffState);
}

std::optional<std::string> QV_KeyAlternatesPopup::chosen() const {
    for (const auto& alternate : alternates_)
        if (alternate->state() == NSOnState) return alternate->title();
    return std::nullopt;
}

void QV_KeyAlternatesPopup::dismiss() {
    for (const auto& alternate : alternates_) alternate->setState(NSOffState);
    setHidden(true);
}
