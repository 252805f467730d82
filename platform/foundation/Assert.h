#pragma once
// Assertions that guard resources of the operating system (not input). A failed one stops the
// process with abort() after one diagnostic line, written to standard error and to the system
// log at level 3 (Error):
//
//     Assertion failed: (kq >= 0), function InstallHandleSIGTERMFromRunLoop, file main.cpp, line 42.
//
// The condition appears as written in the source; the file is named without its directories.
// Named apart from <cassert>'s assert, and never compiled out.
#define QV_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::platform::assertionFailed(#condition, __func__, __FILE__, __LINE__))

namespace platform {

[[noreturn]] void assertionFailed(const char* condition, const char* function, const char* file, int line);

}  // namespace platform
