/*
 * Checks the display list, brightness, modes, rotation and window levels that the display calls
 * report for the shared virtual machine. A test sets a state or a failure status through
 * `vm.displays()`, makes the public call, and compares the answer with the machine's state and its
 * recorded events. A rotation takes effect on the main run loop, so runMainLoop() has to stand
 * between the request and the check. The machine and the list of recorded callbacks outlive a
 * single test, so tests clear the list before using it and put back the statuses, mode and
 * rotation they changed.
 */
#include "platform/coregraphics/CGDisplay.h"
#include "platform/coregraphics/CGWindowLevel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/iokit/IOGraphics.h"
#include "platform/virtual/VirtualMachine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One entry for each call of the callback, in the order of the calls.
struct Reconfiguration {
    CGDirectDisplayID display;
    CGDisplayChangeSummaryFlags flags;
    double rotationSeen;  // what CGDisplayRotation answered inside the callback
};

// Shared by the whole process, because the callback is a plain function that ignores its context
// pointer. A test must clear it first, or it counts the calls of an earlier one.
std::vector<Reconfiguration>& reconfigurations() {
    static std::vector<Reconfiguration> calls;
    return calls;
}

// The rotation is read here and not after the run loop, when both calls of a change would show the
// final angle.
void recordReconfiguration(CGDirectDisplayID display, CGDisplayChangeSummaryFlags flags, void*) {
    reconfigurations().push_back({display, flags, CGDisplayRotation(display)});
}

// Counts the screen-parameter notifications posted on the local centre.
struct ScreenParameterChanges {
    int count = 0;
    // The block holds `this`, so the object must stay where it was made, and the destructor must
    // remove the observer before `count` is gone.
    std::shared_ptr<NSObject> token = NSNotificationCenter::defaultCenter()->addObserverForName(
        "NSApplicationDidChangeScreenParametersNotification", nullptr, [this](NSNotification*) { ++count; });
    ~ScreenParameterChanges() { NSNotificationCenter::defaultCenter()->removeObserver(token.get()); }
};

// Advancing by zero lets the work already waiting on the main run loop happen without moving the
// time on.
void runMainLoop() { Clock::shared().advance(0); }

}  // namespace

TEST(DisplayList, HonoursTheCallersMaximumAndCanFail) {
    VirtualMachine& vm = VirtualMachine::shared();
    CGDirectDisplayID main = CGMainDisplayID();
    DisplayState external;
    external.width = 1920;
    external.height = 1080;
    CGDirectDisplayID second = vm.displays().addDisplay(external);
    runMainLoop();

    // A wrong number to begin with, so the next check passes only if the call writes the count. A
    // maximum of 0 with no array asks just how many displays there are.
    uint32_t count = 99;
    ASSERT_EQ(CGGetActiveDisplayList(0, nullptr, &count), kCGErrorSuccess);
    EXPECT_EQ(count, 2u);
    // The 0 in the second place and 0xdead in the third are markers that show how far a call
    // writes.
    CGDirectDisplayID ids[3] = {0, 0, 0xdead};
    // With room for one, the count is the number of entries written, 1, and not the 2 displays
    // that exist.
    ASSERT_EQ(CGGetActiveDisplayList(1, ids, &count), kCGErrorSuccess);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(ids[0], main);
    EXPECT_EQ(ids[1], 0u);  // never written past the caller's maximum
    ASSERT_EQ(CGGetActiveDisplayList(3, ids, &count), kCGErrorSuccess);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ids[1], second);
    EXPECT_EQ(ids[2], 0xdeadu);
    // The added display lies to the right of the main one, which is 1280 wide and starts at 0.
    EXPECT_EQ(CGDisplayBounds(second).origin.x, 1280);

    vm.displays().setDisplayListStatus(kCGErrorFailure);
    EXPECT_EQ(CGGetActiveDisplayList(16, ids, &count), kCGErrorFailure);
    vm.displays().setDisplayListStatus(kCGErrorSuccess);
    vm.displays().removeDisplay(second);
}

