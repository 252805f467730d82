#include "shared/settings/HiddenAtStartMarker.h"

#include "platform/foundation/Dispatch.h"
#include "platform/system/SystemPath.h"
#include "shared/settings/CommandRunner.h"
#include "shared/settings/Quorprefs.h"
#include "shared/settings/Utf8Text.h"

#include <atomic>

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

void writeMarker(bool hidden, std::function<void()> afterWrite) {
    if (markerWriteInProgress.exchange(true)) return;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                   [line = hiddenAtStartWriteCommandLine(hidden), afterWrite = std::move(afterWrite)] {
                       runCommand(line, [](NSTask*) { markerWriteInProgress = false; });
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

bool readHiddenAtStart() {
    auto output = runCommand(hiddenAtStartReadCommandLine(), nullptr);
    return output && trimWhitespaceAndNewlines(*output) == "1";
}

void touchFileForHiddenAtStart(std::function<void()> afterWrite) { writeMarker(true, std::move(afterWrite)); }

void untouchFileForHiddenAtStart(std::function<void()> afterWrite) { writeMarker(false, std::move(afterWrite)); }

bool taskInProgress() { return markerWriteInProgress.load(); }

}  // namespace quorprefs
