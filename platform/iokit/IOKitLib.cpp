/*
 * Turns IOKit calls into work for two partners: the current backend, which lists, opens and probes
 * services, and the shared IOObjectTable, which maps integer handles to service records, iterators
 * and connections. A lookup runs from a matching dictionary to an iterator, whose objects can then
 * be queried, opened or probed. Calls that take a service handle resolve it in the table first, so
 * the backend sees records and never handles.
 */
#include "platform/iokit/IOKitLib.h"

#include "platform/iokit/IOKitBackend.h"
#include "platform/iokit/IOObjectTable.h"
#include "platform/backend/BackendSlot.h"

namespace {

// Constant initialization makes the slot usable from other files' static initializers, whatever
// order they run in.
constinit BackendSlot<IOKitBackend> backendSlot{&Backend::iokit};
constexpr task_port_t kOwnTask = 0x203;
constexpr mach_port_t kMasterPort = 0xb03;

}  // namespace

IOKitBackend& IOKitBackend::current() { return backendSlot.current(); }

void IOKitBackend::install(IOKitBackend* backend) { backendSlot.install(backend); }

task_port_t mach_task_self() { return kOwnTask; }

// The task and master ports are constants, so there is nothing to free. Object handles are given
// back through IOObjectRelease instead.
kern_return_t mach_port_deallocate(task_port_t, mach_port_t) { return KERN_SUCCESS; }

kern_return_t IOMasterPort(mach_port_t, mach_port_t* masterPort) {
    if (!masterPort) return KERN_INVALID_ARGUMENT;
    // On failure the caller's port becomes MACH_PORT_NULL rather than keeping its old value.
    kern_return_t status = IOKitBackend::current().masterPortStatus();
    *masterPort = status == KERN_SUCCESS ? kMasterPort : MACH_PORT_NULL;
    return status;
}

// The caller may add properties to the result to narrow the match. A null result can go straight
// into IOServiceGetMatchingServices, which answers kIOReturnBadArgument.
CFMutableDictionaryRef IOServiceMatching(const char* name) {
    if (!name) return nullptr;
    return std::make_shared<Value::Dictionary>(Value::Dictionary{{kIOProviderClassKey, Value(name)}});
}

// The iterator holds the services as they stood at this call. On failure *existing is left
// untouched, so callers must check the status before using it.
kern_return_t IOServiceGetMatchingServices(mach_port_t, CFDictionaryRef matching, io_iterator_t* existing) {
    if (!matching || !existing) return kIOReturnBadArgument;
    std::vector<IOServiceRecord> all;
    kern_return_t status = IOKitBackend::current().services(all);
    if (status != KERN_SUCCESS) return status;
    std::vector<IOServiceRecord> found;
    // Records are moved out, as the full list is dropped afterwards.
    for (auto& service : all)
        if (serviceMatches(*matching, service)) found.push_back(std::move(service));
    *existing = IOObjectTable::shared().addIterator(std::move(found));
    return KERN_SUCCESS;
}

io_object_t IOIteratorNext(io_iterator_t iterator) { return IOObjectTable::shared().next(iterator); }

bool IOIteratorIsValid(io_iterator_t iterator) { return IOObjectTable::shared().isIterator(iterator); }

kern_return_t IOObjectRelease(io_object_t object) { return IOObjectTable::shared().release(object); }

std::string IOObjectGetClassName(io_object_t object) {
    auto service = IOObjectTable::shared().service(object);
    return service ? service->className : std::string();
}

std::optional<Value> IORegistryEntryGetProperty(io_registry_entry_t entry, const char* key) {
    auto service = IOObjectTable::shared().service(entry);
    if (!service || !key) return std::nullopt;
    auto it = service->properties.find(key);
    if (it == service->properties.end()) return std::nullopt;
    return it->second;
}

// The handle is cleared before anything can fail, so a failed open leaves IO_OBJECT_NULL in
// *connect.
kern_return_t IOServiceOpen(io_service_t service, task_port_t, uint32_t type, io_connect_t* connect) {
    if (!connect) return kIOReturnBadArgument;
    *connect = IO_OBJECT_NULL;
    auto record = IOObjectTable::shared().service(service);
    if (!record) return kIOReturnBadArgument;
    IOReturn status = IOKitBackend::current().open(*record, type);
    // The connection enters the table only once the backend has accepted the open, so a refusal
    // leaves no handle to close.
    if (status != kIOReturnSuccess) return status;
    *connect = IOObjectTable::shared().addConnection(*record, type);
    return kIOReturnSuccess;
}

kern_return_t IOServiceClose(io_connect_t connect) { return IOObjectTable::shared().closeConnection(connect); }

kern_return_t IOServiceRequestProbe(io_service_t service, uint32_t options) {
    auto record = IOObjectTable::shared().service(service);
    if (!record) return kIOReturnBadArgument;
    return IOKitBackend::current().requestProbe(*record, options);
}
