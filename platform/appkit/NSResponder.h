#pragma once
// The base of everything that takes pointer input: views, windows, the application. A responder
// hands what it does not handle to its next responder. Main thread only.
#include "platform/foundation/NSObject.h"

class NSEvent;

class NSResponder : public NSObject {
public:
    NSResponder();

    NSResponder* nextResponder() const { return nextResponder_; }
    void setNextResponder(NSResponder* responder) { nextResponder_ = responder; }

    // Pointer input; the default passes the event on to the next responder.
    virtual void mouseDown(NSEvent* event);
    virtual void mouseDragged(NSEvent* event);
    virtual void mouseUp(NSEvent* event);

    virtual bool acceptsFirstResponder() const { return false; }

    static void registerClass();

private:
    NSResponder* nextResponder_ = nullptr;  // not owned
};
