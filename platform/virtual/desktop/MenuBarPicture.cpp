/*
 * Lays out and draws a strip of status items along the top of a screen, with the menus open below
 * them. The constructor does the placing: it sets the items from the right edge leftwards, then
 * lays out each open menu and, recursively, the submenus open in it. Drawing only reads those
 * stored frames. Measuring and drawing share the same font, row heights and margins, so a change
 * to one of these moves both. Y grows upwards, so rows are walked down from a menu's top by
 * subtracting their heights.
 */
#include "platform/virtual/desktop/MenuBarPicture.h"

#include "platform/appkit/FrameGeometry.h"
#include "platform/appkit/NSCell.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/graphics/NSAttributedString.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSImage.h"

#include <algorithm>
#include <utility>

namespace {

// The bar.
constexpr double kFrontNameInset = 14;
constexpr double kItemPadding = 5;  // on each side of an item's image and title
constexpr double kItemSpacing = 4;
constexpr double kBarRightInset = 8;
constexpr double kImageSide = MenuBarPicture::kHeight - 4;
constexpr double kMaximumImageWidth = 64;

// A menu.
constexpr double kEntryHeight = 20;
// An odd height puts the one-point line of a separator on whole points: 11 / 2 - 0.5 = 5 above the
// row's bottom.
constexpr double kSeparatorHeight = 11;
constexpr double kMenuPadding = 4;  // above the first entry and below the last
// The check mark takes 7 to 17 points from the left edge, so a title starting at 22 clears it.
constexpr double kCheckColumn = 22;
constexpr double kRightMargin = 14;
constexpr double kKeyEquivalentGap = 28;
constexpr double kArrowWidth = 6;
constexpr double kArrowGap = 20;
constexpr double kMinimumMenuWidth = 140;
constexpr double kCornerRadius = 5;

std::shared_ptr<NSColor> selectionColor() { return NSColor::colorWithCalibratedRed(0.23, 0.47, 0.92, 1); }
std::shared_ptr<NSColor> textColor(bool enabled, bool highlighted) {
    // Highlighted wins over disabled, because the text then lies on the selection colour and not
    // on the menu's light ground.
    if (highlighted) return NSColor::whiteColor();
    return enabled ? NSColor::blackColor() : NSColor::colorWithCalibratedWhite(0.6, 1);
}

NSStringAttributes textAttributes(const std::shared_ptr<NSColor>& color, bool bold = false) {
    return {{std::string(NSFontAttributeName), bold ? NSFont::boldSystemFontOfSize(14) : NSFont::systemFontOfSize(14)},
            {std::string(NSForegroundColorAttributeName), color}};
}

// Measures the regular face only, so the width of bold text may differ. An empty text gives 0,
// which the callers take as nothing to leave room for.
double textWidth(const std::string& text) {
    return text.empty() ? 0 : sizeWithAttributes(text, textAttributes(NSColor::blackColor())).width;
}

// Text at x, centred in the height of the row.
void drawText(const std::string& text, double x, NSRect row, const std::shared_ptr<NSColor>& color, bool bold = false) {
    if (text.empty()) return;
    NSStringAttributes attributes = textAttributes(color, bold);
    double height = sizeWithAttributes(text, attributes).height;
    // A text 16 high in a row of 20 starts 2 above the row's bottom.
    drawAtPointWithAttributes(text, {x, row.origin.y + (row.size.height - height) / 2}, attributes);
}

// "⌃⌥⇧⌘M": the modifiers in the order menus show them, then the key as printed on the keyboard.
std::string keyEquivalentText(const StatusMenuEntry& entry) {
    // Modifiers without a key show nothing; the empty result makes menuSize reserve no room and
    // drawEntry draw no text.
    if (entry.keyEquivalent.empty()) return {};
    static constexpr std::pair<unsigned long, const char*> kSymbols[] = {{NSControlKeyMask, "\u2303"},
                                                                         {NSAlternateKeyMask, "\u2325"},
                                                                         {NSShiftKeyMask, "\u21E7"},
                                                                         {NSCommandKeyMask, "\u2318"}};
    std::string text;
    // The table decides the order of the symbols, not the bits of the mask: "m" with command and
    // shift gives ⇧⌘M.
    for (const auto& [mask, symbol] : kSymbols)
        if (entry.keyEquivalentModifierMask & mask) text += symbol;
    std::string key = entry.keyEquivalent;
    // Only a single letter from a to z is raised. A key of several bytes, such as a symbol in
    // UTF-8, passes unchanged.
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') key[0] = char(key[0] - 'a' + 'A');
    return text + key;
}

double entryHeight(const StatusMenuEntry& entry) { return entry.separator ? kSeparatorHeight : kEntryHeight; }

// The longest title and the widest right-hand part count even when they belong to different
// entries, so the two columns never meet. With titles up to 100 and key equivalents up to 30 the
// width is 22 + 100 + (28 + 30) + 14 = 194; two entries and a separator are 8 + 20 + 20 + 11 = 59
// high.
NSSize menuSize(const std::vector<StatusMenuEntry>& entries) {
    double titles = 0, right = 0, height = 2 * kMenuPadding;
    for (const auto& entry : entries) {
        height += entryHeight(entry);
        if (entry.separator) continue;
        titles = std::max(titles, textWidth(entry.title));
        // A submenu's entry shows its arrow where others show their key equivalent.
        if (entry.submenu) right = std::max(right, kArrowGap + kArrowWidth);
        else if (double key = textWidth(keyEquivalentText(entry)); key > 0) right = std::max(right, kKeyEquivalentGap + key);
    }
    return {std::max(kMinimumMenuWidth, kCheckColumn + titles + right + kRightMargin), height};
}

// An item's image as the bar shows it: within the bar's height, never wider than a few items.
NSSize imageSize(const std::shared_ptr<NSImage>& image) {
    // A width of 0 stands for no image, both when the item is measured and when it is drawn.
    if (!image || !image->isValid()) return {0, 0};
    return rectFitting(image->size(), {{0, 0}, {kMaximumImageWidth, kImageSide}}).size;
}

// The width comes from the normal image even while the alternate one is shown, so opening a menu
// does not shift the items to its left.
double itemWidth(const StatusItemSnapshot& item) {
    double image = imageSize(item.image).width, title = textWidth(item.title);
    // The inner padding counts only between an image and a title. An image 18 wide with a title of
    // 30 gives 53, and 63 with the outer padding; an item with neither still gets the bar's height
    // as its width.
    double content = image + title + (image > 0 && title > 0 ? kItemPadding : 0);
    return std::max(MenuBarPicture::kHeight, content + 2 * kItemPadding);
}

void drawCheckMark(NSRect box, const std::shared_ptr<NSColor>& color) {
    auto mark = NSBezierPath::bezierPath();
    // In a box of 10 by 9 the stroke runs from (0, 4.05) down to (3.8, 0.9) and up to (10, 9).
    mark->moveToPoint({box.origin.x, box.origin.y + box.size.height * 0.45});
    mark->lineToPoint({box.origin.x + box.size.width * 0.38, box.origin.y + box.size.height * 0.1});
    mark->lineToPoint({NSMaxX(box), NSMaxY(box)});
    mark->setLineWidth(1.8);
    color->setStroke();
    mark->stroke();
}

// A small triangle pointing right: the entry opens a submenu.
void drawArrow(double right, NSRect row, const std::shared_ptr<NSColor>& color) {
    // The tip lies at `right`, the same edge at which key equivalents end in other rows.
    double middle = NSMidY(row);
    auto arrow = NSBezierPath::bezierPath();
    arrow->moveToPoint({right - kArrowWidth, middle + 4.5});
    arrow->lineToPoint({right, middle});
    arrow->lineToPoint({right - kArrowWidth, middle - 4.5});
    arrow->closePath();
    color->setFill();
    arrow->fill();
}

void drawEntry(const StatusMenuEntry& entry, NSRect row) {
    if (entry.separator) {
        NSColor::colorWithCalibratedWhite(0.82, 1)->setFill();
        // One point is left free at each side so that the line does not paint over the menu's
        // outline.
        NSBezierPath::fillRect({{row.origin.x + 1, NSMidY(row) - 0.5}, {row.size.width - 2, 1}});
        return;
    }
    // The entry whose submenu is open stays selected while the pointer is in the submenu.
    bool highlighted = entry.submenuOpen && entry.submenu;
    if (highlighted) {
        selectionColor()->setFill();
        NSBezierPath::bezierPathWithRoundedRect(NSInsetRect(row, 4, 0), 4, 4)->fill();
    }
    auto color = textColor(entry.enabled, highlighted);
    // Any state other than on and mixed leaves the column empty.
    if (entry.state == NSOnState) {
        drawCheckMark({{row.origin.x + 7, NSMidY(row) - 4.5}, {10, 9}}, color);
    } else if (entry.state == NSMixedState) {
        color->setFill();
        NSBezierPath::fillRect({{row.origin.x + 8, NSMidY(row) - 1}, {8, 2}});
    }
    // The title starts after the check column whether or not there is a mark, so titles line up.
    drawText(entry.title, row.origin.x + kCheckColumn, row, color);
    double right = NSMaxX(row) - kRightMargin;
    if (entry.submenu) {
        // A submenu's arrow takes precedence over a key equivalent, as in menuSize; the two must
        // agree or the text may not fit.
        drawArrow(right, row, color);
    } else if (std::string key = keyEquivalentText(entry); !key.empty()) {
        drawText(key, right - textWidth(key), row, color);
    }
}

void drawMenu(const MenuBarPicture::OpenMenu& menu) {
    NSRect frame = menu.frame;
    // A soft shadow, darker close to the menu.
    NSColor::colorWithCalibratedWhite(0, 0.06)->setFill();
    // The translucent layers overlap, which makes the inner part darker. Each reaches further down
    // than up: a spread of 6 goes 3 beyond each side and 6 below the menu, but stops 3 short of
    // its top.
    for (double spread : {6.0, 4.0, 2.0})
        NSBezierPath::bezierPathWithRoundedRect({{frame.origin.x - spread / 2, frame.origin.y - spread},
                                                 {frame.size.width + spread, frame.size.height + spread / 2}},
                                                kCornerRadius + spread / 2, kCornerRadius + spread / 2)
            ->fill();
    // The half-point inset centres the one-point outline on the path so that its outer edge meets
    // the frame.
    auto body = NSBezierPath::bezierPathWithRoundedRect(NSInsetRect(frame, 0.5, 0.5), kCornerRadius, kCornerRadius);
    NSColor::colorWithCalibratedWhite(0.97, 0.98)->setFill();
    body->fill();
    NSColor::colorWithCalibratedWhite(0.74, 1)->setStroke();
    body->stroke();
    double top = NSMaxY(frame) - kMenuPadding;
    for (const auto& entry : menu.entries) {
        double height = entryHeight(entry);
        // The same walk as in layOutMenus; if they differed, an open submenu would no longer be
        // level with its entry.
        top -= height;
        drawEntry(entry, {{frame.origin.x, top}, {frame.size.width, height}});
    }
}

}  // namespace

