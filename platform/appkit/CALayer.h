#pragma once
// The layer behind a layer-backed view: only what the system sets on it (whether it clips its
// sublayers to its bounds). Main thread only.
#include "platform/foundation/NSObject.h"

class CALayer : public NSObject {
public:
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }

private:
    bool masksToBounds_ = false;
};
