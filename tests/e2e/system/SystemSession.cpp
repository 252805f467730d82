/*
 * Runs the agent and the settings host as child processes and looks at them through the quorva-vm
 * tool and their files. The constructor lays out the system root and machine directory, with the
 * environment members of the header already set, so a child started later inherits the right
 * paths. Both start methods poll visible() through eventually(), and visible() and alpha() rest on
 * window(), which runs the tool anew on each call. The destructor searches the children's error
 * files and then uses the machine's state file to find leftover hosts.
 */
#include "tests/e2e/system/SystemSession.h"

#include "platform/foundation/RunLoop.h"
#include "tests/support/MachineEventLines.h"
#include "tests/support/StandInSystemRoot.h"

#include <signal.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kAgent = QUORVA_BUILD_DIR "/Clavora.app/Contents/MacOS/Clavora";

// The program with its standard error in a file, through a shell that becomes the program, so the
// child's pid is the program's.
std::unique_ptr<ChildProcess> startLogged(const std::string& program, const std::vector<std::string>& arguments,
                                          const std::string& stdoutFile, const std::string& stderrFile) {
    // The program becomes $0 and its arguments "$@", so spaces in them survive. Appending keeps
    // the errors of an earlier start in the same test for the destructor to search.
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>>\"$QUORVA_STDERR\"", program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ScopedEnv err("QUORVA_STDERR", stderrFile);
    return std::make_unique<ChildProcess>(argv, ChildProcess::Options{.stdoutFile = stdoutFile});
}

}  // namespace

SystemSession::SystemSession() {
    // Links are copied as links, not followed. Changes a test makes to files here stay out of the
    // build's own root.
    fs::copy(QUORVA_BUILD_DIR "/system-root", root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::create_directories(root + "/Library/Preferences");
    fs::create_directories(machine);
}

SystemSession::~SystemSession() {
    // A sanitizer's report in a child goes to its standard error, not into the test's result.
    for (const char* file : {"agent.err", "host.err"}) {
        std::string errors = readFile(dir.file(file));
        for (const char* report : {"Sanitizer", "runtime error:"})
            EXPECT_EQ(errors.find(report), std::string::npos) << file << ":\n" << errors;
    }
    // A host the agent launched is no child of the test.
    json state = json::parse(readFile(machine + "/state.json"), nullptr, false);
    // With exceptions off, a missing or half-written state parses to a discarded value, which is
    // no object, so there is nothing to kill.
    if (!state.is_object()) return;
    for (const auto& p : state.value("processes", json::array()))
        if (p.value("name", "") == kHostName && (!host || p.value("pid", 0) != host->pid()))
            kill(p.value("pid", 0), SIGKILL);
}

void SystemSession::startAgent(bool waitForPanel) {
    // Both programs read the same variable, so it is set only around the start; this is what gives
    // each its own log.
    ScopedEnv log("QUORVA_LOG", agentLog);
    agent = startLogged(kAgent, {}, dir.file("agent.out"), dir.file("agent.err"));
    if (!waitForPanel) return;
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(eventually([&] { return visible(kAgentName); })) << "the agent's panel did not show";
}

void SystemSession::startHost() {
    ScopedEnv log("QUORVA_LOG", hostLog);
    host = startLogged(programPath("quorva-settings"), {"--pane", "com.quorva.Quorva-System"}, dir.file("host.out"),
                       dir.file("host.err"));
    ASSERT_TRUE(eventually([&] { return visible(kHostName); })) << "the settings host's window did not show";
}

ProgramResult SystemSession::vm(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), programPath("quorva-vm"));
    return runProgram(arguments);
}

std::optional<json> SystemSession::window(const std::string& process) {
    json status = json::parse(vm({"status"}).out, nullptr, false);
    if (!status.is_object()) return std::nullopt;
    for (const auto& w : status.value("windows", json::array()))
        if (w.value("process", "") == process) return w;
    return std::nullopt;
}

// -1 means there is no window, which keeps it apart from 0, a fully transparent one. The empty
// object is needed because value() throws on anything but an object.
double SystemSession::alpha(const std::string& process) {
    return window(process).value_or(json::object()).value("alpha", -1.0);
}

bool SystemSession::visible(const std::string& process) {
    return window(process).value_or(json::object()).value("visible", false);
}

json SystemSession::read(const std::vector<std::string>& control, const std::string& process) {
    std::vector<std::string> arguments{"read"};
    arguments.insert(arguments.end(), control.begin(), control.end());
    arguments.insert(arguments.end(), {"--process", process});
    json reading = json::parse(vm(arguments).out, nullptr, false);
    return reading.is_object() ? reading : json::object();
}

bool SystemSession::eventually(const std::function<bool()>& condition, double seconds) {
    // Turning the run loop instead of sleeping lets this process handle its own events meanwhile.
    // The condition runs many times, so it must bear repeating.
    return RunLoop::main().runUntil(condition, seconds);
}

std::vector<json> SystemSession::agentHID() const {
    auto events = machineEventLines(machine, "hid");
    std::erase_if(events, [](const json& e) { return e.value("process", "") != kAgentName; });
    return events;
}

int SystemSession::logged(const std::string& logFile, const std::string& text) const {
    int count = 0;
    std::ifstream in(logFile);
    // Adds 1 for a line however often the text occurs in it; a file that does not exist counts 0.
    for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos;
    return count;
}

std::string SystemSession::settingsFile() const { return dir.file("config/quorva/preferences/com.quorva.quorprefs.plist"); }

std::string SystemSession::markerFile() const { return hiddenAtStartMarkerUnder(root); }
