#pragma once
// A file descriptor as a run-loop source. As in CoreFoundation, a callback is one-shot: once it
// has been called the descriptor waits until CFFileDescriptorEnableCallBacks is called again, so a
// descriptor that stays readable never calls back in a loop. Read callbacks only.
// Main thread only.
#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFRunLoop.h"

struct CFFileDescriptor;
using CFFileDescriptorRef = CFFileDescriptor*;
using CFFileDescriptorNativeDescriptor = int;
using CFFileDescriptorCallBack = void (*)(CFFileDescriptorRef f, CFOptionFlags callBackTypes, void* info);

struct CFFileDescriptorContext {
    CFIndex version;
    void* info;
    void* (*retain)(void* info);
    void (*release)(void* info);
    CFStringRef (*copyDescription)(void* info);
};

inline constexpr CFOptionFlags kCFFileDescriptorReadCallBack = 1ul << 0;
inline constexpr CFOptionFlags kCFFileDescriptorWriteCallBack = 1ul << 1;  // accepted, never called

// nullptr for a negative descriptor or no callout. The context is copied (info retained through
// its retain callback, if any); closeOnInvalidate: the descriptor is closed when the object is
// invalidated or destroyed.
CFFileDescriptorRef CFFileDescriptorCreate(CFAllocatorRef allocator, CFFileDescriptorNativeDescriptor fd,
                                           Boolean closeOnInvalidate, CFFileDescriptorCallBack callout,
                                           const CFFileDescriptorContext* context);
CFFileDescriptorNativeDescriptor CFFileDescriptorGetNativeDescriptor(CFFileDescriptorRef f);
void CFFileDescriptorEnableCallBacks(CFFileDescriptorRef f, CFOptionFlags callBackTypes);
void CFFileDescriptorDisableCallBacks(CFFileDescriptorRef f, CFOptionFlags callBackTypes);
// The object's one source (made on the first call, retained again on later ones); it retains
// the object. nullptr for an invalidated object.
CFRunLoopSourceRef CFFileDescriptorCreateRunLoopSource(CFAllocatorRef allocator, CFFileDescriptorRef f,
                                                       CFIndex order);
void CFFileDescriptorInvalidate(CFFileDescriptorRef f);
Boolean CFFileDescriptorIsValid(CFFileDescriptorRef f);
