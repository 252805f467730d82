#pragma once
// A window for auxiliary content: a floating panel and one that makes the application active
// only when it needs to (non-activating panels never do). Main thread only.
#include "platform/appkit/NSWindow.h"

class NSPanel : public NSWindow {
public:
    using NSWindow::NSWindow;

    static void registerClass();

    bool isFloatingPanel() const { return floating_; }
    void setFloatingPanel(bool floating);
    bool becomesKeyOnlyIfNeeded() const { return becomesKeyOnlyIfNeeded_; }
    void setBecomesKeyOnlyIfNeeded(bool flag) { becomesKeyOnlyIfNeeded_ = flag; }
    bool worksWhenModal() const { return worksWhenModal_; }
    void setWorksWhenModal(bool flag) { worksWhenModal_ = flag; }

private:
    bool floating_ = false;
    bool becomesKeyOnlyIfNeeded_ = false;
    bool worksWhenModal_ = false;
};