MenuBarPicture::MenuBarPicture(NSSize screen, MenuBarContents contents) : screen_(screen), contents_(std::move(contents)) {
    double right = screen_.width - kBarRightInset;
    for (const auto& item : contents_.items) {
        double width = itemWidth(item);
        // The frame leaves the bar's lowest point free for the dividing line. On a screen of 1440
        // by 900 a first item 28 wide lies at x 1404, y 879 and is 21 high, and the next one ends
        // at 1400.
        itemFrames_.push_back({{right - width, screen_.height - kHeight + 1}, {width, kHeight - 1}});
        right -= width + kItemSpacing;
    }
    for (size_t i = 0; i < contents_.items.size(); ++i)
        if (contents_.items[i].menuOpen) layOutMenus(contents_.items[i].menu, itemFrames_[i], false);
}

void MenuBarPicture::layOutMenus(const std::vector<StatusMenuEntry>& entries, NSRect anchor, bool besideAnchor) {
    NSSize size = menuSize(entries);
    NSRect frame{{0, 0}, size};
    if (besideAnchor) {
        // To the right of the menu it came from, its first entry level with the anchor's entry;
        // to the left when the screen ends first; where neither side has room, on the roomier
        // side as far out as the screen allows.
        double right = NSMaxX(anchor), left = NSMinX(anchor) - size.width;
        // Both sides are tried against the screen's width only; the last case compares the room
        // left on either side of the anchor.
        if (right + size.width <= screen_.width) frame.origin.x = right;
        else if (left >= 0) frame.origin.x = left;
        else frame.origin.x = screen_.width - right > NSMinX(anchor) ? std::max(0.0, screen_.width - size.width) : 0;
        // Adding the padding puts the first entry, not the menu's edge, level with the anchor. A
        // submenu reaching below the screen is pushed up: with the anchor's top at 30 and a height
        // of 59 the result is -25, so it lies at 0.
        frame.origin.y = std::max(0.0, NSMaxY(anchor) + kMenuPadding - size.height);
    } else {
        // Below its item, moved left when it would leave the screen.
        frame.origin.x = std::max(0.0, std::min(NSMinX(anchor), screen_.width - size.width));
        // The item's frame starts one point above the bar's bottom, so this point less makes the
        // menu's top meet the bar.
        frame.origin.y = NSMinY(anchor) - 1 - size.height;
    }
    // Stored before its submenus are laid out, so that drawMenus paints a submenu over the menu it
    // came from.
    openMenus_.push_back({frame, entries});
    double top = NSMaxY(frame) - kMenuPadding;
    for (const auto& entry : entries) {
        double height = entryHeight(entry);
        top -= height;
        // The entry's row becomes the anchor, and its width is the whole menu's, so the submenu
        // starts at the menu's side.
        if (entry.submenu && entry.submenuOpen)
            layOutMenus(*entry.submenu, {{frame.origin.x, top}, {frame.size.width, height}}, true);
    }
}

