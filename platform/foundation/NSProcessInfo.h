#pragma once
// The running process: its arguments, name and id. The arguments come from main's argv when
// NSApplicationMain or setArguments was given them, else from /proc/self/cmdline. Thread-safe.
#include <string>
#include <vector>

class NSProcessInfo {
public:
    static NSProcessInfo* processInfo();
    // Records main's argument vector (the program name included).
    static void setArguments(int argc, const char* const* argv);

    std::vector<std::string> arguments() const;
    // The executable's file name ("Clavora" for Clavora.app/Contents/MacOS/Clavora).
    std::string processName() const;
    int processIdentifier() const;
    // The absolute path of the running executable (links resolved).
    std::string executablePath() const;

private:
    NSProcessInfo() = default;
};
