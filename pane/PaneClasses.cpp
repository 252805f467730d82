/*
 * Runs the registerClass calls of the pane's classes behind one entry point.
 */
#include "pane/PaneClasses.h"

#include "pane/AboutPrefPaneView.h"
#include "pane/DisplayPrefPaneView.h"
#include "pane/KeyboardPrefPaneView.h"
#include "pane/QuorvaPrefPane.h"
#include "pane/SystemPrefPaneView.h"

void registerPaneClasses() {
    QuorvaPrefPane::registerClass();
    KeyboardPrefPaneView::registerClass();
    DisplayPrefPaneView::registerClass();
    SystemPrefPaneView::registerClass();
    AboutPrefPaneView::registerClass();
}

// C linkage keeps the symbol name unmangled for lookup by name, and default visibility exports it
// even from a build that hides symbols.
extern "C" __attribute__((visibility("default"))) void NSBundleRegisterClasses() { registerPaneClasses(); }
