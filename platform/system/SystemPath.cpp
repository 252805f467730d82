#include "platform/system/SystemPath.h"

#include <cstdlib>

std::string systemPath(std::string_view absolutePath) {
    const char* root = std::getenv("QUORVA_SYSTEM_ROOT");
    if (!root || !*root || absolutePath.empty() || absolutePath.front() != '/') return std::string(absolutePath);
    std::string mapped = root;
    while (mapped.size() > 1 && mapped.back() == '/') mapped.pop_back();
    if (mapped == "/") return std::string(absolutePath);
    return mapped + std::string(absolutePath);
}