TEST(DisplayParameters, BrightnessIsReadableSettableOrFailing) {
    VirtualMachine& vm = VirtualMachine::shared();
    CGDirectDisplayID main = CGMainDisplayID();
    io_service_t framebuffer = CGDisplayIOServicePort(main);
    ASSERT_NE(framebuffer, 0u);
    float value = -1;
    EXPECT_EQ(IODisplaySetFloatParameter(framebuffer, 0, kIODisplayBrightnessKey, 0.3f), kIOReturnSuccess);
    EXPECT_EQ(IODisplayGetFloatParameter(framebuffer, 0, kIODisplayBrightnessKey, &value), kIOReturnSuccess);
    EXPECT_FLOAT_EQ(value, 0.3f);
    EXPECT_EQ(vm.events().ofKind("display").back()["brightness"], 0.3f);

    vm.displays().setBrightnessStatus(main, kIOReturnUnsupported);
    value = -1;
    // The failed read must leave the caller's variable alone, so it still holds the -1 set before
    // the call.
    EXPECT_EQ(IODisplayGetFloatParameter(framebuffer, 0, kIODisplayBrightnessKey, &value), kIOReturnUnsupported);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(IODisplayGetFloatParameter(framebuffer, 0, "contrast", &value), kIOReturnUnsupported);
    vm.displays().setBrightnessStatus(main, 0);

    ASSERT_TRUE(CGDisplayCurrentMode(main));
    EXPECT_EQ(CGDisplayModeGetWidth(CGDisplayCurrentMode(main)), 1280u);
    vm.displays().setHasMode(main, false);
    runMainLoop();
    EXPECT_FALSE(CGDisplayCurrentMode(main));
    EXPECT_FALSE(CGDisplayCurrentMode(0x5eed));  // an unknown display has none
    vm.displays().setHasMode(main, true);
    runMainLoop();
}

// Follows one turn from 0 to 90 degrees through request, run loop and callbacks, then further
// turns by their raw option values.
TEST(Framebuffer, RotationProbeReconfiguresWithCallbacksBeforeAndAfter) {
    VirtualMachine& vm = VirtualMachine::shared();
    CGDirectDisplayID main = CGMainDisplayID();
    reconfigurations().clear();
    ASSERT_EQ(CGDisplayRegisterReconfigurationCallback(recordReconfiguration, nullptr), kCGErrorSuccess);
    ScreenParameterChanges screenChanges;

    // Display 0 names the main display's framebuffer.
    io_service_t framebuffer = CGDisplayIOServicePort(0);
    EXPECT_EQ(framebuffer, CGDisplayIOServicePort(main));
    // The shift binds tighter than the `|`: the code 0x30 moved up 16 bits is 0x00300000, and with
    // the flag 0x400 the options become 0x00300400.
    EXPECT_EQ(IOServiceRequestProbe(framebuffer, kIOFBSetTransform | kIOScaleRotate90 << kIOFBTransformShift),
              kIOReturnSuccess);
    EXPECT_EQ(vm.displays().probeRequests().back().options, 0x00300400u);
    // The request returns at once; the framebuffer reconfigures on the main run loop.
    EXPECT_EQ(CGDisplayRotation(main), 0);
    EXPECT_TRUE(reconfigurations().empty());
    runMainLoop();

    ASSERT_EQ(reconfigurations().size(), 2u);
    EXPECT_EQ(reconfigurations()[0].display, main);
    EXPECT_EQ(reconfigurations()[0].flags, kCGDisplayBeginConfigurationFlag);
    EXPECT_EQ(reconfigurations()[0].rotationSeen, 0);
    // The second call comes after the change: it lacks the begin flag, names a mode change and
    // already sees 90 degrees, where the first call still saw 0.
    EXPECT_FALSE(reconfigurations()[1].flags & kCGDisplayBeginConfigurationFlag);
    EXPECT_TRUE(reconfigurations()[1].flags & kCGDisplaySetModeFlag);
    EXPECT_EQ(reconfigurations()[1].rotationSeen, 90);
    EXPECT_EQ(screenChanges.count, 1);  // once per completed change, not per callback
    // A quarter turn swaps the sides of the bounds, from 1280 by 800 to 800 by 1280.
    EXPECT_EQ(CGDisplayBounds(main).size.width, 800);
    EXPECT_EQ(CGDisplayBounds(main).size.height, 1280);
    EXPECT_EQ(CGDisplayModeGetWidth(CGDisplayCurrentMode(main)), 1280u);  // the panel's own mode stays
    auto displayEvent = vm.events().ofKind("display").back();
    EXPECT_EQ(displayEvent["rotation"], 90);
    EXPECT_EQ(displayEvent["id"], main);

    // 180 degrees is rotation code 0x60, not 0x50.
    IOServiceRequestProbe(framebuffer, 0x00600400);
    runMainLoop();
    EXPECT_EQ(CGDisplayRotation(main), 180);
    IOServiceRequestProbe(framebuffer, 0x00500400);
    runMainLoop();
    EXPECT_EQ(CGDisplayRotation(main), 270);
    // One for each completed turn: to 90, to 180 and to 270.
    EXPECT_EQ(screenChanges.count, 3);

    // Asking for the rotation the display already has changes nothing.
    IOServiceRequestProbe(framebuffer, 0x00500400);
    runMainLoop();
    EXPECT_EQ(screenChanges.count, 3);

    CGDisplayRemoveReconfigurationCallback(recordReconfiguration, nullptr);
    reconfigurations().clear();
    // Rotation code 0 turns the display upright again, which later tests count on, and shows that
    // a removed callback hears nothing of it.
    IOServiceRequestProbe(framebuffer, 0x00000400);
    runMainLoop();
    EXPECT_EQ(CGDisplayRotation(main), 0);
    EXPECT_TRUE(reconfigurations().empty());
}

