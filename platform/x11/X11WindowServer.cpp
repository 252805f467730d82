/*
 * Shows the application's windows as X windows and brings X events back to them. windowDidChange()
 * keeps a snapshot per window number and turns changes into X requests; drawing goes into a
 * backing image, which redraw() refreshes and copyToServer() sends. Redraws are only marked when
 * asked for and run before the connection flushes, while an Expose may be answered straight from
 * the backing. Frames count from the screen's bottom in points, X from the top in pixels, so
 * toPixels() and toScreenPoint() stand between them. Backings unused for a while are dropped and
 * drawn again when needed.
 */
#include "platform/x11/X11WindowServer.h"

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/WindowDrawing.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"

#include <unistd.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// BUTTON_MOTION reports the pointer only while a button is held, so plain hovering sends nothing.
// STRUCTURE_NOTIFY also brings ConfigureNotify for the windows themselves, which handle() passes
// over.
constexpr uint32_t kEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                XCB_EVENT_MASK_BUTTON_MOTION | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                XCB_EVENT_MASK_VISIBILITY_CHANGE;

void serverLog(const std::string& text) {
    std::string line = "x11: " + text;
    std::fprintf(stderr, "%s\n", line.c_str());
    platform::systemLog(ASL_LEVEL_INFO, line);
}

// The scale the user set for the session: GDK_SCALE, else Xft.dpi in the server's resources.
double sessionScale(X11Connection& x) {
    // atoi gives 0 for text that is no number, so such a value falls through to Xft.dpi like one
    // out of range.
    if (const char* gdk = std::getenv("GDK_SCALE")) {
        int value = std::atoi(gdk);
        if (value >= 1 && value <= 4) return value;
    }
    std::string resources = x.text(x.root(), "RESOURCE_MANAGER");
    auto at = resources.find("Xft.dpi:");
    if (at != std::string::npos) {
        // The 8 skips "Xft.dpi:" itself and strtod skips the blanks after it. Only whole scales
        // come out: 120 gives 1, 144 gives 2, 480 is held at 4. Below 96, or with no number there,
        // the scale stays 1.
        double dpi = std::strtod(resources.c_str() + at + 8, nullptr);
        if (dpi >= 96) return std::clamp(std::round(dpi / 96), 1.0, 4.0);
    }
    return 1;
}

// Visuals hang under the depths of the screen, so both levels are walked. Null when the screen has
// no such id, in which case create() leaves the window without a pixel format.
xcb_visualtype_t* visualType(xcb_screen_t* screen, xcb_visualid_t id) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == id) return visuals.data;
    return nullptr;
}

// A TrueColor visual with an alpha channel, for windows a compositor blends with what is below.
xcb_visualid_t argbVisual(xcb_screen_t* screen) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        if (depths.data->depth != 32) continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return visuals.data->visual_id;
    }
    // No visual has the id 0, so create() takes it as a no and stays with the root visual.
    return 0;
}

// What the window manager may do with a window: its decorations (none for windows without a
// title bar), in the form window managers read from _MOTIF_WM_HINTS.
struct MotifHints {
    // The struct is sent as it lies in memory, as five 32-bit items, so the order and widths of
    // its fields are the property's format. This flag makes the zero in decorations count as a
    // request for none.
    uint32_t flags = 2;  // decorations given
    uint32_t functions = 0;
    uint32_t decorations = 0;
    int32_t inputMode = 0;
    uint32_t status = 0;
};

}  // namespace

