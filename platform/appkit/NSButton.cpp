/*
 * Keeps a typed pointer to the button's cell beside the one NSControl holds, so the forwarding
 * accessors need no cast.
 */
#include "platform/appkit/NSButton.h"

#include "platform/foundation/ClassRegistry.h"

NSButton::NSButton() { NSButton::setCell(std::make_shared<NSButtonCell>()); }

NSButton::NSButton(NSRect frame) : NSControl(frame) { NSButton::setCell(std::make_shared<NSButtonCell>()); }

void NSButton::registerClass() { ClassBuilder<NSButton>("NSButton", "NSControl"); }

void NSButton::setCell(std::shared_ptr<NSCell> cell) {
    // A null cell fails this cast too, so the previous cell stays and buttonCell_ remains
    // non-null.
    auto* buttonCell = dynamic_cast<NSButtonCell*>(cell.get());
    if (!buttonCell) return;
    buttonCell_ = buttonCell;
    NSControl::setCell(std::move(cell));
}

void NSButton::setAttributedTitle(std::shared_ptr<NSAttributedString> title) {
    buttonCell_->setAttributedTitle(std::move(title));
}
