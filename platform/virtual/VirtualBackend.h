#pragma once
// The virtual machine as the platform's backend: its facilities are the machine's (joined on first
// use, see VirtualMachine), its window server the virtual desktop's, and it records every HID post
// of the process, failed ones included, as it observes them.
#include "platform/backend/Backend.h"

class VirtualBackend final : public Backend {
public:
    VirtualBackend();

    const char* name() const override { return "virtual"; }
    IOKitBackend& iokit() override;
    DisplayBackend& displays() override;
    CarbonBackend& carbon() override;
    WorkspaceBackend& workspace() override;
    ScriptBackend& scripts() override;
    DiskBackend& disks() override;
    WindowServer& windowServer() override;
    StatusBarPresenter& statusBar() override;
    TextInputBackend& textInput() override;
    TextFocusBackend& textFocus() override;
};
