#pragma once
// A running agent and settings host on one virtual machine and one private bus, in a temporary home
// with a copy of the stand-in system root, watched only from outside: quorva-vm, the machine's
// events, each process's own log file, the settings file and the marker.
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SystemSession : public testing::Test {
protected:
    static constexpr const char* kAgentName = "Clavora";
    static constexpr const char* kHostName = "quorva-settings";

    SystemSession();
    ~SystemSession() override;

    // Starts the agent and waits for its panel's start-up show (unless told not to wait).
    void startAgent(bool waitForPanel = true);
    // Starts the settings host with the system pane and waits for its window.
    void startHost();

    ProgramResult vm(std::vector<std::string> arguments);
    // The process's window in `quorva-vm status`; nullopt while there is none (or no machine yet).
    std::optional<nlohmann::json> window(const std::string& process);
    double alpha(const std::string& process);
    bool visible(const std::string& process);
    // `quorva-vm read` of a control in the process; an empty object when there is none.
    nlohmann::json read(const std::vector<std::string>& control, const std::string& process);
    // Waits (real time) until the condition holds; false after the guard.
    bool eventually(const std::function<bool()>& condition, double seconds = 20);
    // The agent's HID posts in events.jsonl, in order.
    std::vector<nlohmann::json> agentHID() const;
    // How many lines of the process's QUORVA_LOG file contain the text.
    int logged(const std::string& logFile, const std::string& text) const;

    std::string settingsFile() const;
    std::string markerFile() const;

    TempDir dir;
    std::string machine = dir.file("vm");
    std::string root = dir.file("root");
    std::string agentLog = dir.file("agent.log");
    std::string hostLog = dir.file("host.log");
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config")};
    ScopedEnv data{"XDG_DATA_HOME", dir.file("data")};
    ScopedEnv vmDir{"QUORVA_VM_DIR", machine};
    ScopedEnv rootEnv{"QUORVA_SYSTEM_ROOT", root};
    ScopedEnv display{"DISPLAY", ""};
    PrivateBus bus;
    std::unique_ptr<ChildProcess> agent;
    std::unique_ptr<ChildProcess> host;
};
