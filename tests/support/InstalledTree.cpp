/*
 * Runs the build's install step as a child program and lists the files a folder tree holds.
 */
#include "tests/support/InstalledTree.h"

#include "tests/support/TempDir.h"

#include <filesystem>

ProgramResult installBuild(const std::string& prefix, const std::string& destdir, const std::string& component) {
    // Must be set before the program starts, since the child takes its environment at that moment.
    ScopedEnv env{"DESTDIR", destdir};
    return runProgram({QUORVA_CMAKE_COMMAND, "--install", QUORVA_BUILD_DIR, "--prefix", prefix, "--component", component});
}

std::set<std::string> filesUnder(const std::string& root) {
    namespace fs = std::filesystem;
    std::set<std::string> files;
    std::error_code ec;
    // A root that cannot be opened gives an empty set. Links need their own test because
    // is_directory() follows them.
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it)
        if (!it->is_directory() || it->is_symlink()) files.insert(fs::relative(it->path(), root).string());
    return files;
}
