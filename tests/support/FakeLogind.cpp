/*
 * Answers two login1 lookups from inside the test process. The constructor puts the method table
 * on the manager path and then takes the bus name; sd-bus hands incoming calls to the lookup
 * handlers, which log the question before deciding on the reply. The emit methods send signals
 * through the same peer, whatever has been asked so far.
 */
#include "tests/support/FakeLogind.h"

namespace {

constexpr const char* kName = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetSessionByPID", "u", "o", busCallback<&FakeLogind::getSessionByPID>, 0),
    SD_BUS_METHOD("GetSession", "s", "o", busCallback<&FakeLogind::getSession>, 0),
    SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
    SD_BUS_VTABLE_END};

}  // namespace

FakeLogind::FakeLogind(Options options) : options_(std::move(options)) {
    // The methods are in place before the name is taken, so a client that finds the name owned can
    // call them at once.
    sd_bus_add_object_vtable(peer_.get(), &vtable_, kManagerPath, kManager, kVtable, this);
    peer_.own(kName);
}

// Runs while peer_ still exists, because members are destroyed after the destructor's body.
FakeLogind::~FakeLogind() { sd_bus_slot_unref(vtable_); }

int FakeLogind::getSessionByPID(sd_bus_message* call) {
    uint32_t pid = 0;
    int r = sd_bus_message_read(call, "u", &pid);
    if (r < 0) return r;
    questions_.push_back("GetSessionByPID " + std::to_string(pid));
    // The question is already logged, so refused pids show in questions() too: with {100} in the
    // session, 101 is logged and then gets the error.
    if (!options_.pidsInSession.count(pid_t(pid)))
        return sd_bus_reply_method_errorf(call, "org.freedesktop.login1.NoSessionForPID",
                                          "PID %u does not belong to any known session", pid);
    return sd_bus_reply_method_return(call, "o", kSessionPath);
}

int FakeLogind::getSession(sd_bus_message* call) {
    const char* id = nullptr;
    int r = sd_bus_message_read(call, "s", &id);
    if (r < 0) return r;
    questions_.push_back(std::string("GetSession ") + id);
    std::string asked = id;
    // "c1" is answered whatever the options say; "auto" needs displaySession as well.
    if (asked == kSessionId || (asked == "auto" && options_.displaySession))
        return sd_bus_reply_method_return(call, "o", kSessionPath);
    return sd_bus_reply_method_errorf(call, "org.freedesktop.login1.NoSuchSession", "No session '%s' known", id);
}

void FakeLogind::emitLock() { peer_.emit(kSessionPath, kSession, "Lock"); }

void FakeLogind::emitUnlock() { peer_.emit(kSessionPath, kSession, "Unlock"); }

void FakeLogind::emitPrepareForSleep(bool start) {
    peer_.emit(kManagerPath, kManager, "PrepareForSleep",
               [start](sd_bus_message* m) { sd_bus_message_append(m, "b", int(start)); });
}
