/*
 * Writes the shared answers to standard output or standard error and returns the exit status,
 * leaving the exit itself to the caller.
 */
#include "platform/foundation/ProgramOptions.h"

#include <cstdio>
#include <string_view>

std::optional<int> answerHelpOrVersion(int argc, const char* const* argv, const ProgramHelp& help) {
    if (argc < 2) return std::nullopt;
    std::string_view option = argv[1];
    if (option == "--help") {
        std::fwrite(help.text.data(), 1, help.text.size(), stdout);
        return 0;
    }
    if (option == "--version") {
        std::printf("%.*s %s\n", int(help.name.size()), help.name.data(), productVersion());
        return 0;
    }
    return std::nullopt;
}

int usageError(const ProgramHelp& help) {
    size_t blank = help.text.find("\n\n");
    // Keeps the first of the two newlines: in "Usage: x\n\nMore" blank is 8, so 9 characters are
    // printed and the hint starts on its own line.
    std::string_view usage = blank == std::string_view::npos ? help.text : help.text.substr(0, blank + 1);
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    std::fprintf(stderr, "Try '%.*s --help' for more.\n", int(help.name.size()), help.name.data());
    return 2;
}

const char* productVersion() { return QUORVA_VERSION; }
