/*
 * Rejects a blank source itself and leaves everything else to the current ScriptBackend, whose
 * status decides between a descriptor and filled error information. Executing compiles first if
 * needed, so a blank source never reaches the backend.
 */
#include "platform/foundation/NSAppleScript.h"

#include "platform/backend/BackendSlot.h"

namespace {

constinit BackendSlot<ScriptBackend> backendSlot{&Backend::scripts};

// Overwrites these three keys and leaves other entries alone; a null errorInfo means that the
// caller wants no details.
void fillError(Value::Dictionary* errorInfo, int number, const std::string& message) {
    if (!errorInfo) return;
    (*errorInfo)[NSAppleScriptErrorNumber] = Value(number);
    (*errorInfo)[NSAppleScriptErrorMessage] = Value(message);
    (*errorInfo)[NSAppleScriptErrorBriefMessage] = Value(message);
}

}  // namespace

ScriptBackend& ScriptBackend::current() { return backendSlot.current(); }

void ScriptBackend::install(ScriptBackend* backend) { backendSlot.install(backend); }

bool NSAppleScript::compileAndReturnError(Value::Dictionary* errorInfo) {
    if (source_.find_first_not_of(" \t\r\n") == std::string::npos) {
        fillError(errorInfo, kSyntaxError, "A script is expected but nothing was found.");
        return false;
    }
    compiled_ = true;
    return true;
}

std::shared_ptr<NSAppleEventDescriptor> NSAppleScript::executeAndReturnError(Value::Dictionary* errorInfo) {
    if (!compiled_ && !compileAndReturnError(errorInfo)) return nullptr;
    // If the backend succeeds without setting a result, the descriptor holds nullopt, which keeps
    // nullptr for failure.
    std::optional<std::string> result;
    std::string message;
    int status = ScriptBackend::current().runScript(source_, &result, &message);
    if (status != 0) {
        fillError(errorInfo, status, message);
        return nullptr;
    }
    return std::make_shared<NSAppleEventDescriptor>(std::move(result));
}
