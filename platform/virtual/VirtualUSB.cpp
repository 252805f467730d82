/*
 * Keeps the attached devices as entries in the machine state, so attaching and detaching are
 * changes to that state, and IOKit hears of them when VirtualMachine::deliver compares two states
 * and converts the entries with service.
 */
#include "platform/virtual/VirtualUSB.h"

#include "platform/virtual/VirtualMachine.h"

#include <cstdio>

namespace {

void recordDevice(VirtualMachine& machine, uint16_t vendorID, uint16_t productID, bool attached) {
    char name[16];
    // Four hex digits for each id, zero-padded: 0x5AC and 0x24F give "05AC:024F", nine characters
    // and a terminator.
    std::snprintf(name, sizeof name, "%04X:%04X", vendorID, productID);
    machine.events().record("usb", {{"device", name}, {"attached", attached}});
}

}  // namespace

uint64_t VirtualUSB::attach(uint16_t vendorID, uint16_t productID) {
    uint64_t id = 0;
    machine_.change([&](MachineState& s) {
        id = s.newRegistryID();
        s.usb.push_back({id, vendorID, productID});
    });
    recordDevice(machine_, vendorID, productID, true);
    return id;
}

bool VirtualUSB::detach(uint16_t vendorID, uint16_t productID) {
    bool found = false;
    machine_.change([&](MachineState& s) {
        for (auto it = s.usb.rbegin(); it != s.usb.rend(); ++it) {
            if (it->vendorID == vendorID && it->productID == productID) {
                // A reverse iterator's base() lies one element past the one it refers to, so the
                // next iterator's base() is the match itself. The erase invalidates the iterators,
                // hence the return.
                s.usb.erase(std::next(it).base());
                found = true;
                return;
            }
        }
    });
    if (found) recordDevice(machine_, vendorID, productID, false);
    return found;
}

std::vector<USBDeviceState> VirtualUSB::devices() const { return machine_.state().usb; }

IOServiceRecord VirtualUSB::service(const USBDeviceState& device) {
    return {device.registryID,
            kIOUSBDeviceClassName,
            {{kUSBVendorID, Value(int64_t(device.vendorID))},
             {kUSBProductID, Value(int64_t(device.productID))},
             {"sessionID", Value(int64_t(device.registryID))}}};
}
