#include "platform/linux/UinputCalls.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class KernelCalls final : public UinputCalls {
public:
    int open(const char* path, int flags) override { return ::open(path, flags); }
    int ioctl(int fd, unsigned long request, uintptr_t argument) override { return ::ioctl(fd, request, argument); }
    ssize_t write(int fd, const void* data, size_t size) override { return ::write(fd, data, size); }
    int close(int fd) override { return ::close(fd); }
};

}  // namespace

UinputCalls& UinputCalls::kernel() {
    static auto* calls = new KernelCalls;  // never destroyed: the exit and signal paths use it last
    return *calls;
}
