#pragma once
// The keyboard as the agent ships it (the built bundle's description, both layouts loaded, the
// standard one shown) in a shown panel whose content view paints the background, on the virtual
// desktop with a window server that counts the redraws windows ask for. Made once per benchmark
// program and kept for the process.
#include "agent/keyboard/QV_KeyboardButton.h"
#include "agent/keyboard/QV_KeyboardViewController.h"
#include "platform/appkit/NSPanel.h"
#include "platform/appkit/WindowServer.h"
#include "platform/appkit/graphics/NSGraphicsContext.h"

#include <memory>
#include <string>

class CountingWindowServer final : public WindowServer {
public:
    void windowDidChange(const WindowSnapshot& window, WindowChange change) override;
    void windowNeedsDisplay(long) override { ++redrawRequests; }
    NSPoint mouseLocation() const override;
    NSRect mainScreenFrame() const override;

    long redrawRequests = 0;
};

struct ShownKeyboard {
    static ShownKeyboard& shared();

    std::shared_ptr<CountingWindowServer> server = std::make_shared<CountingWindowServer>();
    std::shared_ptr<QV_KeyboardViewController> controller = std::make_shared<QV_KeyboardViewController>();
    std::shared_ptr<NSPanel> panel;
    std::string error;  // empty when the keyboard is shown

    NSView& content() const { return *panel->contentView(); }
    // Draws what was marked so far, then the whole content into the context.
    void redraw(NSGraphicsContext& context) const;
    // The standard layout's key with the tag, or nullptr.
    QV_KeyboardButton* key(long tag) const;

private:
    ShownKeyboard();
};
