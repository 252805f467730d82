#pragma once
// A file descriptor as an object: blocking reads and writes, and a read to end of file on a
// background thread whose result is posted on the main run loop.
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

#include <atomic>
#include <functional>
#include <memory>

// Posted on the default local centre, on the main thread, with the handle as object and the bytes
// read under NSFileHandleNotificationDataItem (a Value holding Value::Data).
inline constexpr const char* NSFileHandleReadToEndOfFileCompletionNotification =
    "NSFileHandleReadToEndOfFileCompletionNotification";
inline constexpr const char* NSFileHandleNotificationDataItem = "NSFileHandleNotificationDataItem";

class NSFileHandle : public NSObject {
public:
    // Takes the descriptor; closes it when the handle goes away if closeOnDealloc.
    explicit NSFileHandle(int fd, bool closeOnDealloc = true);
    ~NSFileHandle() override;
    // The process's own streams; never closed by the handle.
    static std::shared_ptr<NSFileHandle> fileHandleWithStandardInput();
    static std::shared_ptr<NSFileHandle> fileHandleWithStandardOutput();
    static std::shared_ptr<NSFileHandle> fileHandleWithStandardError();

    // -1 once closed.
    int fileDescriptor() const { return fd_.load(); }
    // Blocks until end of file (or a read error); what was read until then.
    Value::Data readDataToEndOfFile();
    // As readDataToEndOfFile, but within bounds: stops once more than `limit` bytes have come or
    // `timeoutSeconds` of real time have passed (the virtual clock does not move them), and says
    // which. `into` holds what was read until then.
    enum class ReadEnd { EndOfFile, LimitPassed, TimedOut };
    ReadEnd readDataToEndOfFile(Value::Data& into, size_t limit, double timeoutSeconds);
    // Writes everything it can; a reader that has gone away (a broken pipe) ends the write quietly
    // instead of killing the process with SIGPIPE.
    void writeData(const Value::Data& data);
    void closeFile();
    // Reads to end of file on a platform thread, then on the main run loop posts
    // NSFileHandleReadToEndOfFileCompletionNotification and calls the completion, if one is given.
    // The handle stays alive until then when it is owned by a shared_ptr. The notification is
    // owned by a shared_ptr too (sharedFrom), and nothing changes it after it was posted.
    void readToEndOfFileInBackgroundAndNotify(std::function<void(const Value::Data&)> completion = nullptr);

private:
    std::atomic<int> fd_;
    bool closeOnDealloc_;
};
