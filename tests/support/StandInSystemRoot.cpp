#include "tests/support/StandInSystemRoot.h"

#include <filesystem>

std::string makeStandInSystemRoot(const std::string& path) {
    namespace fs = std::filesystem;
    fs::create_directories(path + "/usr/libexec");
    fs::create_directories(path + "/Library/Preferences");
    fs::create_symlink(QUORVA_BUILD_DIR "/system-root/usr/libexec/authopen", path + "/usr/libexec/authopen");
    return path;
}

std::string hiddenAtStartMarkerUnder(const std::string& root) {
    return root + "/Library/Preferences/com.quorva.clavoraHiddenAtStart";
}
