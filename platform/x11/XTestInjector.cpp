#include "platform/x11/XTestInjector.h"

#include "platform/linux/KeyPositions.h"
#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"

#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

constexpr uint8_t kAuxKeyDown = 0x0A;

// Injectors that hold keys, released when the process ends however it ends normally.
std::vector<XTestInjector*>& liveInjectors() {
    static auto* injectors = new std::vector<XTestInjector*>;
    return *injectors;
}

void releaseAtExit() {
    for (XTestInjector* injector : liveInjectors()) injector->releaseAll();
}

void injectorLog(const std::string& text) {
    std::string line = "x11: " + text;
    std::fprintf(stderr, "%s\n", line.c_str());
    platform::systemLog(ASL_LEVEL_WARNING, line);
}

}  // namespace

std::unique_ptr<XTestInjector> XTestInjector::open(X11Connection& connection, X11Keymap& keymap, std::string* error) {
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection.xcb(), &xcb_test_id);
    if (!xtest || !xtest->present) {
        if (error) *error = "the X server has no XTest extension";
        return nullptr;
    }
    std::unique_ptr<XTestInjector> injector(new XTestInjector(connection, keymap));
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(releaseAtExit); });
    liveInjectors().push_back(injector.get());
    return injector;
}

XTestInjector::XTestInjector(X11Connection& connection, X11Keymap& keymap) : connection_(connection), keymap_(keymap) {}

XTestInjector::~XTestInjector() {
    releaseAll();
    std::erase(liveInjectors(), this);
}

void XTestInjector::fake(xcb_keycode_t code, bool press) {
    xcb_test_fake_input(connection_.xcb(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (press) held_.insert(code);
    else held_.erase(code);
}

void XTestInjector::releaseAll() {
    for (xcb_keycode_t code : std::set(held_)) fake(code, false);
    heldModifiers_.clear();
    connection_.flush();
}

IOReturn XTestInjector::post(const PostedHIDEvent& event) {
    IOReturn status = kIOReturnSuccess;
    switch (event.type) {
    case NX_KEYDOWN:
    case NX_KEYUP:
        status = postKey(event);
        break;
    case NX_FLAGSCHANGED:
        followModifiers(event.flags, event.keyCode());
        break;
    case NX_SYSDEFINED:
        status = postSpecialKey(event);
        break;
    default:
        break;  // null events move nothing on a keyboard
    }
    connection_.flush();  // typing reaches the focused application at once
    return status;
}

IOReturn XTestInjector::postKey(const PostedHIDEvent& event) {
    followModifiers(event.flags, 0);
    auto position = KeyPositions::ofVirtualKey(event.keyCode());
    xcb_keycode_t code = position ? keymap_.keycodeOfName(position->name) : 0;
    if (!code) return kIOReturnUnsupported;
    bool press = event.type == NX_KEYDOWN;
    if (press && held_.count(code)) fake(code, false);  // a repeat presses the key again
    fake(code, press);
    return kIOReturnSuccess;
}

IOReturn XTestInjector::postSpecialKey(const PostedHIDEvent& event) {
    if (event.subType() != NX_SUBTYPE_AUX_CONTROL_BUTTONS) return kIOReturnSuccess;  // the aux event carries eject too
    uint8_t keyType = uint8_t(event.data1() >> 16);
    bool press = uint8_t(event.data1() >> 8) == kAuxKeyDown;
    auto special = KeyPositions::ofSpecialKey(keyType);
    xcb_keycode_t code = special ? keymap_.keycodeOfKeysym(special->keysym) : 0;
    if (!code) {
        if (reportedMissing_.insert(keyType).second)
            injectorLog("the keymap has no key for special key type " + std::to_string(keyType) +
                        (special ? " (" + std::string(special->keysym) + ")" : std::string()) + "; its events are dropped");
        return kIOReturnUnsupported;
    }
    fake(code, press);
    return kIOReturnSuccess;
}

void XTestInjector::followModifiers(uint32_t flags, uint16_t changedKeyCode) {
    for (const ModifierKeys& modifier : KeyPositions::modifiers()) {
        auto held = heldModifiers_.find(modifier.flag);
        bool wanted = flags & modifier.flag;
        if (wanted == (held != heldModifiers_.end())) continue;
        if (!wanted) {
            fake(held->second, false);
            heldModifiers_.erase(held);
            continue;
        }
        // The keymap's own modifier key (Super where the command key's position types something
        // else), else the key at the modifier's position.
        bool right = changedKeyCode == modifier.rightCode;
        xcb_keycode_t code = keymap_.keycodeOfKeysym(right ? modifier.rightKeysym : modifier.leftKeysym);
        if (!code) code = keymap_.keycodeOfName(right ? modifier.right.name : modifier.left.name);
        if (!code) continue;
        fake(code, true);
        heldModifiers_[modifier.flag] = code;
    }
}
