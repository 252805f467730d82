/*
 * Passes pointer events along the chain of next responders: each default handler calls the same
 * method on the next, and an event that nobody overrides a handler for ends unhandled at the last.
 */
#include "platform/appkit/NSResponder.h"

#include "platform/appkit/AppKitClasses.h"
#include "platform/foundation/ClassRegistry.h"

NSResponder::NSResponder() { registerAppKitClasses(); }

void NSResponder::mouseDown(NSEvent* event) {
    if (nextResponder_) nextResponder_->mouseDown(event);
}

void NSResponder::mouseDragged(NSEvent* event) {
    if (nextResponder_) nextResponder_->mouseDragged(event);
}

void NSResponder::mouseUp(NSEvent* event) {
    if (nextResponder_) nextResponder_->mouseUp(event);
}

void NSResponder::registerClass() { ClassBuilder<NSResponder>("NSResponder", "NSObject"); }
