#include "pane/SystemPrefPaneView.h"

#include "platform/foundation/ClassRegistry.h"

void SystemPrefPaneView::registerClass() { ClassBuilder<SystemPrefPaneView>("SystemPrefPaneView", "NSView"); }
