/*
 * Sends key presses and releases to the X server as XTest fake input, with X keycodes as the keys.
 * open() checks for the extension and enters the new injector in a process-wide list, which an
 * exit handler walks to let go of held keys. The lookups go through the keymap by position name or
 * keysym, and 0 stands for a key it lacks. send() only queues a request; flush() pushes it out.
 */
#include "platform/x11/XTestInjector.h"

#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"

#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// Injectors that hold keys, released when the process ends however it ends normally.
std::vector<XTestInjector*>& liveInjectors() {
    // Never deleted: open() registers the exit handler before it first touches this list, so a
    // plain static vector would be destroyed before the handler walks it.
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
    // Must happen here, not in the base destructor, where a virtual call no longer reaches this
    // class's send().
    releaseAll();
    std::erase(liveInjectors(), this);
}

bool XTestInjector::send(Key key, bool press) {
    // For fake input the time is a delay, and XCB_CURRENT_TIME (0) means none.
    xcb_test_fake_input(connection_.xcb(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, xcb_keycode_t(key), XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    return true;
}

KeyInjector::Key XTestInjector::keyAt(const KeyPosition& position) { return keymap_.keycodeOfName(position.name); }

// The keymap's own modifier key (Super where the command key's position types something else),
// else the key at the modifier's position.
KeyInjector::Key XTestInjector::modifierKey(const ModifierKeys& modifier, bool right) {
    xcb_keycode_t code = keymap_.keycodeOfKeysym(right ? modifier.rightKeysym : modifier.leftKeysym);
    return code ? code : keymap_.keycodeOfName(right ? modifier.right.name : modifier.left.name);
}

KeyInjector::Key XTestInjector::specialKey(uint8_t keyType) {
    auto special = KeyPositions::ofSpecialKey(keyType);
    xcb_keycode_t code = special ? keymap_.keycodeOfKeysym(special->keysym) : 0;
    // insert().second is true only the first time a type is missing, so repeats stay silent.
    if (!code && reportedMissing_.insert(keyType).second)
        injectorLog("the keymap has no key for special key type " + std::to_string(keyType) +
                    (special ? " (" + std::string(special->keysym) + ")" : std::string()) + "; its events are dropped");
    return code;
}
