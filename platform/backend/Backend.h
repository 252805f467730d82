#pragma once
// One desktop the platform's fronts forward to: the virtual machine, or a live desktop. A backend
// hands out one implementation of each facility interface and lives for the rest of the process.
// The program's start chooses exactly one (BackendRegistry); fronts reach it through their
// BackendSlot and never name a backend.
class CarbonBackend;
class DiskBackend;
class DisplayBackend;
class IOKitBackend;
class ScriptBackend;
class StatusBarPresenter;
class TextInputBackend;
class TextFocusBackend;
class WindowServer;
class WorkspaceBackend;

class Backend {
public:
    virtual ~Backend() = default;

    virtual const char* name() const = 0;

    virtual IOKitBackend& iokit() = 0;
    virtual DisplayBackend& displays() = 0;
    virtual CarbonBackend& carbon() = 0;
    virtual WorkspaceBackend& workspace() = 0;
    virtual ScriptBackend& scripts() = 0;
    virtual DiskBackend& disks() = 0;
    virtual WindowServer& windowServer() = 0;
    virtual StatusBarPresenter& statusBar() = 0;
    virtual TextInputBackend& textInput() = 0;
    virtual TextFocusBackend& textFocus() = 0;
};
