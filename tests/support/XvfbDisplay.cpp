#include "tests/support/XvfbDisplay.h"

#include "platform/foundation/RunLoop.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

template <class Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

}  // namespace

XvfbDisplay::XvfbDisplay(bool windowManager) {
    // The server picks a free display and writes its number on descriptor 1 once it listens.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
        ChildProcess::Options{.stdoutFile = std::nullopt, .discardStderr = true});
    std::optional<std::string> number = server_->readLine(20);
    if (!number || number->empty()) throw std::runtime_error("Xvfb did not start");
    display_ = std::make_unique<ScopedEnv>("DISPLAY", ":" + *number);
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) throw std::runtime_error("cannot connect to Xvfb");
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    if (!windowManager) return;
    windowManager_ = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox"},
                                                    ChildProcess::Options{.stdoutFile = std::nullopt, .discardStderr = true});
    // A window manager announces itself on the root window.
    Freed<xcb_intern_atom_reply_t> atom{
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr)};
    bool managed = RunLoop::main().runUntil([&] {
        Freed<xcb_get_property_reply_t> property{xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr)};
        return property && xcb_get_property_value_length(property.reply) > 0;
    }, 20);
    if (!managed) throw std::runtime_error("openbox did not start");
}

XvfbDisplay::~XvfbDisplay() {
    windowManager_.reset();
    if (connection_) xcb_disconnect(connection_);
    display_.reset();
    server_.reset();
}

void XvfbDisplay::collect(xcb_window_t parent, const std::string& windowClass, std::vector<Window>& out) {
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr)};
    if (!tree) return;
    xcb_window_t* children = xcb_query_tree_children(tree.reply);
    for (int i = 0; i < xcb_query_tree_children_length(tree.reply); ++i) {
        xcb_window_t window = children[i];
        Freed<xcb_get_window_attributes_reply_t> attributes{
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr)};
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        Freed<xcb_get_property_reply_t> names{xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr)};
        std::string value = names ? std::string(static_cast<const char*>(xcb_get_property_value(names.reply)),
                                                size_t(xcb_get_property_value_length(names.reply)))
                                  : std::string();
        size_t end = value.find('\0');
        std::string className = end == std::string::npos ? "" : value.substr(end + 1, value.find('\0', end + 1) - end - 1);
        if (className == windowClass) {
            Freed<xcb_get_geometry_reply_t> geometry{
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr)};
            Freed<xcb_translate_coordinates_reply_t> place{xcb_translate_coordinates_reply(
                connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr)};
            if (geometry && place)
                out.push_back({window, place->dst_x, place->dst_y, geometry->width, geometry->height});
        }
        collect(window, windowClass, out);
    }
}

std::vector<XvfbDisplay::Window> XvfbDisplay::shownWindows(const std::string& windowClass) {
    std::vector<Window> out;
    collect(root_, windowClass, out);
    return out;
}

std::optional<XvfbDisplay::Window> XvfbDisplay::largestShownWindow(const std::string& windowClass) {
    std::optional<Window> largest;
    for (const Window& w : shownWindows(windowClass))
        if (!largest || w.width * w.height > largest->width * largest->height) largest = w;
    return largest;
}

pid_t XvfbDisplay::processOf(const Window& window) {
    Freed<xcb_intern_atom_reply_t> atom{
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, 11, "_NET_WM_PID"), nullptr)};
    if (!atom) return 0;
    Freed<xcb_get_property_reply_t> pid{xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window.id, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr)};
    if (!pid || xcb_get_property_value_length(pid.reply) != 4) return 0;
    return pid_t(*static_cast<uint32_t*>(xcb_get_property_value(pid.reply)));
}

std::string XvfbDisplay::pixels(const Window& window) {
    Freed<xcb_get_image_reply_t> image{xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window.id, 0, 0, uint16_t(window.width),
                      uint16_t(window.height), ~0u),
        nullptr)};
    if (!image) return {};
    return std::string(reinterpret_cast<const char*>(xcb_get_image_data(image.reply)),
                       size_t(xcb_get_image_data_length(image.reply)));
}

void XvfbDisplay::click(int x, int y) {
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(x), int16_t(y), 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // A round trip: the server has taken the input when it answers.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

std::vector<uint8_t> XvfbDisplay::keysDown() {
    Freed<xcb_query_keymap_reply_t> keymap{xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr)};
    std::vector<uint8_t> down;
    if (!keymap) return down;
    for (int code = 8; code < 256; ++code)
        if (keymap->keys[code / 8] & (1 << (code % 8))) down.push_back(uint8_t(code));
    return down;
}
