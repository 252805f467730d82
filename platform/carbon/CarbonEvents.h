#pragma once
// The Carbon event manager as the system uses it: handlers installed on the application's event
// target for event classes and kinds, dispatched on the main run loop, and the parameters of an
// event. The machine sends kEventAppFrontSwitched, with kEventParamProcessID, whenever another
// process comes to the front. Install and remove on the main thread.
#include "platform/carbon/MacTypes.h"
#include "platform/carbon/Processes.h"

struct OpaqueEventRef;
struct OpaqueEventHandlerCallRef;
struct OpaqueEventTargetRef;
struct OpaqueEventHandlerRef;
using EventRef = OpaqueEventRef*;
using EventHandlerCallRef = OpaqueEventHandlerCallRef*;
using EventTargetRef = OpaqueEventTargetRef*;
using EventHandlerRef = OpaqueEventHandlerRef*;
using EventParamName = OSType;
using EventParamType = OSType;

using EventHandlerProcPtr = OSStatus (*)(EventHandlerCallRef handlerCallRef, EventRef event, void* userData);
using EventHandlerUPP = EventHandlerProcPtr;
inline EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) { return proc; }

struct EventTypeSpec {
    OSType eventClass;
    uint32_t eventKind;
};

inline constexpr OSType kEventClassApplication = FOUR_CHAR_CODE("appl");
inline constexpr uint32_t kEventAppActivated = 1;
inline constexpr uint32_t kEventAppDeactivated = 2;
inline constexpr uint32_t kEventAppLaunched = 5;
inline constexpr uint32_t kEventAppTerminated = 6;
inline constexpr uint32_t kEventAppFrontSwitched = 7;
inline constexpr EventParamName kEventParamProcessID = FOUR_CHAR_CODE("psn ");
inline constexpr EventParamType typeProcessSerialNumber = FOUR_CHAR_CODE("psn ");
inline constexpr EventParamType typeWildCard = FOUR_CHAR_CODE("****");

EventTargetRef GetApplicationEventTarget();

// The handler is called for every event of the listed classes and kinds sent to the target, in the
// order of installation; it is kept until RemoveEventHandler. outRef may be null.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);

OSType GetEventClass(EventRef event);
uint32_t GetEventKind(EventRef event);
// Copies the parameter into outData when it fits bufferSize; actualType and actualSize may be null.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* actualType, ByteCount bufferSize, ByteCount* actualSize, void* outData);
