#include "platform/corefoundation/CFFileDescriptor.h"

#include "platform/corefoundation/CFRunLoopSource.h"
#include "platform/foundation/RunLoop.h"

#include <unistd.h>

#include <memory>

struct CFFileDescriptor : CFObject {
    int fd = -1;
    bool closeOnInvalidate = false;
    CFFileDescriptorCallBack callout = nullptr;
    CFFileDescriptorContext context{};
    CFOptionFlags enabled = 0;
    bool valid = true;
    RunLoop::WatchId watch = 0;  // while the source is scheduled
    CFRunLoopSourceRef source = nullptr;  // not retained: the source retains this object

    ~CFFileDescriptor() override;
};

namespace {

void unschedule(CFFileDescriptorRef f);

// Called with the object alive throughout (a reference held, or from its destructor, when the
// source is already gone).
void invalidate(CFFileDescriptorRef f) {
    if (!f->valid) return;
    f->valid = false;
    unschedule(f);
    if (f->source) CFRunLoopSourceInvalidate(f->source);  // the loop lets go of the source
    if (f->closeOnInvalidate && f->fd >= 0) close(f->fd);
    f->fd = -1;
    if (f->context.release && f->context.info) f->context.release(f->context.info);
    f->context.info = nullptr;
}

void updateWatch(CFFileDescriptorRef f) {
    if (f->watch) RunLoop::main().setWatchEnabled(f->watch, f->valid && (f->enabled & kCFFileDescriptorReadCallBack));
}

void readable(CFFileDescriptorRef f) {
    if (!f->valid || !(f->enabled & kCFFileDescriptorReadCallBack)) return;
    // One-shot: the callout re-enables the callback when it wants the next one.
    f->enabled &= ~kCFFileDescriptorReadCallBack;
    updateWatch(f);
    CFRetain(f);  // the callout may invalidate and release the last reference
    f->callout(f, kCFFileDescriptorReadCallBack, f->context.info);
    CFRelease(f);
}

void schedule(CFFileDescriptorRef f) {
    if (!f->valid || f->watch) return;
    f->watch = RunLoop::main().watchReadable(f->fd, [f] { readable(f); });
    updateWatch(f);
}

void unschedule(CFFileDescriptorRef f) {
    if (!f->watch) return;
    RunLoop::main().removeWatch(f->watch);
    f->watch = 0;
}

}  // namespace

CFFileDescriptorRef CFFileDescriptorCreate(CFAllocatorRef, CFFileDescriptorNativeDescriptor fd, Boolean closeOnInvalidate,
                                           CFFileDescriptorCallBack callout, const CFFileDescriptorContext* context) {
    if (fd < 0 || !callout) return nullptr;
    auto f = std::make_unique<CFFileDescriptor>();
    f->fd = fd;
    f->closeOnInvalidate = closeOnInvalidate;
    f->callout = callout;
    if (context) {
        f->context = *context;
        if (f->context.retain && f->context.info) f->context.info = f->context.retain(f->context.info);
    }
    return f.release();  // owned through CFRetain/CFRelease from here on
}

CFFileDescriptorNativeDescriptor CFFileDescriptorGetNativeDescriptor(CFFileDescriptorRef f) { return f ? f->fd : -1; }

void CFFileDescriptorEnableCallBacks(CFFileDescriptorRef f, CFOptionFlags callBackTypes) {
    if (!f || !f->valid) return;
    f->enabled |= callBackTypes;
    updateWatch(f);
}

void CFFileDescriptorDisableCallBacks(CFFileDescriptorRef f, CFOptionFlags callBackTypes) {
    if (!f) return;
    f->enabled &= ~callBackTypes;
    updateWatch(f);
}

CFRunLoopSourceRef CFFileDescriptorCreateRunLoopSource(CFAllocatorRef, CFFileDescriptorRef f, CFIndex) {
    if (!f || !f->valid) return nullptr;
    if (f->source) {
        CFRetain(f->source);
        return f->source;
    }
    auto source = std::make_unique<CFRunLoopSource>();
    // The source's hooks hold the object's one reference from the source; it goes with them.
    CFRetain(f);
    std::shared_ptr<CFFileDescriptor> held(f, [](CFFileDescriptorRef d) {
        d->source = nullptr;
        CFRelease(d);
    });
    source->schedule = [held] { schedule(held.get()); };
    source->unschedule = [held] { unschedule(held.get()); };
    source->invalidated = [held] { CFFileDescriptorInvalidate(held.get()); };
    f->source = source.get();
    return source.release();  // owned through CFRetain/CFRelease from here on
}

CFFileDescriptor::~CFFileDescriptor() { invalidate(this); }

void CFFileDescriptorInvalidate(CFFileDescriptorRef f) {
    if (!f || !f->valid) return;
    CFRetain(f);  // dropping the source may drop the last other reference
    invalidate(f);
    CFRelease(f);
}

Boolean CFFileDescriptorIsValid(CFFileDescriptorRef f) { return f && f->valid; }
