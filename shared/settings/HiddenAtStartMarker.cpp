#include "shared/settings/HiddenAtStartMarker.h"

#include "platform/foundation/Dispatch.h"
#include "platform/system/SystemLog.h"
#include "platform/system/SystemPath.h"
#include "platform/system/asl.h"
#include "shared/settings/CommandRunner.h"
#include "shared/settings/Quorprefs.h"
#include "shared/settings/Utf8Text.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace quorprefs {

namespace {

// Tested and set on the main thread, cleared on the task's thread: an atomic, no lock.
std::atomic<bool> markerWriteInProgress{false};

// Single quotes keep every byte literal; a quote inside becomes '\'' (close, escaped quote, reopen).
std::string shellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

// The path as it stands in a command line: the platform's own text, or its place under the
// system root as one quoted word.
std::string commandLinePath(std::string_view path) {
    std::string mapped = systemPath(path);
    return mapped == path ? mapped : shellQuoted(mapped);
}

// The opener's message when the marker does not exist yet: the normal case before the first write.
bool saysTheMarkerIsMissing(const std::string& errorOutput) {
    return errorOutput.find(std::strerror(ENOENT)) != std::string::npos;
}

// Why a command on the marker went wrong in a way the user should know about, or nothing.
std::string problemOf(const CommandResult& result, bool reading) {
    if (!result.failure.empty()) return result.failure;
    if (result.status == 0 || (reading && saysTheMarkerIsMissing(result.errorOutput))) return {};
    std::string message = result.errorOutput.substr(0, result.errorOutput.find('\n'));
    return message.empty() ? "exit status " + std::to_string(result.status) : message;
}

// One line for each new kind of trouble, not one for every menu opening while it lasts.
void report(const CommandResult& result, bool reading) {
    struct Reported {
        std::mutex mutex;
        std::string lastProblem;
    };
    static auto* reported = new Reported;  // lives for the process: a read may end while it exits
    std::string problem = problemOf(result, reading);
    std::lock_guard lock(reported->mutex);
    if (problem == reported->lastProblem) return;
    reported->lastProblem = problem;
    if (problem.empty()) return;
    std::string line = std::string("cannot ") + (reading ? "read" : "write") + " the hidden-at-start marker (" +
                       problem + (reading ? "); the keyboard shows at start" : ")");
    std::fprintf(stderr, "%s\n", line.c_str());
    platform::systemLog(ASL_LEVEL_WARNING, line);
}

void writeMarker(bool hidden, std::function<void()> afterWrite) {
    if (markerWriteInProgress.exchange(true)) return;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                   [line = hiddenAtStartWriteCommandLine(hidden), afterWrite = std::move(afterWrite)] {
                       report(executeCommand(line, [](NSTask*) { markerWriteInProgress = false; }), false);
                       if (afterWrite) dispatch_async(dispatch_get_main_queue(), afterWrite);
                   });
}

}  // namespace

std::string hiddenAtStartReadCommandLine() {
    return commandLinePath(kAuthopenPath) + " " + commandLinePath(kHiddenAtStartMarkerPath);
}

std::string hiddenAtStartWriteCommandLine(bool hidden) {
    return std::string("echo \"") + (hidden ? "1" : "0") + "\" | " + commandLinePath(kAuthopenPath) + " -c -w " +
           commandLinePath(kHiddenAtStartMarkerPath);
}

bool markerSaysHidden(const std::optional<std::string>& output) {
    return output && trimWhitespaceAndNewlines(*output) == "1";
}

bool readHiddenAtStart() {
    // The read line is the opener and the marker as two quoted words, nothing for a shell to do
    // but start the opener: it is started as that line says, without a shell in between (a
    // shell's start is most of the read's time, and the agent's panel waits for the answer).
    CommandResult read =
        executeProgram(systemPath(kAuthopenPath), {systemPath(kHiddenAtStartMarkerPath)}, nullptr);
    report(read, true);
    return markerSaysHidden(read.output);
}

void touchFileForHiddenAtStart(std::function<void()> afterWrite) { writeMarker(true, std::move(afterWrite)); }

void untouchFileForHiddenAtStart(std::function<void()> afterWrite) { writeMarker(false, std::move(afterWrite)); }

bool taskInProgress() { return markerWriteInProgress.load(); }

}  // namespace quorprefs
