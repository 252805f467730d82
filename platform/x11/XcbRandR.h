#pragma once
// RandRServer over an xcb connection: RandR 1.3 screen resources for the outputs and
// RRSetCrtcConfig for a rotation, XInput 2 for the pen devices and their "Coordinate
// Transformation Matrix". The connection stays its owner's; its event dispatch hands screen-change
// notifications (isScreenChange) to X11Displays::screenChanged. Thread-safe as xcb is.
#include "platform/x11/RandRServer.h"

#include <xcb/xcb.h>

class XcbRandR final : public RandRServer {
public:
    XcbRandR(xcb_connection_t* connection, xcb_window_t root);

    // Whether the server has RandR 1.3 or later; without it there are no outputs.
    bool available() const { return randrEventBase_ >= 0; }
    // Asks the server for screen-change notifications on the root window.
    void selectScreenChanges();
    bool isScreenChange(const xcb_generic_event_t* event) const;

    std::vector<RandROutput> outputs() override;
    bool setRotation(const RandROutput& output, uint16_t rotation) override;
    std::vector<PenDevice> penDevices() override;
    bool setTransformationMatrix(int device, const TransformationMatrix& matrix) override;
    std::optional<TransformationMatrix> transformationMatrix(int device) override;

private:
    xcb_atom_t atom(const char* name);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    int randrEventBase_ = -1;
    bool xinput_ = false;
};
