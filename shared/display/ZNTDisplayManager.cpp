#include "shared/display/ZNTDisplayManager.h"

#include "platform/foundation/Dispatch.h"
#include "platform/iokit/IOKitLib.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The angle is taken as an unsigned 32-bit number, so negative angles are no multiples of 90; an
// angle that is not one asks for the normal orientation.
uint32_t probeOptionsForAngle(int32_t angle) {
    uint32_t u = static_cast<uint32_t>(angle);
    if (u % 90 != 0) return anglebits[0];
    return anglebits[(u / 90) % 4];
}

}  // namespace

void MyDisplayReconfigurationCallBack(CGDirectDisplayID, CGDisplayChangeSummaryFlags, void*) {
    ZNTDisplayManager* manager = ZNTDisplayManager::sharedManager();
    ZNTDisplayManager::Callback block = manager->callback();
    if (!block) return;
    block(manager->currentOrientation());
}

ZNTDisplayManager* ZNTDisplayManager::sharedManager() {
    static auto* manager = new std::shared_ptr<ZNTDisplayManager>(std::make_shared<ZNTDisplayManager>());
    return manager->get();
}

ZNTDisplayManager::ZNTDisplayManager() {
    CGDisplayRegisterReconfigurationCallback(MyDisplayReconfigurationCallBack, nullptr);
}

int ZNTDisplayManager::currentOrientation() const {
    double degrees = CGDisplayRotation(CGMainDisplayID());
    // A rotation no int can hold reads as the normal orientation rather than undefined behaviour.
    if (!(std::fabs(degrees) < double(std::numeric_limits<int>::max()))) return 0;
    return static_cast<int>(degrees);
}

void ZNTDisplayManager::setCurrentOrientation(int angle) {
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [angle] {
        IOReturn status = IOServiceRequestProbe(CGDisplayIOServicePort(0), probeOptionsForAngle(angle));
        if (status != kIOReturnSuccess) std::fprintf(stderr, "IOServiceRequestProbe: error %d\n", status);
    });
}

ZNTDisplayManager::Callback ZNTDisplayManager::callback() const {
    std::lock_guard lock(callbackMutex_);
    return callback_;
}

void ZNTDisplayManager::setCallback(Callback callback) {
    std::lock_guard lock(callbackMutex_);
    callback_ = std::move(callback);
}
