#pragma once
// What every quorva-vm command has at hand: the machine directory, the machine-wide state, the
// machine itself (driven, never joined: the tool is no process of the machine), and requests to
// the control socket of one of the machine's processes.
#include "platform/virtual/MachineState.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class VirtualMachine;

// A failure the user reads as one line: "quorva-vm: <what>".
struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A command line that does not fit the command; its usage line is printed.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Tool {
public:
    explicit Tool(std::string directory) : directory_(std::move(directory)) {}

    const std::string& directory() const { return directory_; }
    // The stored state as it is now, exited processes left out; a damaged state is an error.
    MachineState state() const;
    // The machine, to change it (the tool never joins it).
    VirtualMachine& machine() const;

    // The processes that serve a control socket, optionally only those with the name.
    std::vector<ProcessState> servingProcesses(const std::optional<std::string>& name = std::nullopt) const;
    // Sends the request to the process and returns its answer; a refusal is a ToolError.
    nlohmann::json ask(const ProcessState& process, const nlohmann::json& request, double timeoutSeconds = 10) const;
    // The same for the first serving process of that name ("no such process" otherwise).
    nlohmann::json ask(const std::string& processName, const nlohmann::json& request) const;

private:
    std::string directory_;
};

// Takes "--name VALUE" out of the arguments; nullopt when it is not there.
std::optional<std::string> takeOption(std::vector<std::string>& args, const std::string& name);
// Takes "--name" out of the arguments; whether it was there.
bool takeFlag(std::vector<std::string>& args, const std::string& name);
