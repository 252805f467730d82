#pragma once
// The one place that chooses the backend, once per process: QUORVA_BACKEND names it; unset, `x11`
// when DISPLAY is set and that backend is built, else `virtual`. An unknown name, or a backend that
// cannot start (no display to connect to), is one line on standard error naming the value and the
// backends built, and exit status 2 — never a silent fallback.
//
// Programs call start() first thing in main; a front used before that (a tool, a test) starts the
// environment's choice on first use. Thread-safe.
#include "platform/backend/Backend.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class BackendRegistry {
public:
    // Makes the backend, or nullptr with the reason it cannot start.
    using Factory = std::function<std::unique_ptr<Backend>(std::string* error)>;

    // The names of the backends built into the platform, in their order of registration.
    static std::vector<std::string> builtNames();

    // The environment's choice, made now unless made already; exits with status 2 when it fails.
    static Backend& start();
    // The named backend, made now unless one is chosen already (then it must be that one). False,
    // with the reason, when the name is unknown, the backend cannot start or another one runs.
    static bool start(std::string_view name, std::string* error);
    // The chosen backend (start() unless started).
    static Backend& current();

    // The name the environment asks for: the variable when set and non-empty, else `x11` when a
    // display is given and `x11` is built, else `virtual`.
    static std::string requestedName(const char* backendVariable, const char* display,
                                     const std::vector<std::string>& built);

private:
    friend void registerBuiltBackends();
    static void add(std::string name, Factory factory);
};

// Registers every backend built into the platform (BuiltBackends.cpp). Called once, by the registry.
void registerBuiltBackends();
