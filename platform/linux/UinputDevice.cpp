#include "platform/linux/UinputDevice.h"

#include <linux/uinput.h>

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// The device the exit and signal paths release; a plain atomic pointer, which a handler may read.
std::atomic<UinputDevice*> lastMade{nullptr};

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};
struct sigaction previousActions[NSIG];

void releaseLastMade() {
    if (UinputDevice* device = lastMade.exchange(nullptr)) device->releaseAndDestroy();
}

void onEndingSignal(int signal, siginfo_t* info, void*) {
    int savedErrno = errno;
    releaseLastMade();
    sigaction(signal, &previousActions[signal], nullptr);
    // A signal sent (kill, raise) is sent again, to the action it had; a fault comes back by itself
    // when the faulting instruction runs again.
    if (info->si_code <= 0) raise(signal);
    errno = savedErrno;
}

void watchProcessEnd() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(releaseLastMade);
        struct sigaction action {};
        action.sa_sigaction = onEndingSignal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        for (int signal : kEndingSignals) {
            struct sigaction current {};
            sigaction(signal, nullptr, &current);
            if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;  // stays ignored
            sigaction(signal, &action, &previousActions[signal]);
        }
    });
}

}  // namespace

std::unique_ptr<UinputDevice> UinputDevice::create(UinputCalls& calls, const std::vector<uint16_t>& keys,
                                                   std::string* error) {
    int fd = calls.open(kPath, O_WRONLY | O_CLOEXEC);
    auto fail = [&](const std::string& what) -> std::unique_ptr<UinputDevice> {
        int reason = errno;
        if (fd >= 0) calls.close(fd);
        if (error) *error = std::string(kPath) + ": " + what + std::strerror(reason);
        return nullptr;
    };
    if (fd < 0) return fail("");
    if (calls.ioctl(fd, UI_SET_EVBIT, EV_KEY) < 0 || calls.ioctl(fd, UI_SET_EVBIT, EV_SYN) < 0)
        return fail("cannot declare key events: ");
    for (uint16_t key : keys)
        if (calls.ioctl(fd, UI_SET_KEYBIT, key) < 0) return fail("cannot declare key " + std::to_string(key) + ": ");
    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    std::strncpy(setup.name, kName, sizeof setup.name - 1);
    if (calls.ioctl(fd, UI_DEV_SETUP, reinterpret_cast<uintptr_t>(&setup)) < 0) return fail("cannot set up the device: ");
    if (calls.ioctl(fd, UI_DEV_CREATE, 0) < 0) return fail("cannot create the device: ");

    std::unique_ptr<UinputDevice> device(new UinputDevice(calls, fd));
    watchProcessEnd();
    lastMade.store(device.get());
    return device;
}

UinputDevice::~UinputDevice() {
    UinputDevice* self = this;
    lastMade.compare_exchange_strong(self, nullptr);
    releaseAndDestroy();
}

bool UinputDevice::write(int fd, uint16_t code, int32_t value) {
    input_event events[2]{};  // the kernel stamps the time
    events[0].type = EV_KEY;
    events[0].code = code;
    events[0].value = value;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    return calls_.write(fd, events, sizeof events) == ssize_t(sizeof events);
}

bool UinputDevice::key(uint16_t code, bool press) {
    int fd = fd_.load();
    if (fd < 0 || code >= held_.size()) return false;
    // Held before the press is written and until the release is: a signal in between releases a key
    // once too often rather than leaving one down.
    if (press) held_[code].store(true);
    bool written = write(fd, code, press ? 1 : 0);
    if (!press) held_[code].store(false);
    return written;
}

void UinputDevice::releaseAndDestroy() {
    int fd = fd_.exchange(-1);
    if (fd < 0) return;
    for (uint16_t code = 0; code < held_.size(); ++code)
        if (held_[code].exchange(false)) write(fd, code, 0);
    calls_.ioctl(fd, UI_DEV_DESTROY, 0);
    calls_.close(fd);
}
