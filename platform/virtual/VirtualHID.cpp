/*
 * Keeps this process's posts in memory under mutex_ and passes each one on to the machine's event
 * log after the lock is released.
 */
#include "platform/virtual/VirtualHID.h"

#include "platform/virtual/VirtualMachine.h"

std::vector<PostedHIDEvent> VirtualHID::posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
}

void VirtualHID::clearPosts() {
    std::lock_guard lock(mutex_);
    posts_.clear();
}

void VirtualHID::record(const PostedHIDEvent& event) {
    {
        // At 20000 posts the oldest 10000 are dropped together, so the costly shift happens once
        // per 10000 posts.
        std::lock_guard lock(mutex_);
        // A long-running agent keeps only the recent posts; events.jsonl has them all.
        if (posts_.size() >= kMaxPostsInMemory) posts_.erase(posts_.begin(), posts_.begin() + kMaxPostsInMemory / 2);
        posts_.push_back(event);
    }
    machine_.events().recordHID(event);
}

IOReturn VirtualHID::postText(const std::string& text) {
    IOReturn status = postStatus();
    machine_.events().record("text", {{"text", text}, {"status", status}});
    return status;
}
