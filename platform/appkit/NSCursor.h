#pragma once
// Pointer shapes; set() makes one the current cursor of the process. Main thread only.
#include "platform/foundation/NSObject.h"

#include <memory>
#include <string>

class NSCursor : public NSObject {
public:
    static std::shared_ptr<NSCursor> arrowCursor();
    // The cursor set last, or nullptr before any was set.
    static std::shared_ptr<NSCursor> currentCursor();

    void set();
    const std::string& name() const { return name_; }

    explicit NSCursor(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};
