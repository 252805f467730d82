#include "shared/settings/CommandRunner.h"

#include "platform/foundation/NSPipe.h"
#include "shared/settings/Quorprefs.h"
#include "shared/settings/Utf8Text.h"

#include <memory>

namespace quorprefs {

std::optional<std::string> runCommand(const std::string& commandLine, TerminationHandler terminationHandler) {
    return runProgram(std::string(kShellPath), {"-c", commandLine}, std::move(terminationHandler));
}

std::optional<std::string> runProgram(const std::string& path, std::vector<std::string> arguments,
                                      TerminationHandler terminationHandler) {
    auto task = std::make_shared<NSTask>();
    if (terminationHandler) task->setTerminationHandler(terminationHandler);
    task->setLaunchPath(path);
    task->setArguments(std::move(arguments));
    auto pipe = NSPipe::pipe();
    task->setStandardOutput(pipe);

    if (!task->launch()) {
        // No process, so the task machinery will never call the handler.
        if (terminationHandler) terminationHandler(task.get());
        return std::nullopt;
    }
    Value::Data bytes = pipe->fileHandleForReading()->readDataToEndOfFile();
    task->waitUntilExit();

    std::string output(bytes.begin(), bytes.end());
    if (!isValidUtf8(output)) return std::nullopt;
    return output;
}

}  // namespace quorprefs
