/*
 * Keeps the list of backend factories and the one backend made from it. The list is filled once,
 * on the first lookup, and a single mutex covers both the list and the choice. Asking for the
 * current backend first reads an atomic pointer without locking; only when that is null is a name
 * worked out from the environment and the matching factory run. Once set, the pointer never
 * changes.
 */
#include "platform/backend/BackendRegistry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct Registered {
    std::string name;
    BackendRegistry::Factory factory;
};

struct Registry {
    std::mutex mutex;
    std::vector<Registered> backends;
    std::atomic<Backend*> chosen{nullptr};
};

Registry& registry() {
    static auto* shared = new Registry;  // never destroyed: fronts may be used while the process exits
    return *shared;
}

std::once_flag registration;

// Lookups come through here so that the list is filled before they read it. add() uses registry()
// instead, because it runs inside this call_once and entering the same flag again would deadlock.
Registry& registered() {
    std::call_once(registration, registerBuiltBackends);
    return registry();
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

}  // namespace

void BackendRegistry::add(std::string name, Factory factory) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.backends.push_back({std::move(name), std::move(factory)});
}

std::vector<std::string> BackendRegistry::builtNames() {
    Registry& r = registered();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& backend : r.backends) names.push_back(backend.name);
    return names;
}

std::string BackendRegistry::requestedName(const char* backendVariable, const char* display,
                                           const std::vector<std::string>& built) {
    // An empty variable counts as unset: with both backends built, "" and a display of ":0" give
    // "x11", while "" and no display give "virtual".
    if (backendVariable && *backendVariable) return backendVariable;
    bool x11Built = std::find(built.begin(), built.end(), "x11") != built.end();
    return display && *display && x11Built ? "x11" : "virtual";
}

bool BackendRegistry::start(std::string_view name, std::string* error) {
    Registry& r = registered();
    // Held while the factory runs, so two threads cannot make two backends: the later one waits,
    // then finds chosen set. A factory must therefore not ask for the current backend, which would
    // lock this mutex again.
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& backend : r.backends) names.push_back(backend.name);
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason + " (backends built: " + joined(names) + ")";
        return false;
    };
    if (Backend* chosen = r.chosen.load()) {
        if (name == chosen->name()) return true;
        return fail("the " + std::string(chosen->name()) + " backend runs already, not " + std::string(name));
    }
    for (const auto& backend : r.backends) {
        if (backend.name != name) continue;
        std::string reason;
        std::unique_ptr<Backend> made = backend.factory(&reason);
        if (!made) return fail("the " + backend.name + " backend cannot start: " + reason);
        r.chosen.store(made.release());  // lives for the rest of the process
        return true;
    }
    return fail("unknown backend \"" + std::string(name) + "\" in QUORVA_BACKEND");
}

Backend& BackendRegistry::start() {
    std::string name = requestedName(std::getenv("QUORVA_BACKEND"), std::getenv("DISPLAY"), builtNames());
    std::string error;
    if (!start(name, &error)) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        std::exit(2);
    }
    return *registry().chosen.load();
}

Backend& BackendRegistry::current() {
    // Acquire pairs with the store in start(), so a thread that sees the pointer also sees the
    // finished backend.
    if (Backend* chosen = registry().chosen.load(std::memory_order_acquire)) return *chosen;
    return start();
}