X11WindowServer::X11WindowServer(X11Connection& connection)
    : x_(connection), screenWidth_(connection.screen()->width_in_pixels), screenHeight_(connection.screen()->height_in_pixels) {
    askForAtoms(x_);
    // Both questions go out before either answer is awaited.
    auto compositorOwner = xcb_get_selection_owner(x_.xcb(), x_.atom("_NET_WM_CM_S0"));
    scale_ = sessionScale(x_);
    if (auto* reply = xcb_get_selection_owner_reply(x_.xcb(), compositorOwner, nullptr)) {
        compositor_ = reply->owner != XCB_NONE;  // a compositor owns _NET_WM_CM_S<screen>
        std::free(reply);
    }
    // The root's ConfigureNotify tells of a new screen size, without which frames counted from the
    // bottom would be placed wrongly.
    x_.selectRootEvents(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    x_.subscribe([this](const xcb_generic_event_t& event) { handle(event); });
    // Windows are drawn once the loop has served everything that came in, just before it waits:
    // input is never kept waiting behind a drawing, and many changes make one drawing.
    x_.addBeforeFlush([this] { redrawPending(); });
}

X11WindowServer::~X11WindowServer() {
    // The timer's callback holds this object, so it must not outlive it. 0 means that no timer is
    // armed.
    if (releaseTimer_) RunLoop::main().cancelTimer(releaseTimer_);
}

void X11WindowServer::askForAtoms(X11Connection& connection) {
    connection.askForAtoms({"RESOURCE_MANAGER", "_NET_WM_CM_S0", "_NET_WM_PID", "WM_PROTOCOLS", "WM_DELETE_WINDOW",
                            "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY",
                            "_NET_WM_WINDOW_TYPE_NORMAL", "_MOTIF_WM_HINTS", "_NET_WM_DESKTOP", "_NET_WM_STATE",
                            "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                            "_NET_WM_STATE_SKIP_PAGER", "_NET_ACTIVE_WINDOW"});
}

// XCB_NONE stands both for an unknown number and for a window that has a snapshot but no X window
// yet. operator[] would add an empty entry here, hence find().
xcb_window_t X11WindowServer::xWindow(long windowNumber) const {
    auto it = windows_.find(windowNumber);
    return it == windows_.end() ? XCB_NONE : it->second.id;
}

bool X11WindowServer::holdsBacking(long windowNumber) const {
    auto it = windows_.find(windowNumber);
    return it != windows_.end() && it->second.backing;
}

// With scale 2 on a screen 1080 pixels high, a frame at (10, 20) of 100 by 50 points becomes x 20,
// y 1080 - 70 * 2 = 940, 200 by 100 pixels: y names the top edge. X refuses a window without width
// or height, hence at least 1.
X11WindowServer::Pixels X11WindowServer::toPixels(NSRect frame) const {
    double screenHeight = screenHeight_;
    int32_t x = int32_t(std::lround(frame.origin.x * scale_));
    int32_t y = int32_t(std::lround(screenHeight - (frame.origin.y + frame.size.height) * scale_));
    int32_t width = std::max<int32_t>(1, int32_t(std::lround(frame.size.width * scale_)));
    int32_t height = std::max<int32_t>(1, int32_t(std::lround(frame.size.height * scale_)));
    return {x, y, width, height};
}

// The way back from toPixels() for a single point: at scale 2 and 1080 pixels, y 940 is 70 points
// above the bottom.
NSPoint X11WindowServer::toScreenPoint(int32_t x, int32_t y) const {
    return {x / scale_, (screenHeight_ - y) / scale_};
}

// The rectangle's origin is its lower left corner, which in X's downward count lies at y + height.
NSRect X11WindowServer::screenRect(int32_t x, int32_t y, int32_t width, int32_t height) const {
    return {toScreenPoint(x, y + height), {width / scale_, height / scale_}};
}

NSPoint X11WindowServer::mouseLocation() const {
    // While a pointer event is delivered, its own place is the answer: asking the server would
    // cost a round trip and could tell where the pointer has gone since. Otherwise the server is
    // asked, and a failed answer leaves (0, 0).
    if (pointerOfEvent_) return *pointerOfEvent_;
    auto cookie = xcb_query_pointer(x_.xcb(), x_.root());
    NSPoint location{};
    if (auto* reply = xcb_query_pointer_reply(x_.xcb(), cookie, nullptr)) {
        location = toScreenPoint(reply->root_x, reply->root_y);
        std::free(reply);
    }
    return location;
}

NSRect X11WindowServer::mainScreenFrame() const {
    return {{0, 0}, {screenWidth_ / scale_, screenHeight_ / scale_}};
}

void X11WindowServer::movePointer(NSPoint location) {
    Pixels at = toPixels({location, {0, 0}});
    xcb_warp_pointer(x_.xcb(), XCB_NONE, x_.root(), 0, 0, 0, 0, int16_t(at.x), int16_t(at.y + at.height));
}

void X11WindowServer::activateApplication() {
    // The window manager brings our first window that takes the focus to the front, for the user.
    for (auto& [number, shown] : windows_) {
        // Override-redirect windows are out of the window manager's hands, so it cannot be asked
        // to activate them. Nothing is sent when no window fits.
        if (!shown.mapped || shown.overrideRedirect || !shown.window.takesInputFocus()) continue;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = shown.id;
        message.type = x_.atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2;  // on behalf of the user
        message.data.data32[1] = XCB_CURRENT_TIME;
        // Sent to the root under these masks, the message reaches the window manager, which
        // listens for them there; the window concerned is named inside it.
        xcb_send_event(x_.xcb(), 0, x_.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        return;
    }
}

void X11WindowServer::windowDidChange(const WindowSnapshot& window, WindowChange change) {
    if (change == WindowChange::Closed) {
        auto it = windows_.find(window.windowNumber);
        if (it == windows_.end()) return;
        // The GC and the X window exist only if the window was ever shown; the entry goes in
        // either case, and its backing with it. Events still queued for the X window then find
        // nothing in byXWindow().
        if (it->second.gc != XCB_NONE) xcb_free_gc(x_.xcb(), it->second.gc);
        if (it->second.id != XCB_NONE) xcb_destroy_window(x_.xcb(), it->second.id);
        windows_.erase(it);
        return;
    }
    Shown& shown = windows_[window.windowNumber];
    // Copied before it is overwritten, as the Frame case compares the old size with the new one.
    WindowSnapshot before = shown.window;
    shown.window = window;
    // A window becomes an X window the first time it is shown, with how it says it behaves by then.
    if (shown.id == XCB_NONE) {
        // A window not shown yet keeps just its snapshot, which create() reads later. create()
        // does not map the window: that is left to the Visibility case below.
        if (!window.visible) return;
        create(shown);
    }
    switch (change) {
    case WindowChange::Title:
    case WindowChange::Behaviour:
        applyBehaviour(shown);
        break;
    case WindowChange::Frame:
        applyFrame(shown);
        // A mere move needs no new drawing; parts of the window that it uncovers come back as
        // Expose events.
        if (before.frame.size != window.frame.size) scheduleRedraw(window.windowNumber);
        break;
    case WindowChange::Level:
        applyBehaviour(shown);
        if (shown.mapped) raise(shown);
        break;
    case WindowChange::Alpha:
        shown.exposed = {{0, 0}, window.frame.size};  // every pixel is blended anew
        scheduleRedraw(window.windowNumber);
        break;
    case WindowChange::Visibility:
        if (window.visible) {
            map(shown);
        } else if (shown.mapped) {
            // The X window and its entry stay, so that showing it again takes only map().
            xcb_unmap_window(x_.xcb(), shown.id);
            shown.mapped = false;
        }
        break;
    case WindowChange::Order:
        if (shown.mapped) raise(shown);
        break;
    case WindowChange::Key:
    case WindowChange::Closed:
        break;
    }
}

void X11WindowServer::create(Shown& shown) {
    const WindowSnapshot& w = shown.window;
    xcb_screen_t* screen = x_.screen();
    static bool toldOpaque = false;
    shown.argb = false;
    shown.visual = screen->root_visual;
    uint8_t depth = screen->root_depth;
    xcb_colormap_t colormap = screen->default_colormap;
    // Translucency needs both a compositor to blend the window and a visual with alpha to carry
    // it; lacking either, the window takes the root's visual and copyToServer() blends it over a
    // backdrop.
    if (!w.opaque) {
        xcb_visualid_t argb = compositor_ ? argbVisual(screen) : 0;
        if (argb) {
            shown.argb = true;
            shown.visual = argb;
            depth = 32;
            // A colormap belongs to one visual, so the screen's default one cannot serve here: the
            // server would refuse the window with BadMatch.
            colormap = xcb_generate_id(x_.xcb());
            xcb_create_colormap(x_.xcb(), XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, argb);
        } else if (!toldOpaque) {
            toldOpaque = true;
            serverLog("no compositor runs (nobody owns _NET_WM_CM_S0): translucent windows are shown opaque");
        }
    }
    // From the menu level up the window manager is kept out: it neither places nor decorates such
    // a window. map() looks at the level again before each showing.
    shown.overrideRedirect = w.level >= NSPopUpMenuWindowLevel;
    shown.ownStates.emplace();  // a new window has no state yet
    Pixels at = toPixels(w.frame);
    shown.id = xcb_generate_id(x_.xcb());
    // The values must stand in the order of their mask bits, lowest first, however the mask is
    // written. The border pixel is given although the border is 0 wide: a window whose depth
    // differs from the root's cannot inherit the border and would be refused.
    const uint32_t values[] = {0, 0, uint32_t(shown.overrideRedirect), kEventMask, colormap};
    xcb_create_window(x_.xcb(), depth, shown.id, screen->root, int16_t(at.x), int16_t(at.y), uint16_t(at.width),
                      uint16_t(at.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, shown.visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                      values);
    if (xcb_visualtype_t* visual = visualType(screen, shown.visual))
        shown.format = X11PixelFormat::of(*xcb_get_setup(x_.xcb()), *visual, depth);
    if (shown.format) {
        // A GC fits only drawables of its own depth, which can differ between these windows, so
        // each has its own. Without a format there is none, and copyToServer() returns before it
        // would need one.
        shown.gc = xcb_generate_id(x_.xcb());
        xcb_create_gc(x_.xcb(), shown.gc, shown.id, 0, nullptr);
    } else {
        serverLog("the screen's visual keeps its colours in a table, which windows here cannot be drawn in: they stay blank");
    }

    std::string name = NSProcessInfo::processInfo()->processName();
    // WM_CLASS is two texts, instance and class, each ended by a zero byte; size() counts both
    // zeros, where strlen would stop at the first.
    std::string wmClass = name + '\0' + name + '\0';
    xcb_icccm_set_wm_class(x_.xcb(), shown.id, uint32_t(wmClass.size()), wmClass.data());
    uint32_t pid = uint32_t(getpid());
    xcb_change_property(x_.xcb(), XCB_PROP_MODE_REPLACE, shown.id, x_.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    // One byte less is offered than the zeroed array holds, so strlen finds an end even when the
    // name is cut off. The process id above means something only together with the machine it runs
    // on.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        xcb_icccm_set_wm_client_machine(x_.xcb(), shown.id, XCB_ATOM_STRING, 8, uint32_t(std::strlen(host)), host);
    // Only a closable window announces that it takes WM_DELETE_WINDOW, the message that handle()
    // turns into performClose().
    if (w.styleMask & NSClosableWindowMask) {
        xcb_atom_t deleteWindow = x_.atom("WM_DELETE_WINDOW");
        xcb_icccm_set_wm_protocols(x_.xcb(), shown.id, x_.atom("WM_PROTOCOLS"), 1, &deleteWindow);
    }
    applyBehaviour(shown);
}

// Writes what window managers read about a window, taken from its snapshot. It can be repeated at
// will: properties are replaced whole, and setStates() picks the way that fits whether the window
// is mapped. The X window must exist already.
void X11WindowServer::applyBehaviour(Shown& shown) {
    const WindowSnapshot& w = shown.window;
    xcb_connection_t* c = x_.xcb();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, shown.id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(w.title.size()), w.title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, shown.id, x_.atom("_NET_WM_NAME"), x_.atom("UTF8_STRING"), 8,
                        uint32_t(w.title.size()), w.title.data());

    xcb_icccm_wm_hints_t hints{};
    xcb_icccm_wm_hints_set_input(&hints, w.takesInputFocus());
    xcb_icccm_wm_hints_set_normal(&hints);
    xcb_icccm_set_wm_hints(c, shown.id, &hints);

    Pixels at = toPixels(w.frame);
    xcb_size_hints_t size{};
    xcb_icccm_size_hints_set_position(&size, 1, at.x, at.y);
    xcb_icccm_size_hints_set_size(&size, 1, at.width, at.height);
    if (w.styleMask & NSResizableWindowMask) {
        if (w.minSize.width > 0 && w.minSize.height > 0)
            xcb_icccm_size_hints_set_min_size(&size, int32_t(w.minSize.width * scale_), int32_t(w.minSize.height * scale_));
        if (w.aspectRatio.width > 0 && w.aspectRatio.height > 0) {
            // X takes the ratio as whole numbers, so it is carried in thousandths: 16 by 9 gives
            // 16000 / 9000, and 1.5 by 1 gives 1500 / 1000. The same pair as lower and upper bound
            // fixes the ratio.
            auto numerator = int32_t(std::lround(w.aspectRatio.width * 1000)), denominator = int32_t(std::lround(w.aspectRatio.height * 1000));
            xcb_icccm_size_hints_set_aspect(&size, numerator, denominator, numerator, denominator);
        }
    } else {
        // Equal lower and upper bounds are how a window tells that it cannot be resized.
        xcb_icccm_size_hints_set_min_size(&size, at.width, at.height);
        xcb_icccm_size_hints_set_max_size(&size, at.width, at.height);
    }
    xcb_icccm_set_wm_normal_hints(c, shown.id, &size);

    bool focusless = !w.takesInputFocus();
    xcb_atom_t type = x_.atom(focusless ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_NORMAL");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, shown.id, x_.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    if (!(w.styleMask & NSTitledWindowMask)) {
        MotifHints motif;
        xcb_atom_t motifAtom = x_.atom("_MOTIF_WM_HINTS");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, shown.id, motifAtom, motifAtom, 32, 5, &motif);
    }
    uint32_t desktop = w.onEverySpace ? 0xFFFFFFFFu : 0;
    if (w.onEverySpace)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, shown.id, x_.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &desktop);
    setStates(shown, {{"_NET_WM_STATE_ABOVE", w.level > NSNormalWindowLevel},
                      {"_NET_WM_STATE_STICKY", w.onEverySpace},
                      {"_NET_WM_STATE_SKIP_TASKBAR", focusless},
                      {"_NET_WM_STATE_SKIP_PAGER", focusless}});
}

void X11WindowServer::setStates(Shown& shown, std::initializer_list<std::pair<std::string_view, bool>> changes) {
    // Override-redirect windows take the other way even when mapped, as no window manager keeps
    // their state.
    if (shown.mapped && !shown.overrideRedirect) {
        // A managed window's state is the window manager's: it is asked.
        for (const auto& [state, on] : changes) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = shown.id;
            message.type = x_.atom("_NET_WM_STATE");
            message.data.data32[0] = on ? 1 : 0;  // add or remove
            message.data.data32[1] = x_.atom(state);
            message.data.data32[3] = 1;  // from an application
            xcb_send_event(x_.xcb(), 0, x_.root(),
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        }
        return;
    }
    // Otherwise the property is written as a whole, keeping what others put there; it is read
    // back only when someone else may have written it, that is once the window has been mapped.
    std::vector<uint32_t> states =
        shown.ownStates ? *shown.ownStates : x_.cardinals(shown.id, "_NET_WM_STATE", XCB_ATOM_ATOM);
    for (const auto& [state, on] : changes) {
        xcb_atom_t atom = x_.atom(state);
        // Removed first even when it is added again, so that an atom cannot stand in the list
        // twice.
        std::erase(states, atom);
        if (on) states.push_back(atom);
    }
    xcb_change_property(x_.xcb(), XCB_PROP_MODE_REPLACE, shown.id, x_.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    // Until the window is mapped the list is remembered, which spares the next call a round trip;
    // map() drops it.
    if (!shown.mapped) shown.ownStates = std::move(states);
}

void X11WindowServer::applyFrame(const Shown& shown) {
    Pixels at = toPixels(shown.window.frame);
    // A place left of or above the screen is negative. The cast keeps its bits and X reads them as
    // signed again: -5 travels as 0xFFFFFFFB.
    const uint32_t values[] = {uint32_t(at.x), uint32_t(at.y), uint32_t(at.width), uint32_t(at.height)};
    xcb_configure_window(x_.xcb(), shown.id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
}

// With no sibling named, the window goes above all its siblings. For a managed window the request
// is handed to the window manager, which decides.
void X11WindowServer::raise(const Shown& shown) {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x_.xcb(), shown.id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
}

// The order matters. Override-redirect is settled first, as the server looks at it when the window
// is mapped. applyBehaviour() runs while mapped is still false, so that setStates() writes the
// property itself, ready for the window manager to read when the window appears.
void X11WindowServer::map(Shown& shown) {
    if (shown.mapped) return;
    bool overrideRedirect = shown.window.level >= NSPopUpMenuWindowLevel;
    if (overrideRedirect != shown.overrideRedirect) {
        uint32_t value = overrideRedirect;
        xcb_change_window_attributes(x_.xcb(), shown.id, XCB_CW_OVERRIDE_REDIRECT, &value);
        shown.overrideRedirect = overrideRedirect;
    }
    applyBehaviour(shown);
    applyFrame(shown);
    xcb_map_window(x_.xcb(), shown.id);
    shown.mapped = true;
    // Pixels sent before the first Expose could be lost, so redraw() fills the backing meanwhile
    // but sends nothing. With drawnAhead cleared, only this wait and a pending redraw keep the
    // backing from being released.
    shown.awaitingExpose = true;
    shown.drawnAhead = false;
    shown.ownStates.reset();  // the window manager may change them from now on
    // A managed window may have been placed by the window manager: the frame says where it goes.
    applyFrame(shown);
    scheduleRedraw(shown.window.windowNumber);
}

void X11WindowServer::windowNeedsDisplay(long windowNumber) { scheduleRedraw(windowNumber); }

// Marks and returns: redrawPending() draws later, so ten calls before the next flush cost one
// drawing. A number without an entry is ignored.
void X11WindowServer::scheduleRedraw(long windowNumber) {
    auto it = windows_.find(windowNumber);
    if (it != windows_.end()) it->second.redrawPending = true;
}

void X11WindowServer::redrawPending() {
    // The numbers are gathered first because drawing runs view code, which may open or close
    // windows and so change the map under a running loop. redraw() looks each number up again for
    // the same reason.
    std::vector<long> pending;
    for (const auto& [number, shown] : windows_)
        if (shown.redrawPending) pending.push_back(number);
    for (long number : pending) redraw(number);
}

void X11WindowServer::redraw(long windowNumber) {
    auto it = windows_.find(windowNumber);
    if (it == windows_.end()) return;
    Shown& shown = it->second;
    // Cleared before drawing, so that a mark made meanwhile survives for the next round. An
    // unmapped window drops its mark here; map() sets a new one.
    shown.redrawPending = false;
    if (!shown.mapped) return;
    // What was exposed is added because it may have needed no drawing: the backing has it, yet the
    // server lost it.
    NSRect send = NSUnionRect(drawBacking(shown), shown.exposed);
    shown.exposed = {};
    // A window just mapped is sent all of itself when its Expose comes.
    if (!shown.awaitingExpose && !NSIsEmptyRect(send)) copyToServer(shown, send);
}

// May run before the window was ever shown: the entry then has a snapshot and a backing but no X
// window, which windowDidChange() creates later. drawnAhead keeps the backing until map(). The
// passes are limited to three, as a view that marks itself at each drawing would otherwise never
// let the loop end.
void X11WindowServer::drawAhead(const WindowSnapshot& window) {
    Shown& shown = windows_[window.windowNumber];
    shown.window = window;
    shown.drawnAhead = true;
    // Views may mark themselves while they draw (a key keeps the title it drew): they are drawn
    // again now, rather than once more when the window shows.
    for (int pass = 0; pass < 3; ++pass)
        if (NSIsEmptyRect(drawBacking(shown))) break;
}

// Brings the backing up to date and returns the part that the server must be sent, in points from
// the window's lower left corner. Empty when nothing needed drawing or the application no longer
// has the window.
NSRect X11WindowServer::drawBacking(Shown& shown) {
    std::shared_ptr<NSWindow> window;
    for (auto& w : NSWindow::allWindows())
        if (w->windowNumber() == shown.window.windowNumber) window = w;
    if (!window) return {};

    NSRect bounds{{0, 0}, window->frame().size};
    NSRect dirty = WindowDrawing::dirtyRect(*window);
    NSRect changed = dirty;
    // Here dirty is what must be drawn and changed what must be sent. If a 200 by 100 backing was
    // released and a 10 by 10 part is then marked, all 200 by 100 are drawn into the new image but
    // only the 10 by 10 returned. A first backing or a new size returns the whole bounds.
    if (!shown.backing || shown.backing->size() != bounds.size) {
        // A backing let go is drawn whole again, but the server still shows what did not change.
        if (shown.backing || shown.releasedSize != bounds.size) changed = bounds;
        shown.backing = ImageGraphicsContext::create(bounds.size, scale_);
        dirty = bounds;
    }
    shown.releasedSize = {};
    backingUsed();
    window->display();  // marks made while drawing ask for the next redraw
    if (NSIsEmptyRect(dirty)) return {};
    // Without this, translucent drawing would be laid over its own earlier pixels.
    shown.backing->clearRect(dirty);
    WindowDrawing::draw(*window, shown.backing, dirty);
    return changed;
}

// An armed timer is left alone: only the time is noted, and the timer compares it when it fires.
void X11WindowServer::backingUsed() {
    backingLastUsed_ = Clock::shared().now();
    if (!releaseTimer_) armRelease();
}

// One timer for every window, moved on when it fires early rather than each use restarting it.
void X11WindowServer::armRelease() {
    // If backings were kept for 5 seconds and used at 0 and 3, the timer would fire at 5, find 5 <
    // 8 and be set again for 8, when they go. The id is zeroed first, so that after a release the
    // next use arms a new timer.
    releaseTimer_ = RunLoop::main().addTimer(backingLastUsed_ + kBackingKeptForSeconds, 0, [this] {
        releaseTimer_ = 0;
        if (Clock::shared().now() < backingLastUsed_ + kBackingKeptForSeconds) return armRelease();  // used since
        releaseUnusedBackings();
    });
}

// The server shows these windows already: an exposure or a change draws them again, in a
// millisecond or two, rather than their pixels being held meanwhile. A window that is to be
// shown or is waiting for its first Expose keeps its pixels until then.
void X11WindowServer::releaseUnusedBackings() {
    bool released = false;
    for (auto& [number, shown] : windows_) {
        // The backings passed over here need no new timer: the drawing or copy they wait for calls
        // backingUsed(), which arms one.
        if (!shown.backing || shown.drawnAhead || shown.awaitingExpose || shown.redrawPending) continue;
        // An unmapped window gets an empty size, which differs from its bounds, so drawBacking()
        // will return all of it: the server cannot be counted on to hold the pixels of a window it
        // does not show.
        shown.releasedSize = shown.mapped ? shown.backing->size() : NSSize{};
        shown.backing.reset();
        released = true;
    }
    if (released) ImageGraphicsContext::releaseKeptPixels();
}

void X11WindowServer::copyToServer(Shown& shown, NSRect rect) {
    if (!shown.backing || !shown.mapped || !shown.format) return;
    backingUsed();
    PixelRows pixels = shown.backing->pixelRows();
    if (!pixels.data) return;
    double s = scale_;
    // Rounded outwards with one pixel more at the right and bottom, then cut to the image. At
    // scale 2 with 200 pixel rows, a rectangle at (10, 20) of 30 by 40 points gives left 20, top
    // 200 - 120 = 80, right 81 and bottom 161, the last two exclusive.
    int left = std::max(0, int(std::floor(rect.origin.x * s)));
    int top = std::max(0, int(std::floor(pixels.height - (rect.origin.y + rect.size.height) * s)));
    int right = std::min(pixels.width, int(std::ceil((rect.origin.x + rect.size.width) * s)) + 1);
    int bottom = std::min(pixels.height, int(std::ceil(pixels.height - rect.origin.y * s)) + 1);
    if (right <= left || bottom <= top) return;

    // What the server shows of a pixel: a translucent window is blended by the compositor at the
    // window's alpha; without one, its see-through parts show a dark backdrop instead.
    enum class Blend { None, WindowAlpha, OverBackdrop } blend = Blend::None;
    uint32_t alpha = 255;
    if (shown.argb) {
        alpha = uint32_t(std::lround(std::clamp(shown.window.alpha, 0.0, 1.0) * 255));
        if (alpha < 255) blend = Blend::WindowAlpha;
    } else if (!shown.window.opaque) {
        blend = Blend::OverBackdrop;
    }
    // Colours are taken as already multiplied by their alpha, so the window's alpha scales all
    // four channels alike: at 128, a channel of 200 becomes (200 * 128 + 127) / 255 = 100. Over
    // the backdrop a fully transparent pixel has rest 255 and turns into 31, 31, 36, while an
    // opaque one has rest 0 and stays as it is.
    auto blended = [&](uint32_t p) -> uint32_t {
        auto channel = [](uint32_t p, int shift) { return (p >> shift) & 0xff; };
        auto scaled = [](uint32_t c, uint32_t by) { return (c * by + 127) / 255; };
        if (blend == Blend::WindowAlpha)
            return scaled(channel(p, 24), alpha) << 24 | scaled(channel(p, 16), alpha) << 16 |
                   scaled(channel(p, 8), alpha) << 8 | scaled(channel(p, 0), alpha);
        constexpr uint32_t kBackdrop[] = {31, 31, 36};  // red, green, blue: 0.12, 0.12, 0.14
        uint32_t rest = 255 - channel(p, 24);
        return 0xff000000u | (channel(p, 16) + scaled(kBackdrop[0], rest)) << 16 |
               (channel(p, 8) + scaled(kBackdrop[1], rest)) << 8 | (channel(p, 0) + scaled(kBackdrop[2], rest));
    };

    // In strips that each fit in one request.
    int width = right - left;
    size_t rowBytes = shown.format->rowBytes(width);
    // The limit counts in units of four bytes, and the request's own header comes off. A limit of
    // 65535 leaves 262116 bytes: at 4000 bytes a row that is 65 rows, so 200 rows go as 65, 65, 65
    // and 5. At least one row is taken, or the loop below would never advance.
    size_t room = size_t(xcb_get_maximum_request_length(x_.xcb())) * 4 - sizeof(xcb_put_image_request_t);
    int rowsPerStrip = int(std::max<size_t>(1, std::min<size_t>(room / rowBytes, size_t(bottom - top))));
    std::vector<uint8_t> strip(rowBytes * size_t(rowsPerStrip));
    // Without blending, rows are packed straight from the backing and this stays empty.
    std::vector<uint32_t> row(blend == Blend::None ? 0 : size_t(width));
    for (int y = top; y < bottom; y += rowsPerStrip) {
        int rows = std::min(rowsPerStrip, bottom - y);
        for (int i = 0; i < rows; ++i) {
            const uint32_t* source = pixels.row(y + i) + left;
            if (blend != Blend::None) {
                std::transform(source, source + width, row.begin(), blended);
                source = row.data();
            }
            shown.format->packRow(source, width, strip.data() + size_t(i) * rowBytes);
        }
        // xcb is done with the bytes when this returns, so the next strip may overwrite the
        // buffer.
        xcb_put_image(x_.xcb(), XCB_IMAGE_FORMAT_Z_PIXMAP, shown.id, shown.gc, uint16_t(width), uint16_t(rows),
                      int16_t(left), int16_t(y), 0, shown.format->depth(), uint32_t(rowBytes * size_t(rows)), strip.data());
    }
}

// Null for the root and for windows already closed, whose last events may still arrive, so callers
// must check.
X11WindowServer::Shown* X11WindowServer::byXWindow(xcb_window_t window) {
    for (auto& [number, shown] : windows_)
        if (shown.id == window) return &shown;
    return nullptr;
}

void X11WindowServer::deliverPointer(xcb_window_t xWindow, NSEventType type, int16_t rootX, int16_t rootY) {
    Shown* shown = byXWindow(xWindow);
    if (!shown) return;
    // From the pointer's place on the screen and the window's frame as the application has it, so
    // that a window that moves under a drag gives steady coordinates.
    NSPoint onScreen = toScreenPoint(rootX, rootY);
    NSRect frame = shown->window.frame;
    pointerOfEvent_ = onScreen;
    // Clears the place on each way out, an exception included, so that mouseLocation() asks the
    // server again once the event is handled.
    struct Forget {
        std::optional<NSPoint>& pointer;
        ~Forget() { pointer.reset(); }
    } forget{pointerOfEvent_};
    WindowServer::deliverPointerEvent(shown->window.windowNumber, type,
                                      {onScreen.x - frame.origin.x, onScreen.y - frame.origin.y});
}

void X11WindowServer::handle(const xcb_generic_event_t& event) {
    // The top bit only tells that a client sent the event through SendEvent, as window managers do
    // with client messages; left in, it would keep those from matching their case.
    switch (event.response_type & 0x7f) {
    case XCB_EXPOSE: {
        const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
        Shown* shown = byXWindow(expose.window);
        if (!shown) return;
        shown->awaitingExpose = false;
        double height = shown->window.frame.size.height;
        // From pixels counted down to points counted up: in a window 100 points high at scale 2, y
        // 20 and height 60 become origin 100 - 40 = 60 and height 30.
        NSRect rect{{expose.x / scale_, height - (expose.y + expose.height) / scale_},
                    {expose.width / scale_, expose.height / scale_}};
        // count tells how many Expose events of the same series follow. Only when none does and
        // nothing is gathered yet is the rectangle copied at once; otherwise the parts are joined
        // and sent by one redraw, which also rebuilds a released backing.
        if (shown->backing && expose.count == 0 && NSIsEmptyRect(shown->exposed)) {
            copyToServer(*shown, rect);  // the backing image has it already
        } else {
            shown->exposed = NSUnionRect(shown->exposed, rect);
            scheduleRedraw(shown->window.windowNumber);
        }
        return;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
        if (button.detail != 1) return;  // the first button; touches arrive as it
        bool press = (event.response_type & 0x7f) == XCB_BUTTON_PRESS;
        deliverPointer(button.event, press ? NSLeftMouseDown : NSLeftMouseUp, button.root_x, button.root_y);
        return;
    }
    case XCB_MOTION_NOTIFY: {
        const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        // Motion comes for whichever button is held, so drags without the first button are dropped
        // here.
        if (motion.state & XCB_BUTTON_MASK_1) deliverPointer(motion.event, NSLeftMouseDragged, motion.root_x, motion.root_y);
        return;
    }
    case XCB_VISIBILITY_NOTIFY: {
        const auto& visibility = reinterpret_cast<const xcb_visibility_notify_event_t&>(event);
        Shown* shown = byXWindow(visibility.window);
        // A window that floats above the others comes back on top when something covers it.
        if (shown && shown->mapped && shown->window.level > NSNormalWindowLevel &&
            visibility.state != XCB_VISIBILITY_UNOBSCURED)
            raise(*shown);
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        // The windows' own ConfigureNotify events end here: the frame the application set stays
        // the one that counts.
        if (configure.window != x_.root()) return;
        // The screen changed its size: the same frames sit elsewhere on it, counted from its bottom.
        screenWidth_ = configure.width;
        // Set before the loop, since applyFrame() reads it through toPixels(). When the screen
        // grows from 1080 to 1440 pixels in height, each window's y grows by 360.
        screenHeight_ = configure.height;
        for (auto& [number, shown] : windows_)
            if (shown.id != XCB_NONE) applyFrame(shown);
        return;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        Shown* shown = byXWindow(message.window);
        if (!shown || message.type != x_.atom("WM_PROTOCOLS") || message.data.data32[0] != x_.atom("WM_DELETE_WINDOW"))
            return;
        // The window manager's close button does what the window's own close does.
        for (auto& window : NSWindow::allWindows())
            if (window->windowNumber() == shown->window.windowNumber) window->performClose(nullptr);
        return;
    }
    default:
        return;
    }
}
