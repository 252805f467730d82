#pragma once
// The virtual machine's USB bus: devices a test or `quorva-vm usb` attaches and detaches
// (machine-wide), and the master port that IOKit notifications start from (this process).
#include "platform/iokit/IOKitBackend.h"
#include "platform/virtual/MachineState.h"

#include <atomic>
#include <vector>

class VirtualMachine;

class VirtualUSB {
public:
    explicit VirtualUSB(VirtualMachine& machine) : machine_(machine) {}

    // Returns the new device's registry identity.
    uint64_t attach(uint16_t vendorID, uint16_t productID);
    // Detaches the most recently attached device with these ids; false when there is none.
    bool detach(uint16_t vendorID, uint16_t productID);
    std::vector<USBDeviceState> devices() const;

    // The device as an IOKit service ("IOUSBDevice" with "idVendor" and "idProduct").
    static IOServiceRecord service(const USBDeviceState& device);

    // Nonzero: IOMasterPort fails with this status.
    void setMasterPortStatus(kern_return_t status) { masterPortStatus_ = status; }
    kern_return_t masterPortStatus() const { return masterPortStatus_; }

private:
    VirtualMachine& machine_;
    std::atomic<kern_return_t> masterPortStatus_{KERN_SUCCESS};
};
