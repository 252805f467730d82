#include "tests/support/BusPeer.h"

#include <stdexcept>

namespace {

// Runs an asynchronous call (its reply is stored in `answer`) to its end on the main run loop.
BusMessage await(sd_bus_slot*& slot, BusMessage& answer) {
    RunLoop::main().runUntil([&] { return answer != nullptr; }, 10);
    slot = sd_bus_slot_unref(slot);
    return std::move(answer);
}

int store(sd_bus_message* m, void* answer, sd_bus_error*) {
    static_cast<BusMessage*>(answer)->reset(sd_bus_message_ref(m));
    return 0;
}

}  // namespace

BusPeer::BusPeer(MainLoopBus::Kind kind) {
    std::string error;
    bus_ = MainLoopBus::open(kind, &error);
    if (!bus_) throw std::runtime_error("no bus for the test's peer: " + error);
}

BusPeer::~BusPeer() {
    for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
}

std::string BusPeer::uniqueName() const {
    const char* name = nullptr;
    sd_bus_get_unique_name(get(), &name);
    return name ? name : "";
}

void BusPeer::own(const std::string& name) {
    BusMessage answer;
    sd_bus_slot* slot = nullptr;
    if (sd_bus_request_name_async(get(), &slot, name.c_str(), 0, store, &answer) < 0 || !bus_->flush())
        throw std::runtime_error("cannot ask for " + name);
    BusMessage reply = await(slot, answer);
    if (!reply || sd_bus_message_is_method_error(reply.get(), nullptr)) throw std::runtime_error("refused " + name);
}

BusMessage BusPeer::call(const std::string& destination, const std::string& path, const std::string& interface,
                         const std::string& member, const Arguments& arguments) {
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_method_call(get(), &m, destination.c_str(), path.c_str(), interface.c_str(),
                                       member.c_str()) < 0)
        return nullptr;
    BusMessage message(m);
    if (arguments) arguments(m);
    BusMessage answer;
    sd_bus_slot* slot = nullptr;
    if (sd_bus_call_async(get(), &slot, m, store, &answer, 0) < 0 || !bus_->flush()) return nullptr;
    return await(slot, answer);
}

int BusPeer::keep(sd_bus_message* m, void* peer, sd_bus_error*) {
    static_cast<BusPeer*>(peer)->heard_.emplace_back(sd_bus_message_ref(m));
    return 0;
}

void BusPeer::listen(const std::string& interface, const std::string& member) {
    sd_bus_slot* slot = nullptr;
    std::string rule = "type='signal',interface='" + interface + "',member='" + member + "'";
    sd_bus_add_match_async(get(), &slot, rule.c_str(), keep, nullptr, this);
    slots_.push_back(slot);
    // The bus answers the ping only after the match request sent before it: the match holds then.
    call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer", "Ping");
}

bool BusPeer::waitForSignals(size_t count) {
    return RunLoop::main().runUntil([&] { return heard_.size() >= count; }, 10);
}

void BusPeer::emit(const std::string& path, const std::string& interface, const std::string& member,
                   const Arguments& arguments) {
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_signal(get(), &m, path.c_str(), interface.c_str(), member.c_str()) < 0) return;
    BusMessage message(m);
    if (arguments) arguments(m);
    sd_bus_send(get(), m, nullptr);
    bus_->flush();
}
