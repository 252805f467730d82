#include "platform/corefoundation/CFFileDescriptor.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Readable {
    int calls = 0;
    bool reenable = false;
    int retained = 0;
};

void onReadable(CFFileDescriptorRef f, CFOptionFlags, void* info) {
    auto* state = static_cast<Readable*>(info);
    ++state->calls;
    if (state->reenable) CFFileDescriptorEnableCallBacks(f, kCFFileDescriptorReadCallBack);
}

void* retainInfo(void* info) {
    ++static_cast<Readable*>(info)->retained;
    return info;
}
void releaseInfo(void* info) { --static_cast<Readable*>(info)->retained; }

void runPasses(int n) {
    for (int i = 0; i < n; ++i) RunLoop::main().runOnce(0.01);
}

class ReadablePipe : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        ASSERT_EQ(write(fds[1], "x", 1), 1);  // readable from now on, never drained
    }
    void TearDown() override {
        close(fds[1]);
        if (fcntl(fds[0], F_GETFD) != -1) close(fds[0]);
    }
    // Adds the descriptor's source to the main loop, enables reads, and drops the caller's
    // references, as the agent does.
    CFFileDescriptorRef schedule(Readable& state, bool closeOnInvalidate) {
        CFFileDescriptorContext context = {0, &state, retainInfo, releaseInfo, nullptr};
        CFFileDescriptorRef f = CFFileDescriptorCreate(kCFAllocatorDefault, fds[0], closeOnInvalidate, onReadable, &context);
        CFRunLoopSourceRef source = CFFileDescriptorCreateRunLoopSource(kCFAllocatorDefault, f, 0);
        CFRunLoopAddSource(CFRunLoopGetMain(), source, kCFRunLoopDefaultMode);
        CFFileDescriptorEnableCallBacks(f, kCFFileDescriptorReadCallBack);
        CFRelease(source);
        CFRelease(f);
        return f;
    }
    int fds[2] = {-1, -1};
};

}  // namespace

TEST_F(ReadablePipe, CallsBackOnceUntilReEnabled) {
    Readable state;
    CFFileDescriptorRef f = schedule(state, false);
    EXPECT_EQ(state.retained, 1);
    runPasses(5);
    EXPECT_EQ(state.calls, 1);
    CFFileDescriptorEnableCallBacks(f, kCFFileDescriptorReadCallBack);
    runPasses(5);
    EXPECT_EQ(state.calls, 2);
    CFFileDescriptorInvalidate(f);  // the loop releases the last references
    EXPECT_EQ(state.retained, 0);
    EXPECT_NE(fcntl(fds[0], F_GETFD), -1);  // not asked to close it
}

TEST_F(ReadablePipe, ACallbackThatReEnablesIsCalledOncePerPass) {
    Readable state;
    state.reenable = true;
    CFFileDescriptorRef f = schedule(state, true);
    runPasses(3);
    EXPECT_GE(state.calls, 3);
    EXPECT_LE(state.calls, 6);
    CFFileDescriptorInvalidate(f);
    EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);  // closed on invalidation, as asked
    int before = state.calls;
    runPasses(3);
    EXPECT_EQ(state.calls, before);
}

TEST(CFFileDescriptor, RefusesWhatItCannotWatch) {
    EXPECT_EQ(CFFileDescriptorCreate(nullptr, -1, false, onReadable, nullptr), nullptr);
    EXPECT_EQ(CFFileDescriptorCreate(nullptr, 0, false, nullptr, nullptr), nullptr);
    CFFileDescriptorRef f = CFFileDescriptorCreate(nullptr, STDIN_FILENO, false, onReadable, nullptr);
    ASSERT_NE(f, nullptr);
    CFFileDescriptorInvalidate(f);
    EXPECT_FALSE(CFFileDescriptorIsValid(f));
    EXPECT_EQ(CFFileDescriptorCreateRunLoopSource(nullptr, f, 0), nullptr);
    CFRelease(f);
}
