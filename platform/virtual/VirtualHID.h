#pragma once
// The virtual machine's HID system service: present, absent or failing, and the record of every
// event posted to it. Settings here belong to this process. Thread-safe.
#include "platform/iokit/IOKitBackend.h"

#include <mutex>
#include <vector>

class VirtualMachine;

class VirtualHID {
public:
    explicit VirtualHID(VirtualMachine& machine) : machine_(machine) {}

    // Absent: IOServiceGetMatchingServices finds no IOHIDSystem (an empty iterator).
    void setServicePresent(bool present);
    bool servicePresent() const;
    // Nonzero: looking up services fails with this status.
    void setLookupStatus(kern_return_t status);
    kern_return_t lookupStatus() const;
    // Nonzero: IOServiceOpen on the HID system fails with this status.
    void setOpenStatus(IOReturn status);
    IOReturn openStatus() const;
    // Nonzero: every post through an open connection fails with this status (and is recorded).
    void setPostStatus(IOReturn status);
    IOReturn postStatus() const;

    // Every post in order, failed ones included (their status says so).
    std::vector<PostedHIDEvent> posts() const;
    void clearPosts();

    // The backend's side: records and logs one post.
    IOReturn record(PostedHIDEvent event);

private:
    VirtualMachine& machine_;
    mutable std::mutex mutex_;
    bool present_ = true;
    kern_return_t lookupStatus_ = KERN_SUCCESS;
    IOReturn openStatus_ = kIOReturnSuccess;
    IOReturn postStatus_ = kIOReturnSuccess;
    std::vector<PostedHIDEvent> posts_;
};
