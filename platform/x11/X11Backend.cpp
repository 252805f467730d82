#include "platform/x11/X11Backend.h"

#include "platform/appkit/StatusBarPresenter.h"
#include "platform/linux/LinuxDisks.h"
#include "platform/linux/LinuxScripts.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"
#include "platform/x11/X11Carbon.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11IOKit.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/XTestInjector.h"

#include <cstdio>

namespace {

// A desktop without a status area: status items are kept by the status bar, and not shown.
class NoStatusArea final : public StatusBarPresenter {
public:
    void statusItemChanged(const StatusItemSnapshot&) override {
        if (told_) return;
        told_ = true;
        std::fprintf(stderr, "x11: this desktop shows no status items; the status menu is not shown\n");
        platform::systemLog(ASL_LEVEL_INFO, "x11: this desktop shows no status items; the status menu is not shown");
    }
    void statusItemRemoved(uint32_t) override {}
    void showMenu(uint32_t) override {}

private:
    bool told_ = false;
};

}  // namespace

std::unique_ptr<X11Backend> X11Backend::open(std::string* error) {
    std::unique_ptr<X11Backend> backend(new X11Backend);
    backend->connection_ = X11Connection::open(nullptr, error);
    if (!backend->connection_) return nullptr;
    X11Connection& x = *backend->connection_;
    backend->keymap_ = X11Keymap::open(x, error);
    if (!backend->keymap_) return nullptr;
    backend->injector_ = XTestInjector::open(x, *backend->keymap_, error);
    if (!backend->injector_) return nullptr;
    backend->windows_ = std::make_unique<X11WindowServer>(x);
    backend->displays_ = std::make_unique<X11Displays>(x, *backend->windows_);
    backend->iokit_ = std::make_unique<X11IOKit>(*backend->injector_, *backend->displays_);
    backend->carbon_ = std::make_unique<X11Carbon>(x, *backend->keymap_);
    backend->workspace_ = std::make_unique<LinuxWorkspace>();
    backend->scripts_ = std::make_unique<LinuxScripts>();
    backend->disks_ = std::make_unique<LinuxDisks>();
    backend->statusBar_ = std::make_unique<NoStatusArea>();
    x.flush();
    return backend;
}

X11Backend::~X11Backend() = default;

IOKitBackend& X11Backend::iokit() { return *iokit_; }
DisplayBackend& X11Backend::displays() { return *displays_; }
CarbonBackend& X11Backend::carbon() { return *carbon_; }
WorkspaceBackend& X11Backend::workspace() { return *workspace_; }
ScriptBackend& X11Backend::scripts() { return *scripts_; }
DiskBackend& X11Backend::disks() { return *disks_; }
WindowServer& X11Backend::windowServer() { return *windows_; }
StatusBarPresenter& X11Backend::statusBar() { return *statusBar_; }
