/*
 * Opens the connection, ties it to the main run loop and wraps the common requests. Events reach
 * the subscribers through dispatch, which runs when the descriptor turns readable and again before
 * the loop waits. Requests are only queued until a flush or a wait for a reply, and such a wait
 * can itself read events into xcb's queue. That is why the pass before waiting polls even when the
 * descriptor is quiet.
 */
#include "platform/x11/X11Connection.h"

#include "platform/foundation/RunLoop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

std::unique_ptr<X11Connection> X11Connection::open(const char* display, std::string* error) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    // xcb_connect reports failure through an error state on the object it returns, which still has
    // to be disconnected to be freed.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) xcb_disconnect(connection);
        const char* name = display ? display : std::getenv("DISPLAY");
        if (error) *error = std::string("cannot connect to the X display \"") + (name ? name : "") + "\"";
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The display name picks the screen: ":0.1" gives number 1, so one step is taken. Running out
    // of screens leaves rem at 0.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection);
        if (error) *error = "the X display has no such screen";
        return nullptr;
    }
    std::unique_ptr<X11Connection> opened(new X11Connection(connection, it.data));
    X11Connection* self = opened.get();
    RunLoop::main().watchReadable(xcb_get_file_descriptor(connection), [self] { self->dispatch(); });
    // Events that came meanwhile are served before anything is drawn (a key's release, which types
    // it, does not wait for the drawing of its press); then requests go out, and events that a
    // reply wait read are served, before the loop sleeps.
    RunLoop::main().addBeforeWaiting([self] {
        // When events were served, the drawing and the flush are put off to a later pass.
        if (self->dispatch()) return true;
        for (const auto& work : self->beforeFlush_) work();
        self->flush();
        // Events already in xcb's queue no longer make the descriptor readable, so they would lie
        // there while the loop sleeps.
        return self->dispatch();
    });
    return opened;
}

X11Connection::X11Connection(xcb_connection_t* connection, xcb_screen_t* screen)
    : connection_(connection), screen_(screen) {}

X11Connection::~X11Connection() {
    for (const auto& [name, cookie] : askedAtoms_) xcb_discard_reply(connection_, cookie.sequence);
    xcb_disconnect(connection_);
}

// Tries the known atoms, then a request already on its way, then a new one that waits for its
// reply. A failed reply is stored as XCB_ATOM_NONE, so the name is not asked for again.
xcb_atom_t X11Connection::atom(std::string_view name) {
    if (auto it = atoms_.find(name); it != atoms_.end()) return it->second;
    xcb_intern_atom_cookie_t cookie;
    if (auto asked = askedAtoms_.find(name); asked != askedAtoms_.end()) {
        cookie = asked->second;
        // A reply can be collected only once, so the cookie leaves the map before it is used.
        askedAtoms_.erase(asked);
    } else {
        cookie = xcb_intern_atom(connection_, 0, uint16_t(name.size()), name.data());
    }
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (auto* reply = xcb_intern_atom_reply(connection_, cookie, nullptr)) {
        atom = reply->atom;
        std::free(reply);
    }
    atoms_.emplace(std::string(name), atom);
    return atom;
}

void X11Connection::askForAtoms(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
        if (!atoms_.contains(name) && !askedAtoms_.contains(name))
            askedAtoms_.emplace(std::string(name), xcb_intern_atom(connection_, 0, uint16_t(name.size()), name.data()));
}

std::vector<uint32_t> X11Connection::cardinals(xcb_window_t window, std::string_view property, xcb_atom_t type) {
    std::vector<uint32_t> values;
    // The length counts 32-bit units, so at most 1024 values are read.
    auto cookie = xcb_get_property(connection_, 0, window, atom(property), type, 0, 1024);
    if (auto* reply = xcb_get_property_reply(connection_, cookie, nullptr)) {
        if (reply->format == 32) {
            auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // The value's length is in bytes here: 8 bytes make 2 values.
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    return values;
}

std::string X11Connection::text(xcb_window_t window, std::string_view property) {
    std::string value;
    // The same unit applies to text: 4096 units are up to 16384 bytes, and a longer property is
    // cut there.
    auto cookie = xcb_get_property(connection_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    if (auto* reply = xcb_get_property_reply(connection_, cookie, nullptr)) {
        if (reply->format == 8)
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)), size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return value;
}

void X11Connection::subscribe(EventHandler handler) { handlers_.push_back(std::move(handler)); }

bool X11Connection::dispatch() {
    bool any = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        any = true;
        // The size is read anew each round, so a handler added meanwhile also gets the current
        // event.
        for (size_t i = 0; i < handlers_.size(); ++i) handlers_[i](*event);  // a handler may subscribe another
        std::free(event);
    }
    // Polling returns null both when no event is waiting and when the connection is lost, so the
    // two are told apart here.
    if (xcb_connection_has_error(connection_)) {
        // The session's display is gone: like every X client, the process ends with it.
        std::fprintf(stderr, "%s: the connection to the X server was lost\n", program_invocation_short_name);
        std::exit(1);
    }
    return any;
}

void X11Connection::selectRootEvents(uint32_t mask) {
    // The request replaces this client's whole mask on the root, so the earlier bits are sent
    // again; otherwise one part's selection would end another's events.
    rootMask_ |= mask;
    xcb_change_window_attributes(connection_, root(), XCB_CW_EVENT_MASK, &rootMask_);
}
