#pragma once
// The keyboard panel: borderless but resizable at its edges, dragged by its background, clear and
// not opaque so only the keys show, and able to become the key window without a title bar.
// Loaded from the main interface description; main thread only.
#include "platform/appkit/NSPanel.h"

class ZNTGhostPanel : public NSPanel {
public:
    using NSPanel::NSPanel;

    static void registerClass();

    // The standard layout's aspect ratio and minimum size; the keyboard controller changes them with
    // the layout.
    void awakeFromNib() override;
    bool canBecomeKeyWindow() const override { return true; }
};
