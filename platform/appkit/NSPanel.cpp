/*
 * Registers the panel class and turns the floating flag into a window level.
 */
#include "platform/appkit/NSPanel.h"

#include "platform/foundation/ClassRegistry.h"

void NSPanel::registerClass() { ClassBuilder<NSPanel>("NSPanel", "NSWindow"); }

void NSPanel::setFloatingPanel(bool floating) {
    floating_ = floating;
    setLevel(floating ? NSFloatingWindowLevel : NSNormalWindowLevel);
}
