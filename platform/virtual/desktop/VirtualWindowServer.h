#pragma once
// The virtual machine's desktop as this process's window server: it keeps what each window last
// showed and its place in the stacking order, appends a `window` event each time a window's title,
// frame, alpha, level, visibility or key state changes, and answers the pointer and the main
// screen (the machine's main display, width and height swapped when it is rotated by 90 or 270
// degrees) from the machine; a pointer it is told to move moves the machine's. A process that shows
// a window joins the machine. Making a window key never changes the front application; activating
// the application does. Main thread only.
#include "platform/appkit/WindowServer.h"
#include "platform/virtual/desktop/DesktopPicture.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <vector>

class ImageGraphicsContext;
class VirtualMachine;

class VirtualWindowServer final : public WindowServer {
public:
    // The virtual backend's window server.
    static const std::shared_ptr<VirtualWindowServer>& shared();
    explicit VirtualWindowServer(VirtualMachine& machine) : machine_(machine) {}

    void windowDidChange(const WindowSnapshot& window, WindowChange change) override;
    void windowNeedsDisplay(long) override {}
    NSPoint mouseLocation() const override;
    NSRect mainScreenFrame() const override;
    // The machine's pointer moves there.
    void movePointer(NSPoint location) override;
    // On a shared machine, this process becomes the front application.
    void activateApplication() override;

    // The windows of this process that the desktop knows (shown or not; closed ones are gone),
    // back to front. Without pictures.
    std::vector<DesktopWindow> windows() const;
    // The desktop with this process's visible windows, each drawn by its view tree, under the menu
    // bar with this process's status items.
    std::shared_ptr<ImageGraphicsContext> drawDesktop() const;
    // A window as `window` events and the machine's status show it: number, title, frame
    // [x, y, w, h], alpha, level, visible, key.
    static nlohmann::json describe(const WindowSnapshot& window);

private:
    void record(const WindowSnapshot& window);

    VirtualMachine& machine_;
    std::map<long, DesktopWindow> windows_;  // by window number
};
