#pragma once
// The virtual machine's HID system service: present, absent or failing, and the record of every
// IOHIDPostEvent call of this process (the machine observes them all, failed ones included).
// Settings here belong to this process. Thread-safe.
#include "platform/iokit/IOKitBackend.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class VirtualMachine;

class VirtualHID {
public:
    explicit VirtualHID(VirtualMachine& machine) : machine_(machine) {}

    // Absent: IOServiceGetMatchingServices finds no IOHIDSystem (an empty iterator).
    void setServicePresent(bool present) { present_ = present; }
    bool servicePresent() const { return present_; }
    // Nonzero: looking up services fails with this status.
    void setLookupStatus(kern_return_t status) { lookupStatus_ = status; }
    kern_return_t lookupStatus() const { return lookupStatus_; }
    // Nonzero: IOServiceOpen on the HID system fails with this status.
    void setOpenStatus(IOReturn status) { openStatus_ = status; }
    IOReturn openStatus() const { return openStatus_; }
    // Nonzero: every post through an open connection fails with this status (and is recorded).
    void setPostStatus(IOReturn status) { postStatus_ = status; }
    IOReturn postStatus() const { return postStatus_; }

    // Every post in order, failed ones included (their status says so).
    std::vector<PostedHIDEvent> posts() const;
    void clearPosts();

    // The machine's observer of IOHIDPostEvent: records and logs one post, with the status it answered.
    void record(const PostedHIDEvent& event);
    // A post of text on an open connection: recorded as a "text" event with the status it answers
    // (the post status).
    IOReturn postText(const std::string& text);

private:
    VirtualMachine& machine_;
    std::atomic<bool> present_{true};
    std::atomic<kern_return_t> lookupStatus_{KERN_SUCCESS};
    std::atomic<IOReturn> openStatus_{kIOReturnSuccess};
    std::atomic<IOReturn> postStatus_{kIOReturnSuccess};
    mutable std::mutex mutex_;
    static constexpr size_t kMaxPostsInMemory = 20000;
    std::vector<PostedHIDEvent> posts_;
};
