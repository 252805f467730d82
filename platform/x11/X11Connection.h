#pragma once
// The process's connection to the X server of DISPLAY, on the main run loop: its descriptor is a
// run-loop source, requests are flushed before the loop waits, and every event read is handed to
// the subscribers in subscription order. Atoms are interned once. Main thread only.
#include <xcb/xcb.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class X11Connection {
public:
    // Connects to the display (nullptr: DISPLAY); nullptr with the reason when it cannot.
    static std::unique_ptr<X11Connection> open(const char* display, std::string* error);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* xcb() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }

    // The atom of the name, interned the first time (awaiting the reply of an earlier askForAtoms).
    xcb_atom_t atom(std::string_view name);
    // Asks for the atoms not interned or asked for yet, all at once, without waiting: each reply is
    // read when its atom is first used, so replies that came meanwhile cost no wait.
    void askForAtoms(std::initializer_list<std::string_view> names);
    // A property of a window as 32-bit values (CARDINAL, WINDOW, ATOM); empty when absent.
    std::vector<uint32_t> cardinals(xcb_window_t window, std::string_view property, xcb_atom_t type);
    // A property as text (STRING or UTF8_STRING); empty when absent.
    std::string text(xcb_window_t window, std::string_view property);

    // Called for every event read from the server, first subscribed first.
    using EventHandler = std::function<void(const xcb_generic_event_t& event)>;
    void subscribe(EventHandler handler);
    // Serves the events read so far (also those a reply wait queued); true when there were any.
    bool dispatch();
    void flush() { xcb_flush(connection_); }

    // Work to do on every pass of the run loop before it waits (a window server's drawing): it runs
    // once no event read so far is left to serve, then the requests are flushed and the events
    // read meanwhile are served.
    void addBeforeFlush(std::function<void()> work) { beforeFlush_.push_back(std::move(work)); }

    // Selects the event mask on the root window, added to what was selected before.
    void selectRootEvents(uint32_t mask);

private:
    X11Connection(xcb_connection_t* connection, xcb_screen_t* screen);

    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
    std::map<std::string, xcb_atom_t, std::less<>> atoms_;
    std::map<std::string, xcb_intern_atom_cookie_t, std::less<>> askedAtoms_;
    std::vector<EventHandler> handlers_;
    std::vector<std::function<void()>> beforeFlush_;
    uint32_t rootMask_ = 0;
};
