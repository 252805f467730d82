#include "platform/appkit/graphics/TextEngine.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The library of pango's cairo rendering, which brings pango and GLib's object system with it.
constexpr const char* kLibrary = "libpangocairo-1.0.so.0";

[[noreturn]] void cannotLoad(const char* what) {
    std::fprintf(stderr, "cannot load the text engine (%s)\n", what);
    std::abort();
}

TextEngine load() {
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) cannotLoad(dlerror());
    TextEngine engine{};
#define QUORVA_TEXT_ENGINE_RESOLVE(name)                                                  \
    engine.name = reinterpret_cast<decltype(engine.name)>(dlsym(library, #name));          \
    if (!engine.name) cannotLoad(#name);
    QUORVA_TEXT_ENGINE_FUNCTIONS(QUORVA_TEXT_ENGINE_RESOLVE)
#undef QUORVA_TEXT_ENGINE_RESOLVE
    return engine;  // the library stays loaded for the life of the process
}

}  // namespace

const TextEngine& textEngine() {
    static const TextEngine engine = load();
    return engine;
}
