#pragma once
// The keyboard panel's content view: paints the dark background pattern inside a rounded outline,
// leaving the corners outside it unpainted so the clear panel shows through. Main thread only.
#include "platform/appkit/NSView.h"

class ZNTGhostContentView : public NSView {
public:
    using NSView::NSView;

    static void registerClass();

    void drawRect(NSRect dirtyRect) override;
};
