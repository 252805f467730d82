#pragma once
// RandRServer over the X connection: RandR 1.3 screen resources for the outputs,
// RRSetCrtcConfig for a rotation and its screen-change notifications; XInput 2 for the pen devices
// and their "Coordinate Transformation Matrix". A server without RandR has one output, the root
// window's screen, which follows the root's size and never turns. Main thread only, except
// setRotation (any thread: xcb is thread-safe).
#include "platform/x11/RandRServer.h"
#include "platform/x11/X11Connection.h"

#include <atomic>

class XcbRandR final : public RandRServer {
public:
    // The output that stands for the screen of a server without RandR.
    static constexpr uint32_t kScreenOutput = 1;

    explicit XcbRandR(X11Connection& connection);

    bool hasRandR() const { return randrEventBase_ >= 0; }

    std::vector<RandROutput> outputs() override;
    void setScreenChangedHandler(std::function<void()> handler) override { changed_ = std::move(handler); }
    bool setRotation(const RandROutput& output, uint16_t rotation) override;
    std::vector<PenDevice> penDevices() override;
    bool setTransformationMatrix(int device, const TransformationMatrix& matrix) override;
    std::optional<TransformationMatrix> transformationMatrix(int device) override;

private:
    void handle(const xcb_generic_event_t& event);

    X11Connection& x_;
    int randrEventBase_ = -1;
    bool xinput_ = false;
    std::atomic<uint16_t> rootWidth_, rootHeight_;  // without RandR
    std::function<void()> changed_;
};
