/*
 * Gives the AppKit tests printers for geometry values, so that a failed comparison shows numbers,
 * and two recorders. One is a target that logs each action it receives, found by selector once its
 * class is registered; the other is a window server that stores what it is told and answers
 * queries from fields a test can set.
 */
#pragma once
// Shared by the AppKit tests: a target that counts the actions it gets, and a window server that
// keeps what windows told it.
#include "platform/appkit/NSControl.h"
#include "platform/appkit/WindowServer.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Clock.h"

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace that
// declares NSRect.
inline void PrintTo(const NSRect& r, std::ostream* os) {
    *os << "[" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << "]";
}
inline void PrintTo(const NSSize& s, std::ostream* os) { *os << "[" << s.width << ", " << s.height << "]"; }
inline void PrintTo(const NSPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

class ActionCounter : public NSObject {
public:
    struct Call {
        // Not owned: good for identity checks, but it may outlive the sender.
        NSObject* sender;
        double time;
        long senderState;  // a control's state when the action arrived
    };
    std::vector<Call> calls;

    void act(NSObject* sender) {
        auto* control = dynamic_cast<NSControl*>(sender);
        // The cast gives null for a null sender or one that is no control, and the state is then
        // logged as -1.
        calls.push_back({sender, Clock::shared().now(), control ? control->state() : -1});
    }
    size_t count() const { return calls.size(); }

    static void registerClass() {
        ClassBuilder<ActionCounter>("ActionCounter", "NSObject").action("act:", &ActionCounter::act);
    }
};

class RecordingWindowServer : public WindowServer {
public:
    std::vector<std::pair<WindowSnapshot, WindowChange>> changes;
    std::vector<long> needsDisplay;
    NSPoint mouse{};
    NSRect screen = NSMakeRect(0, 0, 800, 600);

    void windowDidChange(const WindowSnapshot& window, WindowChange change) override {
        // Stores a copy, since the reference need not outlive the call.
        changes.emplace_back(window, change);
    }
    void windowNeedsDisplay(long windowNumber) override { needsDisplay.push_back(windowNumber); }
    NSPoint mouseLocation() const override { return mouse; }
    NSRect mainScreenFrame() const override { return screen; }
};
