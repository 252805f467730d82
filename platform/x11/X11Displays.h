#pragma once
// The displays of an X server as the display services present them: RandR's active outputs, the
// built-in panel (eDP, LVDS, DSI) first and main, the others in the server's order; modes (in
// pixels), bounds in the global space (in points at the session's scale, origin at the main
// display's top left) and rotation in degrees clockwise.
// A framebuffer's transform request becomes the rotation of its output's CRTC; a server that
// refuses it (Xvfb does) changes nothing and the request answers kIOReturnUnsupported. When the
// server's screen changes, every display that took part hears before and after on the main
// thread, one NSApplicationDidChangeScreenParametersNotification follows (once the events read
// with the change are served), and after a rotation of the main display every pen, eraser and
// touch device gets the matrix that maps it onto that display, read back and logged in one line
// if it did not take. Thread-safe.
#include "platform/coregraphics/DisplayBackend.h"
#include "platform/x11/RandRServer.h"

#include <mutex>
#include <optional>
#include <vector>

class X11Displays final : public DisplayBackend {
public:
    // Registry identities of framebuffer services: this plus the output's id.
    static constexpr uint64_t kFramebufferRegistryBase = 0x200000000;

    // Follows the server's screen changes from now on.
    X11Displays(RandRServer& server, double scale);

    std::vector<DisplayDescription> displays() override;
    CGError displayListStatus() override { return kCGErrorSuccess; }
    void setReconfigurationHandler(Reconfigured handler) override;

    // IOServiceRequestProbe on a framebuffer of these displays (any thread).
    IOReturn requestProbe(const IOServiceRecord& framebuffer, uint32_t options);
    // The server said its screen changed (RRScreenChangeNotify); main thread.
    void screenChanged();

    // The matrix that maps a pen's whole area onto a display at `bounds` of a screen of
    // `screenWidth` x `screenHeight`, turned `degrees` clockwise.
    static TransformationMatrix penMatrix(double degrees, CGRect bounds, double screenWidth, double screenHeight);

private:
    std::vector<DisplayDescription> describe(const std::vector<RandROutput>& outputs) const;
    void penFollows(const DisplayDescription& main, const std::vector<DisplayDescription>& all);

    RandRServer& server_;
    double scale_;
    std::mutex mutex_;
    std::vector<RandROutput> outputs_;              // as last presented
    std::vector<DisplayDescription> presented_;
    Reconfigured handler_;
};
