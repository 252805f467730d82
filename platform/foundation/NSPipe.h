#pragma once
// A one-way channel between processes: two file handles over a close-on-exec pipe, so a child
// only ever holds the end that was given to it on purpose.
#include "platform/foundation/NSFileHandle.h"

#include <memory>

class NSPipe : public NSObject {
public:
    static std::shared_ptr<NSPipe> pipe();
    NSPipe();
    // When the pipe could not be made both handles hold -1.
    std::shared_ptr<NSFileHandle> fileHandleForReading() const { return reading_; }
    std::shared_ptr<NSFileHandle> fileHandleForWriting() const { return writing_; }

private:
    std::shared_ptr<NSFileHandle> reading_, writing_;
};
