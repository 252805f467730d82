#pragma once
// The two questions the System tab asks about the machine: is the built-in SSD there (from the
// disk-arbitration description of "disk0"), and what the hardware report says about TRIM (a probe
// whose answer arrives later through ZNTTrimManager). Main thread.
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

#include <vector>
#include <string>

class ZNTTrimEnablerUtils : public NSObject {
public:
    static constexpr const char* kSystemProfilerPath = "/usr/sbin/system_profiler";
    static std::vector<std::string> probeArguments() { return {"-detailLevel", "mini", "-xml"}; }

    static bool quorvaSSDDetected();
    // Terminates a running probe, starts a new one and returns at once.
    static void querySystemForTrimStatus();

    // The recognition rule: a whole, internal, fixed disk whose model or media name says "SSD",
    // or whose medium is reported as solid state.
    static bool isBuiltInSSD(const Value::Dictionary& description);
};
