#pragma once
// What every program of ours answers alike, with the option as its first argument:
//   --help      the help text on standard output, exit status 0
//   --version   "<program> <version>" on standard output, exit status 0
// and a command line that does not fit (an unknown option among them): the help text's usage lines
// on standard error, exit status 2. The version is the one the bundles carry (CFBundleShortVersionString).
#include <optional>
#include <string_view>

struct ProgramHelp {
    std::string_view name;  // "quorva-defaults"
    std::string_view text;  // "Usage: ..." lines, then what the program does and its options
};

// The exit status when the first argument is --help or --version (then answered), else nullopt.
std::optional<int> answerHelpOrVersion(int argc, const char* const* argv, const ProgramHelp& help);
// Prints the usage lines (the help text up to its first blank line) and a pointer to --help on
// standard error; returns 2, the status of a command line that does not fit.
int usageError(const ProgramHelp& help);
// The software's version: "2.1".
const char* productVersion();
