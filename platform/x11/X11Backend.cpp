/*
 * Builds the backend's parts in the order they depend on each other: connection, keymap, injector,
 * then the services that hold references to them. Any of the first three failing returns nullptr,
 * and what was already made is destroyed with the backend. Members are destroyed in reverse order
 * of declaration, so a part must stay declared after those it refers to. The accessors lend out
 * the parts; the backend keeps owning them.
 */
#include "platform/x11/X11Backend.h"

#include "platform/linux/AccessibilityFocus.h"
#include "platform/linux/LinuxDisks.h"
#include "platform/linux/LinuxIOKit.h"
#include "platform/linux/LinuxScripts.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/ScreenSaverFront.h"
#include "platform/linux/SessionWatcher.h"
#include "platform/linux/StatusNotifierPresenter.h"
#include "platform/linux/UinputInjector.h"
#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"
#include "platform/x11/InjectorChoice.h"
#include "platform/x11/X11Carbon.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11IOKit.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/X11TextInput.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/XTestInjector.h"
#include "platform/x11/XTestTextTyper.h"
#include "platform/x11/XcbRandR.h"
#include "platform/x11/XcbXkb.h"

#include <xcb/randr.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>

std::unique_ptr<X11Backend> X11Backend::open(std::string* error) { return open(error, UinputCalls::kernel()); }

std::unique_ptr<X11Backend> X11Backend::open(std::string* error, UinputCalls& uinput) {
    // Settled before connecting, so a bad QUORVA_INJECTOR is reported without contacting the X
    // server.
    InjectorChoice injector = chooseInjector(std::getenv("QUORVA_INJECTOR"), std::getenv("WAYLAND_DISPLAY"), uinput);
    if (!injector.error.empty()) {
        if (error) *error = injector.error;
        return nullptr;
    }
    std::unique_ptr<X11Backend> backend(new X11Backend);
    backend->connection_ = X11Connection::open(nullptr, error);
    if (!backend->connection_) return nullptr;
    X11Connection& x = *backend->connection_;
    // What the parts below first ask of the server goes out at once, so that the replies come in
    // while the keymap is read instead of one round trip each later.
    for (xcb_extension_t* extension : {&xcb_xkb_id, &xcb_test_id, &xcb_randr_id, &xcb_input_id})
        xcb_prefetch_extension_data(x.xcb(), extension);
    // Only sends the requests; each reply is collected when its atom is first used.
    X11WindowServer::askForAtoms(x);
    X11TextInput::askForAtoms(x);
    backend->keymap_ = X11Keymap::open(x, error);
    if (!backend->keymap_) return nullptr;
    // A uinput device already opened is taken over here; XTest is opened only without one, and
    // needs the keymap.
    if (injector.uinput) backend->injector_ = std::move(injector.uinput);
    else backend->injector_ = XTestInjector::open(x, *backend->keymap_, error);
    if (!backend->injector_) return nullptr;
    // Told only once an injector is there, so a start that fails up to here gives an error and no
    // notice.
    if (!injector.notice.empty()) {
        std::fprintf(stderr, "%s\n", injector.notice.c_str());
        platform::systemLog(ASL_LEVEL_WARNING, injector.notice);
    }
    backend->windows_ = std::make_unique<X11WindowServer>(x);
    backend->randr_ = std::make_unique<XcbRandR>(x);
    // The scale is read from the window server now, so windows_ has to be made first.
    backend->displays_ = std::make_unique<X11Displays>(*backend->randr_, backend->windows_->scale());
    backend->typer_ = std::make_unique<XTestTextTyper>(x, *backend->keymap_);
    backend->desktopIOKit_ = std::make_unique<X11IOKit>(*backend->injector_, *backend->typer_, *backend->displays_);
    backend->iokit_ = std::make_unique<LinuxIOKit>(*backend->desktopIOKit_);
    backend->carbon_ = std::make_unique<X11Carbon>(x, *backend->keymap_);
    backend->front_ = std::make_unique<ScreenSaverFront>(*backend->carbon_);
    backend->workspace_ = std::make_unique<LinuxWorkspace>();
    backend->scripts_ = std::make_unique<LinuxScripts>();
    backend->disks_ = std::make_unique<LinuxDisks>();
    backend->statusBar_ = std::make_unique<StatusNotifierPresenter>();
    // Keys held down are let go at once, before a locker grabs the keyboard.
    backend->session_ = std::make_unique<SessionWatcher>(*backend->front_, [&x, &injector = *backend->injector_] {
        // xcb only queues requests, so releases sent over this connection would otherwise wait for
        // the next flush of the run loop.
        injector.releaseAll();
        x.flush();
    });
    backend->textInput_ = std::make_unique<X11TextInput>(x, *backend->keymap_);
    backend->textFocus_ = std::make_unique<AccessibilityFocus>(
        [&windows = *backend->windows_](int32_t x, int32_t y, int32_t width, int32_t height) {
            return windows.screenRect(x, y, width, height);
        });
    // Sends what the constructors queued instead of leaving it to the run loop's first pass.
    x.flush();
    return backend;
}

// Defined here because the header only declares the parts' types, and a unique_ptr needs the
// complete type to delete its object.
X11Backend::~X11Backend() = default;

IOKitBackend& X11Backend::iokit() { return *iokit_; }
DisplayBackend& X11Backend::displays() { return *displays_; }
// Hands out the wrapper around carbon_, not carbon_ itself, so that callers go through
// ScreenSaverFront.
CarbonBackend& X11Backend::carbon() { return *front_; }
WorkspaceBackend& X11Backend::workspace() { return *workspace_; }
ScriptBackend& X11Backend::scripts() { return *scripts_; }
DiskBackend& X11Backend::disks() { return *disks_; }
WindowServer& X11Backend::windowServer() { return *windows_; }
StatusBarPresenter& X11Backend::statusBar() { return *statusBar_; }
TextInputBackend& X11Backend::textInput() { return *textInput_; }
TextFocusBackend& X11Backend::textFocus() { return *textFocus_; }
