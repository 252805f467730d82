/*
 * Ties an sd-bus connection to the main run loop. Both factories hand a started connection to the
 * constructor, which watches its descriptor; serve() then dispatches messages, writes out the
 * answers, and on failure closes the connection and calls the lost handler. Work queued on the run
 * loop holds a weak reference to alive_, so it does nothing once close() has run.
 */
#include "platform/linux/MainLoopBus.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace {

// Messages served in one run-loop pass before the rest wait for the next, so a flood cannot starve
// the loop.
constexpr int kMessagesPerPass = 64;

}  // namespace

std::unique_ptr<MainLoopBus> MainLoopBus::open(Kind kind, std::string* error) {
    sd_bus* bus = nullptr;
    int r = kind == Kind::Session ? sd_bus_open_user(&bus) : sd_bus_open_system(&bus);
    if (r < 0) {
        if (error) *error = std::strerror(-r);
        return nullptr;
    }
    return std::unique_ptr<MainLoopBus>(new MainLoopBus(bus));
}

std::unique_ptr<MainLoopBus> MainLoopBus::openAddress(const std::string& address, std::string* error) {
    // A D-Bus address may list alternatives separated by ';', so "unix:path=/a;unixexec:path=/b"
    // would pass the prefix test alone.
    if (address.rfind("unix:", 0) != 0 || address.find(';') != std::string::npos) {
        if (error) *error = "not a local socket address";
        return nullptr;
    }
    sd_bus* bus = nullptr;
    int r = sd_bus_new(&bus);
    if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
    // Makes sd-bus send the greeting a message bus expects of its clients; it must be set before
    // the connection starts.
    if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
    if (r < 0) {
        sd_bus_unref(bus);
        if (error) *error = std::strerror(-r);
        return nullptr;
    }
    return std::unique_ptr<MainLoopBus>(new MainLoopBus(bus));
}

MainLoopBus::MainLoopBus(sd_bus* bus) : bus_(bus) {
    watch_ = RunLoop::main().watchReadable(sd_bus_get_fd(bus_), [this] { serve(); });
    // The connection's greeting may already be read, and the descriptor then stays quiet.
    RunLoop::main().perform([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) serve();
    });
}

MainLoopBus::~MainLoopBus() { close(); }

bool MainLoopBus::isOpen() const { return bus_ && sd_bus_is_open(bus_) > 0; }

bool MainLoopBus::flush() {
    if (!bus_) return false;
    return sd_bus_flush(bus_) >= 0;
}

void MainLoopBus::serve() {
    if (!bus_) return;
    int r = 0;
    // Leaves r at 0 when nothing is left to process, negative on an error, and positive when the
    // pass limit ended the loop.
    for (int n = 0; n < kMessagesPerPass && (r = sd_bus_process(bus_, nullptr)) > 0; ++n) {
    }
    // Replies and signals sent from the callbacks above.
    if (r >= 0 && sd_bus_is_open(bus_) > 0 && sd_bus_flush(bus_) >= 0) {
        // Messages may remain in sd-bus's own queue, where the descriptor no longer signals them,
        // so another pass is queued by hand.
        if (r > 0)
            RunLoop::main().perform([this, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.lock()) serve();
            });
        return;
    }
    close();
    // Called after close(), so the handler finds isOpen() false. The destructor uses close() alone
    // and does not report a loss.
    if (auto lost = std::move(lost_)) lost();
}

void MainLoopBus::close() {
    if (!bus_) return;
    alive_.reset();
    // The watch goes first, while the descriptor it refers to is still open.
    RunLoop::main().removeWatch(watch_);
    sd_bus_flush_close_unref(bus_);
    bus_ = nullptr;
}
