#include "platform/virtual/VirtualHID.h"

#include "platform/virtual/VirtualMachine.h"

void VirtualHID::setServicePresent(bool present) {
    std::lock_guard lock(mutex_);
    present_ = present;
}

bool VirtualHID::servicePresent() const {
    std::lock_guard lock(mutex_);
    return present_;
}

void VirtualHID::setLookupStatus(kern_return_t status) {
    std::lock_guard lock(mutex_);
    lookupStatus_ = status;
}

kern_return_t VirtualHID::lookupStatus() const {
    std::lock_guard lock(mutex_);
    return lookupStatus_;
}

void VirtualHID::setOpenStatus(IOReturn status) {
    std::lock_guard lock(mutex_);
    openStatus_ = status;
}

IOReturn VirtualHID::openStatus() const {
    std::lock_guard lock(mutex_);
    return openStatus_;
}

void VirtualHID::setPostStatus(IOReturn status) {
    std::lock_guard lock(mutex_);
    postStatus_ = status;
}

IOReturn VirtualHID::postStatus() const {
    std::lock_guard lock(mutex_);
    return postStatus_;
}

std::vector<PostedHIDEvent> VirtualHID::posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
}

void VirtualHID::clearPosts() {
    std::lock_guard lock(mutex_);
    posts_.clear();
}

IOReturn VirtualHID::record(PostedHIDEvent event) {
    {
        std::lock_guard lock(mutex_);
        if (event.status == kIOReturnSuccess) event.status = postStatus_;
        posts_.push_back(event);
    }
    machine_.events().record("hid", {{"type", event.type},
                                     {"x", event.location.x},
                                     {"y", event.location.y},
                                     {"keyCode", event.keyCode()},
                                     {"repeat", event.repeat()},
                                     {"subType", event.subType()},
                                     {"data1", event.data1()},
                                     {"data2", event.data2()},
                                     {"flags", event.flags},
                                     {"options", event.options},
                                     {"status", event.status}});
    return event.status;
}
