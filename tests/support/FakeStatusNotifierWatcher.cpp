/*
 * Plays the tray's watcher: items register through a method call, and hosts can read the collected
 * list back as a property. registrations_ is the shared state: registerItem appends to it,
 * appendProperty turns it into a string array, and waitForRegistrations runs the main loop until
 * it is long enough.
 */
#include "tests/support/FakeStatusNotifierWatcher.h"

#include <cstring>

namespace {

// Used both as the bus name and as the interface name.
constexpr const char* kName = "org.kde.StatusNotifierWatcher";

// Hosts are accepted but not stored; IsStatusNotifierHostRegistered is true with or without this
// call.
int onRegisterHost(sd_bus_message* call, void*, sd_bus_error*) { return sd_bus_reply_method_return(call, ""); }

// One getter serves the three properties. Their table offset is 0, so sd-bus passes the object
// given at registration unchanged.
int propertyOf(sd_bus*, const char*, const char*, const char* name, sd_bus_message* reply, void* watcher,
               sd_bus_error*) {
    return static_cast<FakeStatusNotifierWatcher*>(watcher)->appendProperty(name, reply);
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", busCallback<&FakeStatusNotifierWatcher::registerItem>, 0),
    SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "", onRegisterHost, 0),
    SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as", propertyOf, 0, 0),
    SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", propertyOf, 0, 0),
    SD_BUS_PROPERTY("ProtocolVersion", "i", propertyOf, 0, 0),
    SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierItemUnregistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierHostRegistered", "", 0),
    SD_BUS_VTABLE_END};

}  // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher() {
    sd_bus_add_object_vtable(peer_.get(), &vtable_, "/StatusNotifierWatcher", kName, kVtable, this);
    peer_.own(kName);
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() { sd_bus_slot_unref(vtable_); }

bool FakeStatusNotifierWatcher::waitForRegistrations(size_t count) {
    // The count is a total since construction, so registrations that came before the call are
    // included.
    return RunLoop::main().runUntil([&] { return registrations_.size() >= count; }, 10);
}

int FakeStatusNotifierWatcher::registerItem(sd_bus_message* call) {
    const char* service = nullptr;
    int r = sd_bus_message_read(call, "s", &service);
    if (r < 0) return r;
    const char* sender = sd_bus_message_get_sender(call);
    // The strings belong to the message, so they are copied. A service that registers twice gets
    // two entries.
    registrations_.push_back({service, sender ? sender : ""});
    sd_bus_emit_signal(peer_.get(), "/StatusNotifierWatcher", kName, "StatusNotifierItemRegistered", "s", service);
    return sd_bus_reply_method_return(call, "");
}

int FakeStatusNotifierWatcher::appendProperty(const char* name, sd_bus_message* reply) {
    if (std::strcmp(name, "IsStatusNotifierHostRegistered") == 0) return sd_bus_message_append(reply, "b", 1);
    if (std::strcmp(name, "ProtocolVersion") == 0) return sd_bus_message_append(reply, "i", 0);
    // Reached for RegisteredStatusNotifierItems, the one other property in the table. After a
    // failed append r stays negative, which skips the remaining items and becomes the result; no
    // registrations give an empty array.
    int r = sd_bus_message_open_container(reply, 'a', "s");
    for (const auto& registration : registrations_)
        if (r >= 0) r = sd_bus_message_append(reply, "s", registration.service.c_str());
    return r >= 0 ? sd_bus_message_close_container(reply) : r;
}
