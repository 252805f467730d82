/*
 * Answers questions about outputs, rotation and pen devices with RandR and XInput requests over
 * xcb. The constructor settles which extensions are usable, and the other methods branch on that:
 * without RandR 1.3 there is one output the size of the root window, and without XInput 2 there
 * are no pen devices. Screen changes arrive through handle(), which calls the one registered
 * handler. Queries ask the server afresh each time; only the root size is remembered, for servers
 * without RandR.
 */
#include "platform/x11/XcbRandR.h"

#include <xcb/randr.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Replies from xcb are allocated with malloc and belong to the caller, so they are released with
// free. A null reply is never passed to it.
template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

std::string lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // bytes above 127 can have as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A pen, an eraser or a touch screen, by what its driver calls it or by a direct touch class;
// touch pads (dependent touch) stay as they are.
bool isPen(const std::string& name, bool directTouch) {
    std::string n = lower(name);
    // Tested before the words below, so that a touch pad whose name also contains one of them is
    // still left out.
    if (n.find("touchpad") != std::string::npos) return false;
    // The space before "pen" keeps words such as "open" from matching, while "Tablet Pen" still
    // does.
    for (const char* word : {"stylus", "eraser", " pen", "finger", "touchscreen", "touch screen"})
        if (n.find(word) != std::string::npos) return true;
    return directTouch;
}

}  // namespace

XcbRandR::XcbRandR(X11Connection& connection)
    : x_(connection), rootWidth_(connection.screen()->width_in_pixels),
      rootHeight_(connection.screen()->height_in_pixels) {
    xcb_connection_t* c = x_.xcb();
    // Both versions are asked for before either answer is awaited.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    // Both extension records belong to the connection's cache, so they are not wrapped in own():
    // the caller must not free them.
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
    bool hasRandRExtension = randr && randr->present, hasInputExtension = input && input->present;
    // An absent extension gets an empty cookie, which is never waited on because the same flag
    // guards the reply below.
    auto randrVersion = hasRandRExtension ? xcb_randr_query_version(c, 1, 3) : xcb_randr_query_version_cookie_t{};
    auto inputVersion = hasInputExtension ? xcb_input_xi_query_version(c, 2, 2) : xcb_input_xi_query_version_cookie_t{};
    if (hasRandRExtension) {
        auto version = own(xcb_randr_query_version_reply(c, randrVersion, nullptr));
        // Accepts 1.3 and later, 2.x included. With 1.2 the event base stays at -1, hasRandR() is
        // false and the root window path is used; outputs() needs a request that came with 1.3.
        if (version && (version->major_version > 1 || version->minor_version >= 3))
            randrEventBase_ = randr->first_event;
    }
    if (hasInputExtension) {
        auto version = own(xcb_input_xi_query_version_reply(c, inputVersion, nullptr));
        // Version 2.2, which brought touch classes, is asked for, but 2.0 is enough. On such a
        // server only the device names can tell a pen.
        xinput_ = version && version->major_version >= 2;
    }
    // Without RandR a resize shows only as a ConfigureNotify on the root window, so that is what
    // is selected instead.
    if (hasRandR())
        xcb_randr_select_input(c, x_.root(), XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
    else
        x_.selectRootEvents(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    x_.subscribe([this](const xcb_generic_event_t& event) { handle(event); });
}

void XcbRandR::handle(const xcb_generic_event_t& event) {
    // The top bit only marks events sent by another client; it is masked off to compare the type.
    uint8_t type = event.response_type & 0x7f;
    if (hasRandR()) {
        // Extension events are numbered from a base the server assigns: with a base of 89, the
        // screen change, event 0 of RandR, arrives as type 89.
        if (type != randrEventBase_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY) return;
    } else {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        // The type is tested first because the other fields mean something only in a
        // ConfigureNotify. One that leaves the size unchanged is not reported.
        if (type != XCB_CONFIGURE_NOTIFY || configure.window != x_.root() ||
            (configure.width == rootWidth_ && configure.height == rootHeight_))
            return;
        rootWidth_ = configure.width;
        rootHeight_ = configure.height;
    }
    if (changed_) changed_();
}

std::vector<RandROutput> XcbRandR::outputs() {
    if (!hasRandR()) return {{kScreenOutput, "screen", 0, 0, 0, rootWidth_, rootHeight_, 60, kRandRRotate0}};
    std::vector<RandROutput> out;
    xcb_connection_t* c = x_.xcb();
    auto resources = own(xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, x_.root()), nullptr));
    if (!resources) return out;
    // These arrays lie inside the reply, so they are valid only as long as resources is.
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(resources.get());
    int outputCount = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    int modeCount = xcb_randr_get_screen_resources_current_modes_length(resources.get());
    // Every output's question goes out before the first answer is awaited, then every CRTC's.
    std::vector<xcb_randr_get_output_info_cookie_t> infoCookies;
    for (int i = 0; i < outputCount; ++i)
        infoCookies.push_back(xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp));
    std::vector<Owned<xcb_randr_get_output_info_reply_t>> infos;
    // One slot per output, empty when there is no CRTC to ask about, so that index i means the
    // same output in all the lists.
    std::vector<std::optional<xcb_randr_get_crtc_info_cookie_t>> crtcCookies;
    for (int i = 0; i < outputCount; ++i) {
        infos.push_back(own(xcb_randr_get_output_info_reply(c, infoCookies[size_t(i)], nullptr)));
        const auto& info = infos.back();
        crtcCookies.emplace_back();
        if (info && info->connection == XCB_RANDR_CONNECTION_CONNECTED && info->crtc != XCB_NONE)
            crtcCookies.back() = xcb_randr_get_crtc_info(c, info->crtc, resources->config_timestamp);
    }
    for (int i = 0; i < outputCount; ++i) {
        const auto& info = infos[size_t(i)];
        // A filled slot also proves that the output's info reply arrived, so info is not null from
        // here on.
        if (!crtcCookies[size_t(i)]) continue;
        auto crtc = own(xcb_randr_get_crtc_info_reply(c, *crtcCookies[size_t(i)], nullptr));
        // A CRTC without a mode is switched off and shows nothing, so its output is left out.
        if (!crtc || crtc->mode == XCB_NONE) continue;
        RandROutput o;
        o.output = outputs[i];
        // The name in the reply has no terminating zero; its length comes separately.
        o.name.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                      size_t(xcb_randr_get_output_info_name_length(info.get())));
        o.crtc = info->crtc;
        o.x = crtc->x;
        o.y = crtc->y;
        o.rotation = crtc->rotation;
        for (int m = 0; m < modeCount; ++m) {
            if (modes[m].id != crtc->mode) continue;
            // The size is the mode's own, before rotation: a 1920x1080 mode turned by 90 degrees
            // still reads 1920x1080 here, and rotation tells the rest.
            o.modeWidth = modes[m].width;
            o.modeHeight = modes[m].height;
            // The refresh rate is the pixel clock over the pixels of a whole frame, blanking
            // included: 148500000 / (2200 * 1125) = 60. A mode with a zero total keeps the default
            // rate.
            if (modes[m].htotal && modes[m].vtotal)
                o.refreshRate = double(modes[m].dot_clock) / (double(modes[m].htotal) * double(modes[m].vtotal));
        }
        out.push_back(o);
    }
    return out;
}

