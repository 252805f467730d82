#pragma once
// The agent's application controller. For now it holds only the brightness query that the
// keyboard's brightness-down key asks before it dims the screen.
#include "platform/foundation/NSObject.h"

class AppDelegate : public NSObject {
public:
    // The brightness (0.0 to 1.0) of the first active display that reports one, or -1.0 when none
    // does. Failures are reported on standard output (the display list) and standard error (a
    // display's brightness).
    static float currentBrightness();
};
