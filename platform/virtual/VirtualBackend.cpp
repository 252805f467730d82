/*
 * Answers each facility request with a shared object: most accessors return the one backends
 * object of the shared VirtualMachine, while the window server and status bar come from singletons
 * of their own. The class keeps no state itself.
 */
#include "platform/virtual/VirtualBackend.h"

#include "platform/virtual/MachineBackends.h"
#include "platform/virtual/VirtualMachine.h"
#include "platform/virtual/desktop/VirtualStatusBar.h"
#include "platform/virtual/desktop/VirtualWindowServer.h"

namespace {

void recordPost(const PostedHIDEvent& event) { VirtualMachine::shared().hid().record(event); }

}  // namespace

// The observer is installed by a static call, so it belongs to the process and not to this object.
// recordPost looks the machine up at each post, so constructing the backend does not join it.
VirtualBackend::VirtualBackend() { IOKitBackend::setPostObserver(recordPost); }

IOKitBackend& VirtualBackend::iokit() { return VirtualMachine::shared().backends(); }

DisplayBackend& VirtualBackend::displays() { return VirtualMachine::shared().backends(); }

CarbonBackend& VirtualBackend::carbon() { return VirtualMachine::shared().backends(); }

WorkspaceBackend& VirtualBackend::workspace() { return VirtualMachine::shared().backends(); }

ScriptBackend& VirtualBackend::scripts() { return VirtualMachine::shared().backends(); }

DiskBackend& VirtualBackend::disks() { return VirtualMachine::shared().backends(); }

WindowServer& VirtualBackend::windowServer() { return *VirtualWindowServer::shared(); }

StatusBarPresenter& VirtualBackend::statusBar() { return VirtualStatusBar::shared(); }

TextInputBackend& VirtualBackend::textInput() { return VirtualMachine::shared().backends(); }
TextFocusBackend& VirtualBackend::textFocus() { return VirtualMachine::shared().backends(); }
