// quorva-vm: drives the virtual machine shared by the processes of QUORVA_VM_DIR (or --dir DIR):
// shows its state and events, changes it as the hardware and the user would, and reaches into its
// processes through their control sockets. Errors print one line and exit non-zero.
#include "platform/foundation/ProgramOptions.h"
#include "tools/quorva-vm/CommandTable.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string helpText(const CommandTable& table) {
    std::ostringstream text;
    text << "Usage: quorva-vm [--dir DIR] COMMAND [ARGUMENTS]\n\n"
            "Drives the virtual machine shared by the processes of one directory (QUORVA_VM_DIR, or\n"
            "--dir DIR): shows its state and events, changes it as the hardware and the user would,\n"
            "and works the controls of its processes. Errors print one line and exit non-zero.\n\n"
            "Commands:\n";
    for (const auto& [name, command] : table.all())
        text << "  " << name << (command.usage.empty() ? "" : " " + command.usage) << "\n";
    text << "\nOptions:\n"
            "  --dir DIR    the machine's directory, in place of QUORVA_VM_DIR\n"
            "  --help       print this help and exit\n"
            "  --version    print the version and exit\n";
    return text.str();
}

int fail(const std::string& message) {
    std::cerr << "quorva-vm: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    CommandTable table;
    addMachineCommands(table);
    addInterfaceCommands(table);

    const std::string help = helpText(table);
    const ProgramHelp programHelp{"quorva-vm", help};
    if (auto answered = answerHelpOrVersion(argc, argv, programHelp)) return *answered;

    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        auto dir = takeOption(args, "--dir");
        if (!dir) {
            const char* env = std::getenv("QUORVA_VM_DIR");
            if (env && *env) dir = env;
        }
        // No command, or an unknown option.
        if (args.empty() || args.front().starts_with("-")) return usageError(programHelp);
        std::string name = args.front();
        args.erase(args.begin());
        const Command* command = table.find(name);
        if (!command) return fail("unknown command '" + name + "' (quorva-vm --help lists them)");
        if (!dir) return fail("no virtual machine: set QUORVA_VM_DIR or pass --dir DIR");
        struct stat st {};
        if (stat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail("no virtual machine at " + *dir);
        // The machine the commands drive is the one in this directory.
        setenv("QUORVA_VM_DIR", dir->c_str(), 1);
        Tool tool(*dir);
        try {
            return command->run(tool, std::move(args));
        } catch (const UsageError& e) {
            std::cerr << "quorva-vm: " << e.what() << "\nusage: quorva-vm " << name << " " << command->usage << "\n";
            return 2;
        }
    } catch (const UsageError& e) {
        return fail(e.what());
    } catch (const ToolError& e) {
        return fail(e.what());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
