#include "platform/foundation/NSPipe.h"

#include <fcntl.h>
#include <unistd.h>

std::shared_ptr<NSPipe> NSPipe::pipe() { return std::make_shared<NSPipe>(); }

NSPipe::NSPipe() {
    // Close-on-exec from the start: a child spawned by another thread at this very moment must not
    // inherit either end, or a reader here would wait for that child's end of file too.
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
    reading_ = std::make_shared<NSFileHandle>(fds[0]);
    writing_ = std::make_shared<NSFileHandle>(fds[1]);
}
