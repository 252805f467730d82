// The uinput virtual keyboard on the kernel's own /dev/uinput: the device it creates, read back
// with libevdev while the test holds it grabbed (so nothing typed reaches the session), has the
// agent's name and keys and gives back the events written. Only where /dev/uinput is writable and
// the created device readable; skipped, saying why, elsewhere.
#include "platform/linux/UinputInjector.h"

#include "tests/support/PostedHIDEvents.h"

#include <gtest/gtest.h>

#include <libevdev/libevdev.h>
#include <linux/uinput.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The kernel's calls, keeping the device's descriptor so that the test can ask for its node.
class KernelKeepingTheDevice final : public UinputCalls {
public:
    int open(const char* path, int flags) override { return fd = UinputCalls::kernel().open(path, flags); }
    int ioctl(int f, unsigned long request, uintptr_t argument) override {
        return UinputCalls::kernel().ioctl(f, request, argument);
    }
    ssize_t write(int f, const void* data, size_t size) override { return UinputCalls::kernel().write(f, data, size); }
    int close(int f) override { return UinputCalls::kernel().close(f); }
    int fd = -1;
};

// /dev/input/eventN of the device the kernel made for that uinput descriptor; empty when none.
std::string eventNodeOf(int uinputFd) {
    char sysname[64] = {};
    if (::ioctl(uinputFd, UI_GET_SYSNAME(sizeof sysname - 1), sysname) < 0) return {};
    std::error_code error;
    // The node can come a moment after the device: waited for, a bounded number of times.
    for (int attempt = 0; attempt < 200; ++attempt) {
        for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input/" + std::string(sysname), error)) {
            std::string name = entry.path().filename();
            if (name.rfind("event", 0) == 0 && std::filesystem::exists("/dev/input/" + name)) return "/dev/input/" + name;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST(UinputOnTheKernel, TheCreatedDeviceIsTheAgentsKeyboardAndGivesBackWhatWasTyped) {
    if (access("/dev/uinput", W_OK) != 0)
        GTEST_SKIP() << "/dev/uinput is not writable here (" << std::strerror(errno) << "): the kernel's device is not tried";
    KernelKeepingTheDevice calls;
    std::string error;
    auto injector = UinputInjector::open(calls, &error);
    ASSERT_TRUE(injector) << error;
    std::string node = eventNodeOf(calls.fd);
    ASSERT_FALSE(node.empty()) << "the created device has no event node";
    int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << node << " cannot be read here (" << std::strerror(errno) << ")";
    libevdev* device = nullptr;
    ASSERT_EQ(libevdev_new_from_fd(fd, &device), 0);
    ASSERT_EQ(libevdev_grab(device, LIBEVDEV_GRAB), 0);

    EXPECT_STREQ(libevdev_get_name(device), "Clavora virtual keyboard");
    for (unsigned key : {KEY_A, KEY_LEFTSHIFT, KEY_RIGHTMETA, KEY_VOLUMEUP, KEY_BRIGHTNESSDOWN, KEY_KBDILLUMUP, KEY_EJECTCD,
                         KEY_PLAYPAUSE})
        EXPECT_TRUE(libevdev_has_event_code(device, EV_KEY, key)) << "key " << key;

    for (const PostedHIDEvent& event : asPosted({flagsChanged(56, NX_SHIFTMASK), keyDown(0, NX_SHIFTMASK),
                                                 keyUp(0, NX_SHIFTMASK), flagsChanged(56, 0)}))
        injector->post(event);
    std::vector<std::pair<unsigned, int>> read;
    input_event event;
    while (libevdev_next_event(device, LIBEVDEV_READ_FLAG_NORMAL, &event) == LIBEVDEV_READ_STATUS_SUCCESS)
        if (event.type == EV_KEY) read.emplace_back(event.code, event.value);
    EXPECT_EQ(read, (std::vector<std::pair<unsigned, int>>{{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_A, 0}, {KEY_LEFTSHIFT, 0}}));

    libevdev_free(device);
    ::close(fd);
}

}  // namespace
