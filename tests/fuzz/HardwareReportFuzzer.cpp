// The system report tool's output as the System tab's TRIM probe reads it: any bytes give a state
// of 0, 1 or -1 and never a crash.
#include "pane/ZNTTrimManager.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZNTTrimManager manager;
    manager.applyReport(bytesOf(data, size));
    int64_t state = manager.trimDetectedOnSystem();
    require(state == 0 || state == 1 || state == -1, "the TRIM state is 0, 1 or -1", std::to_string(state));
    return 0;
}
