/*
 * Finds the software's folders from the resolved path of the loaded binary that contains
 * productLayout itself, so no setting is read.
 */
#include "platform/foundation/ProductLayout.h"

#include <dlfcn.h>

#include <filesystem>

namespace fs = std::filesystem;

ProductLayout productLayout() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&productLayout), &info) == 0 || !info.dli_fname) return {};
    std::error_code ec;
    fs::path libraries = fs::canonical(info.dli_fname, ec).parent_path();
    if (ec) return {};
    fs::path tree = libraries.parent_path();
    const fs::path installed = QUORVA_INSTALL_TREE;  // relative to the prefix
    fs::path prefix = tree;
    // Climbs one parent per component: with lib/quorva, /usr/lib/quorva gives /usr, and joining
    // the two must give the tree again.
    for (auto part = installed.begin(); part != installed.end(); ++part) prefix = prefix.parent_path();
    bool isInstalled = prefix / installed == tree;
    return {tree.string(), (isInstalled ? prefix / QUORVA_INSTALL_BINDIR : tree / "bin").string(), libraries.string()};
}
