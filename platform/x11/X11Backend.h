#pragma once
// The live X11 desktop as the platform's backend: one connection to the X server of DISPLAY, its
// keymap, the XTest injector, windows, displays, the front application and hot keys, and the Linux
// session's workspace, scripts and disks. Made once, when the program chooses `x11`; it fails to
// start when there is no X server to connect to or it lacks XKB or XTest.
#include "platform/backend/Backend.h"

#include <memory>
#include <string>

class LinuxDisks;
class LinuxScripts;
class LinuxWorkspace;
class X11Carbon;
class X11Connection;
class X11Displays;
class X11IOKit;
class X11Keymap;
class X11WindowServer;
class XTestInjector;

class X11Backend final : public Backend {
public:
    // nullptr with the reason when the desktop cannot be reached.
    static std::unique_ptr<X11Backend> open(std::string* error);
    ~X11Backend() override;

    const char* name() const override { return "x11"; }
    IOKitBackend& iokit() override;
    DisplayBackend& displays() override;
    CarbonBackend& carbon() override;
    WorkspaceBackend& workspace() override;
    ScriptBackend& scripts() override;
    DiskBackend& disks() override;
    WindowServer& windowServer() override;
    StatusBarPresenter& statusBar() override;

    X11Connection& connection() { return *connection_; }
    X11Keymap& keymap() { return *keymap_; }
    XTestInjector& injector() { return *injector_; }

private:
    X11Backend() = default;

    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<X11Keymap> keymap_;
    std::unique_ptr<XTestInjector> injector_;
    std::unique_ptr<X11WindowServer> windows_;
    std::unique_ptr<X11Displays> displays_;
    std::unique_ptr<X11IOKit> iokit_;
    std::unique_ptr<X11Carbon> carbon_;
    std::unique_ptr<LinuxWorkspace> workspace_;
    std::unique_ptr<LinuxScripts> scripts_;
    std::unique_ptr<LinuxDisks> disks_;
    std::unique_ptr<StatusBarPresenter> statusBar_;
};
