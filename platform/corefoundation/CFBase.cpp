/*
 * Counts references to CF objects atomically and destroys an object through its virtual
 * destructor.
 */
#include "platform/corefoundation/CFBase.h"

#include <memory>

namespace {

CFObject* object(CFTypeRef ref) { return static_cast<CFObject*>(const_cast<void*>(ref)); }

}  // namespace

CFTypeRef CFRetain(CFTypeRef ref) {
    if (ref) object(ref)->retainCount.fetch_add(1);
    return ref;
}

void CFRelease(CFTypeRef ref) {
    // fetch_sub gives the old count, so 1 marks the last reference.
    if (ref && object(ref)->retainCount.fetch_sub(1) == 1) std::unique_ptr<CFObject> last(object(ref));
}
