#pragma once
// AppleScript: a script made from its source, compiled and executed. A thin front over a
// ScriptBackend; the virtual machine records every script it runs, carries out the request to show
// a settings pane, and fails any other script as a machine without such a scripting target would.
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

// Keys of the error information.
inline constexpr const char* NSAppleScriptErrorNumber = "NSAppleScriptErrorNumber";
inline constexpr const char* NSAppleScriptErrorMessage = "NSAppleScriptErrorMessage";
inline constexpr const char* NSAppleScriptErrorBriefMessage = "NSAppleScriptErrorBriefMessage";

// What a script answered.
class NSAppleEventDescriptor : public NSObject {
public:
    explicit NSAppleEventDescriptor(std::optional<std::string> stringValue) : stringValue_(std::move(stringValue)) {}
    const std::optional<std::string>& stringValue() const { return stringValue_; }

private:
    std::optional<std::string> stringValue_;
};

// Where scripts run. Returns 0 and the result, or the error number and message.
class ScriptBackend {
public:
    virtual ~ScriptBackend() = default;
    static ScriptBackend& current();
    static void install(ScriptBackend* backend);  // a stand-in (tests); nullptr: back to the chosen backend's

    virtual int runScript(const std::string& source, std::optional<std::string>* result, std::string* message) = 0;
};

class NSAppleScript : public NSObject {
public:
    // initWithSource:
    explicit NSAppleScript(std::string source) : source_(std::move(source)) {}

    const std::string& source() const { return source_; }
    // An empty source does not compile (error number -2741).
    bool compileAndReturnError(Value::Dictionary* errorInfo);
    bool isCompiled() const { return compiled_; }
    // Compiles when needed and runs the script. The result, or nullptr with the error information
    // filled when asked for.
    std::shared_ptr<NSAppleEventDescriptor> executeAndReturnError(Value::Dictionary* errorInfo);

    // OSA's syntax error.
    static constexpr int kSyntaxError = -2741;

private:
    std::string source_;
    bool compiled_ = false;
};
