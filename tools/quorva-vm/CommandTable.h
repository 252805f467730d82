#pragma once
// The commands of quorva-vm by name. Each group of commands lives in its own file and adds itself
// with an add...Commands(CommandTable&) function called from main.
#include "tools/quorva-vm/Tool.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct Command {
    std::string usage;  // the arguments after the name, for the usage text
    // Runs with the arguments after the command's name; returns the exit status. Throws ToolError
    // or UsageError for the user's mistakes.
    std::function<int(Tool&, std::vector<std::string>)> run;
};

class CommandTable {
public:
    void add(const std::string& name, Command command) { commands_[name] = std::move(command); }
    const Command* find(const std::string& name) const {
        auto it = commands_.find(name);
        return it == commands_.end() ? nullptr : &it->second;
    }
    const std::map<std::string, Command>& all() const { return commands_; }

private:
    std::map<std::string, Command> commands_;
};

void addMachineCommands(CommandTable& table);
void addInterfaceCommands(CommandTable& table);
