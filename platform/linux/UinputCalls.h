#pragma once
// The calls a uinput device makes on the kernel, behind one seam, so that a test can stand in for
// /dev/uinput and read what was set up and written. write, ioctl and close are also called from a
// fatal-signal handler: an implementation keeps them async-signal-safe.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

class UinputCalls {
public:
    virtual ~UinputCalls() = default;

    // The kernel's own calls; lives for the whole process.
    static UinputCalls& kernel();

    // As open(2), ioctl(2) (the argument a value or a pointer, as the request takes it), write(2)
    // and close(2): -1 with errno set when they fail.
    virtual int open(const char* path, int flags) = 0;
    virtual int ioctl(int fd, unsigned long request, uintptr_t argument) = 0;
    virtual ssize_t write(int fd, const void* data, size_t size) = 0;
    virtual int close(int fd) = 0;
};
