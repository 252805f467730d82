#pragma once
// The live X11 desktop as the platform's backend: one connection to the X server of DISPLAY, its
// keymap and the keyboard layout it types with, the key injector (XTest, or a uinput virtual
// keyboard on a Wayland session: see InjectorChoice.h), text typed through spare keycodes,
// windows, displays, the front application and hot keys, and the Linux session's workspace,
// scripts, disks, status items (StatusNotifierItem), its screen saver, lock and sleep
// (SessionWatcher) and the text focus of its accessibility bus (AccessibilityFocus). Made once,
// when the program chooses `x11`; it fails to start when
// QUORVA_INJECTOR names no injector or one it cannot have, or there is no X server to connect to
// or it lacks XKB or XTest.
#include "platform/backend/Backend.h"

#include <memory>
#include <string>

class AccessibilityFocus;
class KeyInjector;
class LinuxDisks;
class LinuxIOKit;
class LinuxScripts;
class LinuxWorkspace;
class ScreenSaverFront;
class SessionWatcher;
class UinputCalls;
class X11Carbon;
class X11Connection;
class X11Displays;
class X11IOKit;
class X11Keymap;
class X11TextInput;
class X11WindowServer;
class XTestTextTyper;
class XcbRandR;

class X11Backend final : public Backend {
public:
    // nullptr with the reason when the desktop cannot be reached.
    static std::unique_ptr<X11Backend> open(std::string* error);
    // The same, with the uinput device made through those calls.
    static std::unique_ptr<X11Backend> open(std::string* error, UinputCalls& uinput);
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
    TextInputBackend& textInput() override;
    TextFocusBackend& textFocus() override;

    X11Connection& connection() { return *connection_; }
    X11Keymap& keymap() { return *keymap_; }
    KeyInjector& injector() { return *injector_; }

private:
    X11Backend() = default;

    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<X11Keymap> keymap_;
    std::unique_ptr<KeyInjector> injector_;
    std::unique_ptr<XTestTextTyper> typer_;
    std::unique_ptr<X11WindowServer> windows_;
    std::unique_ptr<XcbRandR> randr_;
    std::unique_ptr<X11Displays> displays_;
    std::unique_ptr<X11IOKit> desktopIOKit_;
    std::unique_ptr<LinuxIOKit> iokit_;
    std::unique_ptr<X11Carbon> carbon_;
    std::unique_ptr<LinuxWorkspace> workspace_;
    std::unique_ptr<LinuxScripts> scripts_;
    std::unique_ptr<LinuxDisks> disks_;
    std::unique_ptr<ScreenSaverFront> front_;
    std::unique_ptr<StatusBarPresenter> statusBar_;
    std::unique_ptr<SessionWatcher> session_;
    std::unique_ptr<X11TextInput> textInput_;
    std::unique_ptr<AccessibilityFocus> textFocus_;
};
