#pragma once
// The System tab's view. Its controls and their behaviour come with the TRIM status probe; until
// then the tab shows its layout and its refresh does nothing.
#include "platform/appkit/NSView.h"

class SystemPrefPaneView : public NSView {
public:
    using NSView::NSView;

    static void registerClass();

    // The tab's refresh; nothing to load yet.
    void display() override {}
};
