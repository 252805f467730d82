/*
 * Composes the diagnostic line of a failed assertion, flushes it to standard error before the
 * system log is tried, since abort need not flush streams, and then aborts.
 */
#include "platform/foundation/Assert.h"

#include "platform/system/SystemLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

void assertionFailed(const char* condition, const char* function, const char* file, int line) {
    // "a/main.cpp" gives "main.cpp"; a null file gives "?".
    const char* slash = file ? std::strrchr(file, '/') : nullptr;
    std::string text = std::string("Assertion failed: (") + (condition ? condition : "") + "), function " +
                       (function ? function : "?") + ", file " + (slash ? slash + 1 : file ? file : "?") +
                       ", line " + std::to_string(line) + ".";
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    systemLog(3, text);
    std::abort();
}

}  // namespace platform
