/*
 * Turns the backend's front-process notifications into Carbon events and delivers them to the
 * handlers installed on the application target. The first installation subscribes to the backend;
 * from then on each switch builds an event carrying the process serial number and passes it to
 * every handler whose type list matches. Handlers read the event through the accessor calls at the
 * end. The handler table is guarded by a mutex that is never held while a handler runs.
 */
#include "platform/carbon/CarbonEvents.h"

#include "platform/carbon/CarbonBackend.h"
#include "platform/foundation/RunLoop.h"
#include "platform/backend/BackendSlot.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

// Parameters are kept as raw bytes with their type code, so one accessor can serve any type by
// copying.
struct OpaqueEventRef {
    OSType eventClass = 0;
    uint32_t eventKind = 0;
    struct Parameter {
        EventParamType type;
        std::vector<unsigned char> bytes;
    };
    std::map<EventParamName, Parameter> parameters;
};

struct OpaqueEventTargetRef {};

namespace {

constinit BackendSlot<CarbonBackend> backendSlot{&Backend::carbon};
// Only its address matters: InstallEventHandler compares against it.
OpaqueEventTargetRef applicationTarget;

// The handlers installed on the application target. Dispatch works on a snapshot and skips a handler
// that an earlier one removed.
class EventHandlers {
public:
    static EventHandlers& shared() {
        static EventHandlers* handlers = new EventHandlers;
        return *handlers;
    }

    uintptr_t add(EventHandlerUPP proc, std::vector<EventTypeSpec> types, void* userData) {
        bool first;
        uintptr_t id;
        {
            std::lock_guard lock(mutex_);
            id = nextId_++;
            handlers_[id] = {proc, std::move(types), userData};
            first = !listening_;
            listening_ = true;
        }
        // Subscribes after the lock is released, so a backend that reports a switch straight away
        // can enter dispatch() without deadlocking. Since listening_ was set under the lock, only
        // one caller gets here.
        if (first) CarbonBackend::current().setFrontSwitchedHandler([](int32_t pid) { shared().frontSwitched(pid); });
        return id;
    }

    bool remove(uintptr_t id) {
        std::lock_guard lock(mutex_);
        return handlers_.erase(id) != 0;
    }

    void dispatch(OpaqueEventRef& event) {
        // Ids are collected instead of handlers, so that each can be looked up again just before
        // its call. A handler installed during dispatch is not in the list and first sees the next
        // event.
        std::vector<uintptr_t> ids;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [id, h] : handlers_)
                for (const auto& t : h.types)
                    if (t.eventClass == event.eventClass && t.eventKind == event.eventKind) {
                        ids.push_back(id);
                        // A handler that lists the same class and kind twice is still called once
                        // per event.
                        break;
                    }
        }
        for (uintptr_t id : ids) {
            Handler h;
            {
                std::lock_guard lock(mutex_);
                auto it = handlers_.find(id);
                if (it == handlers_.end()) continue;
                // Copied so the call can happen unlocked: the handler may then install or remove
                // handlers, itself included, without deadlocking or leaving h dangling.
                h = it->second;
            }
            h.proc(nullptr, &event, h.userData);
        }
    }

private:
    struct Handler {
        EventHandlerUPP proc = nullptr;
        std::vector<EventTypeSpec> types;
        void* userData = nullptr;
    };

    void frontSwitched(int32_t pid) {
        // The event lives on this stack frame, so a handler must not keep the EventRef after it
        // returns.
        OpaqueEventRef event;
        event.eventClass = kEventClassApplication;
        event.eventKind = kEventAppFrontSwitched;
        // The pid goes in the low half: process 1234 becomes {0, 1234}.
        ProcessSerialNumber psn{0, uint32_t(pid)};
        OpaqueEventRef::Parameter parameter{typeProcessSerialNumber, std::vector<unsigned char>(sizeof psn)};
        std::memcpy(parameter.bytes.data(), &psn, sizeof psn);
        event.parameters[kEventParamProcessID] = std::move(parameter);
        dispatch(event);
    }

    std::mutex mutex_;
    std::map<uintptr_t, Handler> handlers_;  // in installation order (ids grow)
    // Starts at 1, so that a handler's reference, which is this id cast to a pointer, is not null.
    // Ids are not reused, so removing a handler twice gives paramErr the second time.
    uintptr_t nextId_ = 1;
    bool listening_ = false;
};

}  // namespace

CarbonBackend& CarbonBackend::current() { return backendSlot.current(); }

void CarbonBackend::install(CarbonBackend* backend) { backendSlot.install(backend); }

EventTargetRef GetApplicationEventTarget() { return &applicationTarget; }

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef) {
    // A null list is accepted with a count of zero; that handler is stored but matches no event.
    if (target != &applicationTarget || !handler || (numTypes > 0 && !list)) return paramErr;
    std::vector<EventTypeSpec> types(list, list + numTypes);
    uintptr_t id = EventHandlers::shared().add(handler, std::move(types), userData);
    if (outRef) *outRef = reinterpret_cast<EventHandlerRef>(id);
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler) {
    return EventHandlers::shared().remove(reinterpret_cast<uintptr_t>(handler)) ? noErr : paramErr;
}

OSType GetEventClass(EventRef event) { return event ? event->eventClass : 0; }

uint32_t GetEventKind(EventRef event) { return event ? event->eventKind : 0; }

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* actualType, ByteCount bufferSize, ByteCount* actualSize, void* outData) {
    if (!event) return paramErr;
    auto it = event->parameters.find(name);
    if (it == event->parameters.end()) return eventParameterNotFoundErr;
    const auto& parameter = it->second;
    if (desiredType != typeWildCard && desiredType != parameter.type) return eventParameterNotFoundErr;
    // Type and size are reported before the buffer is checked, so a caller can pass a null outData
    // to learn the size first. For the 8-byte serial number, a bufferSize of 4 sets actualSize to
    // 8, returns paramErr and leaves outData untouched.
    if (actualType) *actualType = parameter.type;
    if (actualSize) *actualSize = parameter.bytes.size();
    if (outData) {
        if (bufferSize < parameter.bytes.size()) return paramErr;
        std::memcpy(outData, parameter.bytes.data(), parameter.bytes.size());
    }
    return noErr;
}
