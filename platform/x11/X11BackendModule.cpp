// The entry point of the live backend's module, looked up by name when a program chooses `x11`
// (platform/backend/BuiltBackends.cpp): a plain C symbol, so that finding it needs no mangled name.
#include "platform/x11/X11Backend.h"

extern "C" __attribute__((visibility("default"))) Backend* quorvaOpenX11Backend(std::string* error) {
    return X11Backend::open(error).release();
}
