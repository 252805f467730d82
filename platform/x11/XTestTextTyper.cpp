/*
 * Types text by lending spare keycodes to the characters. type() splits the text into scalars,
 * keycodeFor() finds or maps a keycode for each, and XTest presses and releases it. The mappings
 * stay in mapped_ until restore() empties them, which a timer, the destructor or the exit handler
 * brings about.
 */
#include "platform/x11/XTestTextTyper.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Typers with spare keycodes mapped, emptied when the process ends however it ends normally.
std::vector<XTestTextTyper*>& liveTypers() {
    static auto* typers = new std::vector<XTestTextTyper*>;
    return *typers;
}

void restoreAtExit() {
    for (XTestTextTyper* typer : liveTypers()) typer->restore();
}

}  // namespace

XTestTextTyper::XTestTextTyper(X11Connection& connection, X11Keymap& keymap) : connection_(connection), keymap_(keymap) {
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection.xcb(), &xcb_test_id);
    hasXTest_ = xtest && xtest->present;
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(restoreAtExit); });
    liveTypers().push_back(this);
}

XTestTextTyper::~XTestTextTyper() {
    // Also cancels the pending timer, whose callback holds this pointer.
    restore();
    std::erase(liveTypers(), this);
}

IOReturn XTestTextTyper::type(const std::string& text) {
    if (!hasXTest_) {
        if (!std::exchange(toldNoXTest_, true)) {
            const char* line = "x11: the X server has no XTest extension; text posted as characters is dropped";
            std::fprintf(stderr, "%s\n", line);
            platform::systemLog(ASL_LEVEL_WARNING, line);
        }
        return kIOReturnUnsupported;
    }
    auto scalars = unicodeScalars(text);
    if (!scalars) return kIOReturnBadArgument;
    IOReturn status = kIOReturnSuccess;
    for (char32_t scalar : *scalars) {
        xcb_keycode_t code = keycodeFor(xkb_utf32_to_keysym(scalar));
        if (!code) {
            status = kIOReturnNoResources;
            // Leaves only the loop: the keystrokes already queued are still flushed and their
            // keycodes still get a restore timer.
            break;
        }
        xcb_test_fake_input(connection_.xcb(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_.xcb(), XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    connection_.flush();
    // Each call starts the delay afresh: texts at 10.0 s and 11.5 s are followed by one restore at
    // 13.5 s, not by one at 12.0 s between them.
    if (restoreTimer_) RunLoop::main().cancelTimer(restoreTimer_);
    restoreTimer_ = mapped_.empty() ? 0 : RunLoop::main().addTimer(Clock::shared().now() + kRestoreDelaySeconds, 0, [this] {
        // Cleared first, so that restore() does not cancel the timer that is now firing.
        restoreTimer_ = 0;
        restore();
    });
    return status;
}

xcb_keycode_t XTestTextTyper::keycodeFor(xkb_keysym_t keysym) {
    if (keysym == XKB_KEY_NoSymbol) return 0;
    // A character already mapped keeps its keycode, so "hello" needs four spare keycodes for five
    // keystrokes.
    if (auto it = mapped_.find(keysym); it != mapped_.end()) return it->second;
    // From the top, where keymaps leave keycodes that no keyboard sends.
    xkb_keymap* keymap = keymap_.keymap();
    // X keycodes run from 8 to 255. A lower bound above zero also keeps the unsigned countdown
    // below from wrapping.
    xkb_keycode_t lowest = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap), 8);
    for (xkb_keycode_t code = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255); code >= lowest; --code) {
        // The keymap read here may not show our own mappings yet, so a keycode lent a moment ago
        // could still look empty and be given to a second character.
        bool ours = std::any_of(mapped_.begin(), mapped_.end(), [&](const auto& entry) { return entry.second == code; });
        if (ours || xkb_keymap_num_layouts_for_key(keymap, code) != 0) continue;
        // Both levels, so that a held shift (caps lock's) types the same character.
        const xcb_keysym_t symbols[] = {keysym, keysym};
        xcb_change_keyboard_mapping(connection_.xcb(), 1, xcb_keycode_t(code), 2, symbols);
        mapped_[keysym] = xcb_keycode_t(code);
        return xcb_keycode_t(code);
    }
    return 0;
}

void XTestTextTyper::restore() {
    if (restoreTimer_) RunLoop::main().cancelTimer(restoreTimer_);
    restoreTimer_ = 0;
    if (mapped_.empty()) return;
    for (const auto& [keysym, code] : mapped_) {
        // A single NoSymbol leaves the keycode without symbols, which makes it spare again.
        const xcb_keysym_t none = XKB_KEY_NoSymbol;
        xcb_change_keyboard_mapping(connection_.xcb(), 1, code, 1, &none);
    }
    mapped_.clear();
    connection_.flush();
}
