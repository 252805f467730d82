#pragma once
// Runs a command line through the shell and returns its standard output: the command runner
// behind the hidden-at-start marker. AppDelegate and KeyboardPrefPaneView answer
// runCommand:withTerminationHandler: by forwarding here.
//
// Blocks the calling thread until the command has ended and its output is read, at most
// kCommandDeadlineSeconds (and a moment to end); call it on a background queue unless blocking is
// intended (the pane's marker read on its main thread).
#include "platform/foundation/NSTask.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorprefs {

// Receives the task once its process has ended, on the task's own thread.
using TerminationHandler = std::function<void(NSTask*)>;

// The marker's commands print one line: more output, or a command that does not end in time, is
// cut short and counts as no output.
inline constexpr size_t kMaxCommandOutput = 1024;
inline constexpr double kCommandDeadlineSeconds = 5;

// What one command did.
struct CommandResult {
    // Its standard output decoded as UTF-8; none when that is not valid UTF-8 or the command did
    // not run to its end within the limits.
    std::optional<std::string> output;
    // What it wrote on its standard error (the first kMaxCommandOutput bytes).
    std::string errorOutput;
    // Its exit status, 128 + signal when it was killed, -1 when it never ran.
    int status = -1;
    // Why it did not run to its end: it could not start, printed too much, or did not end in
    // time (then it was killed with every process it started). Empty when it ran to its end.
    std::string failure;
};

// Runs "/bin/sh -c <commandLine>" with the line passed unchanged as the one argument after "-c",
// as the leader of a process group of its own. Standard output and standard error go to new
// pipes, standard input is the calling process's own: the command's messages reach the caller,
// which decides what the user should read, never the process's own streams.
//
// The handler, when given, runs exactly once: after the process has ended, or - when the shell
// cannot be started at all - on the calling thread before the runner returns, with a task that
// never ran. A caller's cleanup in the handler is therefore never skipped.
CommandResult executeCommand(const std::string& commandLine, TerminationHandler terminationHandler);

// executeCommand with another program in place of the shell (executeCommand is
// executeProgram(kShellPath, {"-c", commandLine}, handler)); the same guarantees.
CommandResult executeProgram(const std::string& path, std::vector<std::string> arguments,
                             TerminationHandler terminationHandler);

// The command's standard output alone: executeCommand(commandLine, handler).output.
std::optional<std::string> runCommand(const std::string& commandLine, TerminationHandler terminationHandler);

}  // namespace quorprefs