void MenuBarPicture::drawBar() const {
    NSRect bar{{0, screen_.height - kHeight}, {screen_.width, kHeight}};
    NSColor::colorWithCalibratedWhite(0.95, 0.94)->setFill();
    NSBezierPath::fillRect(bar);
    NSColor::colorWithCalibratedWhite(0.68, 1)->setFill();
    NSBezierPath::fillRect({bar.origin, {bar.size.width, 1}});
    drawText(contents_.frontApplication, kFrontNameInset, bar, NSColor::blackColor(), true);
    for (size_t i = 0; i < contents_.items.size(); ++i) {
        const StatusItemSnapshot& item = contents_.items[i];
        NSRect frame = itemFrames_[i];
        // An item with its menu open is highlighted, its alternate image (made for that) shown.
        if (item.menuOpen) {
            selectionColor()->setFill();
            NSBezierPath::fillRect(frame);
        }
        // The alternate image replaces the normal one only while the menu is open and only if the
        // item has one.
        const auto& image = item.menuOpen && item.alternateImage ? item.alternateImage : item.image;
        double x = frame.origin.x + kItemPadding;
        // Without a usable image the title moves to the left padding, as itemWidth reckoned.
        if (NSSize size = imageSize(image); size.width > 0) {
            image->drawInRect({{x, NSMidY(frame) - size.height / 2}, size}, NSZeroRect, NSCompositeSourceOver, 1);
            x += size.width + kItemPadding;
        }
        drawText(item.title, x, frame, textColor(true, item.menuOpen));
    }
}

void MenuBarPicture::drawMenus() const {
    for (const auto& menu : openMenus_) drawMenu(menu);
}
