#pragma once
// What the displays ask of the X server: the screen's active outputs (RandR) with their modes,
// places and rotations, a CRTC's rotation, and the pen and touch input devices (XInput2) with
// their Coordinate Transformation Matrix. XcbRandR speaks it over xcb; tests put a fake in its
// place, since no headless server rotates. Thread-safe, except the handler: it runs on the main
// thread.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// RandR's rotations, as the protocol numbers them (counter-clockwise).
inline constexpr uint16_t kRandRRotate0 = 1;
inline constexpr uint16_t kRandRRotate90 = 2;
inline constexpr uint16_t kRandRRotate180 = 4;
inline constexpr uint16_t kRandRRotate270 = 8;

// An output that shows a picture: connected, with a CRTC.
struct RandROutput {
    uint32_t output = 0;
    std::string name;  // "eDP-1", "HDMI-2", ...
    uint32_t crtc = 0;
    int32_t x = 0, y = 0;                 // the CRTC's place on the screen, top left
    uint32_t modeWidth = 0, modeHeight = 0;  // the mode, unrotated
    double refreshRate = 0;
    uint16_t rotation = kRandRRotate0;

    bool operator==(const RandROutput&) const = default;
};

// A slave pointer of XInput2 that is a pen, an eraser or a touch screen.
struct PenDevice {
    int id = 0;
    std::string name;
};

using TransformationMatrix = std::array<float, 9>;  // row by row

class RandRServer {
public:
    virtual ~RandRServer() = default;

    virtual std::vector<RandROutput> outputs() = 0;
    // Called when the server says its screen changed (its outputs, modes, places or rotations).
    virtual void setScreenChangedHandler(std::function<void()> handler) = 0;
    // RRSetCrtcConfig of the output's CRTC with its mode, place and outputs and this rotation:
    // true when the server carried it out.
    virtual bool setRotation(const RandROutput& output, uint16_t rotation) = 0;

    virtual std::vector<PenDevice> penDevices() = 0;
    virtual bool setTransformationMatrix(int device, const TransformationMatrix& matrix) = 0;
    virtual std::optional<TransformationMatrix> transformationMatrix(int device) = 0;
};