TEST(Framebuffer, AFailingProbeChangesNothing) {
    VirtualMachine& vm = VirtualMachine::shared();
    CGDirectDisplayID main = CGMainDisplayID();
    reconfigurations().clear();
    CGDisplayRegisterReconfigurationCallback(recordReconfiguration, nullptr);
    for (IOReturn status : {IOReturn(-536870212), IOReturn(-3), IOReturn(kIOReturnNotPermitted)}) {
        vm.displays().setProbeStatus(status);
        // The forced status comes straight back from the request and is also kept in the machine's
        // record of probes.
        EXPECT_EQ(IOServiceRequestProbe(CGDisplayIOServicePort(0), 0x00300400), status);
        runMainLoop();
        EXPECT_EQ(CGDisplayRotation(main), 0);
        EXPECT_TRUE(reconfigurations().empty());
        EXPECT_EQ(vm.displays().probeRequests().back().status, status);
    }
    // With the forced status cleared, the refusals below come from the arguments themselves: a
    // transform that is no rotation, and service 0, which is no framebuffer.
    vm.displays().setProbeStatus(0);
    // A transform that is no rotation is refused by the framebuffer.
    EXPECT_EQ(IOServiceRequestProbe(CGDisplayIOServicePort(0), 0x00100400), kIOReturnUnsupported);
    EXPECT_EQ(IOServiceRequestProbe(0, 0x00300400), kIOReturnBadArgument);
    runMainLoop();
    EXPECT_TRUE(reconfigurations().empty());
    CGDisplayRemoveReconfigurationCallback(recordReconfiguration, nullptr);
}

TEST(WindowLevels, TheMaximumLevelIsAboveEveryOther) {
    CGWindowLevel maximum = CGWindowLevelForKey(kCGMaximumWindowLevelKey);
    // Goes through the keys from 0 up to the number of keys, leaving out the maximum, which cannot
    // be below itself.
    for (CGWindowLevelKey key = 0; key < kCGNumberOfWindowLevelKeys; ++key)
        if (key != kCGMaximumWindowLevelKey) {
            EXPECT_LT(CGWindowLevelForKey(key), maximum) << key;
        }
    // A key outside the range falls back to the normal level.
    EXPECT_EQ(CGWindowLevelForKey(-1), kCGNormalWindowLevel);
}