bool XcbRandR::setRotation(const RandROutput& output, uint16_t rotation) {
    if (!hasRandR()) return false;
    xcb_connection_t* c = x_.xcb();
    // The request below sets the whole CRTC, not just its rotation. The position, mode and outputs
    // are therefore read now and sent back unchanged; an output left out of the list would be
    // detached from the CRTC.
    auto crtc = own(xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, output.crtc, 0), nullptr));
    if (!crtc) return false;
    // A CRTC that cannot turn that way is the server's to refuse (an error or a failed status).
    auto reply = own(xcb_randr_set_crtc_config_reply(
        c,
        xcb_randr_set_crtc_config(c, output.crtc, crtc->timestamp, XCB_CURRENT_TIME, crtc->x, crtc->y,
                                  crtc->mode, rotation, uint32_t(xcb_randr_get_crtc_info_outputs_length(crtc.get())),
                                  xcb_randr_get_crtc_info_outputs(crtc.get())),
        nullptr));
    return reply && reply->status == XCB_RANDR_SET_CONFIG_SUCCESS;
}

std::vector<PenDevice> XcbRandR::penDevices() {
    std::vector<PenDevice> out;
    if (!xinput_) return out;
    auto reply = own(xcb_input_xi_query_device_reply(
        x_.xcb(), xcb_input_xi_query_device(x_.xcb(), XCB_INPUT_DEVICE_ALL), nullptr));
    if (!reply) return out;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem; xcb_input_xi_device_info_next(&it)) {
        const xcb_input_xi_device_info_t* info = it.data;
        // Slave pointers are the devices themselves. Master pointers, keyboards and floating
        // devices are passed over.
        if (info->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER) continue;
        std::string name(xcb_input_xi_device_info_name(info), size_t(xcb_input_xi_device_info_name_length(info)));
        bool directTouch = false;
        for (auto c = xcb_input_xi_device_info_classes_iterator(info); c.rem; xcb_input_device_class_next(&c))
            if (c.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_TOUCH &&
                reinterpret_cast<const xcb_input_touch_class_t*>(c.data)->mode == XCB_INPUT_TOUCH_MODE_DIRECT)
                directTouch = true;
        if (isPen(name, directTouch)) out.push_back({info->deviceid, name});
    }
    return out;
}

bool XcbRandR::setTransformationMatrix(int device, const TransformationMatrix& matrix) {
    xcb_atom_t property = x_.atom("Coordinate Transformation Matrix"), type = x_.atom("FLOAT");
    if (!xinput_ || property == XCB_NONE || type == XCB_NONE) return false;
    // The checked form lets xcb_request_check() wait for the outcome, so a refusal, such as for a
    // device that has gone, is returned as false instead of turning up among the events.
    auto cookie = xcb_input_xi_change_property_checked(x_.xcb(), xcb_input_device_id_t(device), XCB_PROP_MODE_REPLACE,
                                                       32, property, type, uint32_t(matrix.size()), matrix.data());
    auto error = own(xcb_request_check(x_.xcb(), cookie));
    return !error;
}

std::optional<TransformationMatrix> XcbRandR::transformationMatrix(int device) {
    xcb_atom_t property = x_.atom("Coordinate Transformation Matrix");
    if (!xinput_ || property == XCB_NONE) return std::nullopt;
    auto reply = own(xcb_input_xi_get_property_reply(
        x_.xcb(),
        xcb_input_xi_get_property(x_.xcb(), xcb_input_device_id_t(device), 0, property, XCB_ATOM_ANY, 0, 9),
        nullptr));
    // A device without the property answers with format 0 and no items, which ends here too. The
    // copy below relies on all nine 32-bit values being present.
    if (!reply || reply->format != 32 || reply->num_items != 9) return std::nullopt;
    TransformationMatrix matrix;
    std::memcpy(matrix.data(), xcb_input_xi_get_property_items(reply.get()), sizeof matrix);
    return matrix;
}
