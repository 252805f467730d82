#include "shared/settings/CommandRunner.h"

#include "platform/foundation/NSPipe.h"
#include "shared/settings/Quorprefs.h"
#include "shared/settings/Utf8Text.h"

#include <memory>

namespace quorprefs {

namespace {

// Once its output has ended a command has nothing left to do but end.
constexpr double kEndingSeconds = 1;

std::string text(const Value::Data& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

CommandResult executeCommand(const std::string& commandLine, TerminationHandler terminationHandler) {
    return executeProgram(std::string(kShellPath), {"-c", commandLine}, std::move(terminationHandler));
}

CommandResult executeProgram(const std::string& path, std::vector<std::string> arguments,
                             TerminationHandler terminationHandler) {
    CommandResult result;
    auto task = std::make_shared<NSTask>();
    if (terminationHandler) task->setTerminationHandler(terminationHandler);
    task->setLaunchPath(path);
    task->setArguments(std::move(arguments));
    task->setLeadsProcessGroup(true);
    auto output = NSPipe::pipe();
    auto errors = NSPipe::pipe();
    task->setStandardOutput(output);
    task->setStandardError(errors);

    if (!task->launch(&result.failure)) {
        // No process, so the task machinery will never call the handler.
        if (terminationHandler) terminationHandler(task.get());
        return result;
    }
    Value::Data bytes;
    auto end = output->fileHandleForReading()->readDataToEndOfFile(bytes, kMaxCommandOutput, kCommandDeadlineSeconds);
    if (end == NSFileHandle::ReadEnd::LimitPassed)
        result.failure = "more than " + std::to_string(kMaxCommandOutput) + " bytes of output";
    else if (end == NSFileHandle::ReadEnd::TimedOut || !task->waitUntilExit(kEndingSeconds))
        result.failure = "no end within " + std::to_string(int(kCommandDeadlineSeconds)) + " s";
    if (!result.failure.empty()) task->forceTerminate();
    task->waitUntilExit();
    result.status = task->terminationStatus();

    // What is left of its messages is in the pipe by now (unless a process it left behind still
    // holds the pipe open: then what has come).
    Value::Data messages;
    errors->fileHandleForReading()->readDataToEndOfFile(messages, kMaxCommandOutput, 0);
    result.errorOutput = text(messages).substr(0, kMaxCommandOutput);

    std::string decoded = text(bytes);
    if (result.failure.empty() && isValidUtf8(decoded)) result.output = std::move(decoded);
    return result;
}

std::optional<std::string> runCommand(const std::string& commandLine, TerminationHandler terminationHandler) {
    return executeCommand(commandLine, std::move(terminationHandler)).output;
}

}  // namespace quorprefs
