/*
 * Gives the commands their access to a machine: a snapshot of its stored state, the shared machine
 * object for changes, and requests to its processes. Requests by name go through servingProcesses,
 * which reads the state afresh, and then to the socket named after the pid in the machine
 * directory. Failures surface as ToolError.
 */
#include "tools/quorva-vm/Tool.h"

#include "platform/foundation/ControlClient.h"
#include "platform/virtual/MachineStore.h"
#include "platform/virtual/VirtualMachine.h"

#include <unistd.h>

#include <algorithm>

MachineState Tool::state() const {
    std::string error;
    auto store = DirectoryMachineStore::open(directory_, false, &error);
    if (!store) throw ToolError(error);
    auto state = store->load(&error);
    if (!state) {
        // A machine no process has started yet is a fresh one; a damaged one is reported.
        if (access(store->statePath().c_str(), F_OK) != 0) return MachineState::initial();
        throw ToolError(error);
    }
    // Prunes this copy only; nothing is written back here.
    state->pruneExitedProcesses();
    return *state;
}

VirtualMachine& Tool::machine() const {
    VirtualMachine& vm = VirtualMachine::shared();
    if (!vm.isShared()) throw ToolError("cannot reach the machine at " + directory_);
    return vm;
}

std::vector<ProcessState> Tool::servingProcesses(const std::optional<std::string>& name) const {
    std::vector<ProcessState> out;
    // The loop variable binds to a member of the returned state, which keeps that temporary alive
    // for the whole loop.
    for (const auto& p : state().processes)
        if (p.attached && (!name || p.name == *name)) out.push_back(p);
    return out;
}

nlohmann::json Tool::ask(const ProcessState& process, const nlohmann::json& request, double timeoutSeconds) const {
    std::string error;
    std::string socket = directory_ + "/" + std::to_string(process.pid) + ".sock";
    auto answer = ControlClient::request(socket, request, timeoutSeconds, &error);
    if (!answer) throw ToolError(process.name + " (pid " + std::to_string(process.pid) + "): " + error);
    // An answer without "ok" counts as a refusal.
    if (!answer->value("ok", false)) throw ToolError(answer->value("error", std::string("request refused")));
    return *answer;
}

nlohmann::json Tool::ask(const std::string& processName, const nlohmann::json& request) const {
    auto processes = servingProcesses(processName);
    if (processes.empty()) throw ToolError("no such process: " + processName);
    // With several processes of one name, the first in the state's order is asked.
    return ask(processes.front(), request);
}

std::optional<std::string> takeOption(std::vector<std::string>& args, const std::string& name) {
    auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return std::nullopt;
    if (std::next(it) == args.end()) throw UsageError(name + " needs a value");
    // Copied before the erase, which destroys the element. Only the first occurrence is taken; a
    // repeated option stays in the arguments.
    std::string value = *std::next(it);
    args.erase(it, std::next(it, 2));
    return value;
}

bool takeFlag(std::vector<std::string>& args, const std::string& name) {
    auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}
