#pragma once
// Runs a command line through the shell and returns its standard output: the command runner
// behind the hidden-at-start marker. AppDelegate and KeyboardPrefPaneView answer
// runCommand:withTerminationHandler: by forwarding here.
//
// Blocks the calling thread until the command has ended and its output is read; call it on a
// background queue unless blocking is intended (the pane's marker read on its main thread).
#include "platform/foundation/NSTask.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorprefs {

// Receives the task once its process has ended, on the task's own thread.
using TerminationHandler = std::function<void(NSTask*)>;

// Runs "/bin/sh -c <commandLine>" with the line passed unchanged as the one argument after "-c".
// Standard output goes to a new pipe that is read to its end; standard input and standard error
// are the calling process's own. Returns the output decoded as UTF-8, or none when it is not valid
// UTF-8 or the shell could not be started.
//
// The handler, when given, runs exactly once: after the process has ended, or - when the shell
// cannot be started at all - on the calling thread before runCommand returns, with a task that
// never ran. A caller's cleanup in the handler is therefore never skipped.
std::optional<std::string> runCommand(const std::string& commandLine, TerminationHandler terminationHandler);

// runCommand with another program in place of the shell (runCommand is runProgram(kShellPath,
// {"-c", commandLine}, handler)); the same guarantees.
std::optional<std::string> runProgram(const std::string& path, std::vector<std::string> arguments,
                                      TerminationHandler terminationHandler);

}  // namespace quorprefs
