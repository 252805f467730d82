// The built agent and settings host as separate processes on one virtual machine and a private bus:
// the pane's slider reaching the agent's panel. Times are read from the machine's events.jsonl,
// whose clock every process shares. (The agent's start, memory and idle wakeups are measured
// beside its peers' by scripts/bench-desktop.)
#include "platform/foundation/Clock.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// kAgent is built from kBuild during static initialization, so kBuild must stay defined first.
const std::string kBuild = QUORVA_BUILD_DIR;
const std::string kAgent = kBuild + "/Clavora.app/Contents/MacOS/Clavora";

// Adding the reference date's offset turns the clock's seconds into Unix time, the scale on which
// the "t" of an event is compared.
double machineNow() { return Clock::shared().now() + Clock::kReferenceDateUnixSeconds; }

// Starts a program found through PATH, with empty input and both output streams appended to one
// file. Returns its process id, or -1 when it could not be started; the caller must reap the
// child.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<char*> argv;
    // The pointers borrow the strings of arguments, which outlive the spawn call; the list must
    // end with a null pointer.
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in the order they were added, so standard error is duplicated after
    // standard output already points to the file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    // Passing environ hands on the variables that Session has set. The call returns its error
    // number directly instead of setting errno.
    int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Gives the exit status of the program, or -1 if it did not start, could not be waited for or was
// ended by a signal.
int runToEnd(const std::vector<std::string>& arguments, const std::string& output) {
    pid_t pid = spawn(arguments, output);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void end(pid_t& pid) {
    // Must come before kill, for which 0 and -1 are not single processes but the caller's group
    // and every process it may signal.
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    // Reaps the child, so it is really gone before its files are removed or a successor starts;
    // the reset to -1 then makes a second call do nothing.
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// A temporary home, machine, system root and session bus, set in this process's environment so
// that every program started from here shares them.
class Session {
public:
    // The directories and variables are set up before the bus starts, since a child gets its
    // environment when it is spawned.
    Session() {
        std::string pattern = fs::temp_directory_path().string() + "/quorva-bench-XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern holds the real directory name
        // afterwards.
        if (mkdtemp(pattern.data())) dir_ = pattern;
        fs::copy(kBuild + "/system-root", dir_ + "/root", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::create_directories(dir_ + "/root/Library/Preferences");
        fs::create_directories(dir_ + "/vm");
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        setenv("QUORVA_VM_DIR", (dir_ + "/vm").c_str(), 1);
        setenv("QUORVA_SYSTEM_ROOT", (dir_ + "/root").c_str(), 1);
        setenv("QUORVA_BACKEND", "virtual", 1);
        setenv("DISPLAY", "", 1);
        unsetenv("QUORVA_LOG");
        std::string address = "unix:path=" + dir_ + "/bus";
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // With --nofork the daemon stays the direct child, so bus_ is the process that end() has
        // to kill.
        bus_ = spawn({"dbus-daemon", "--session", "--nofork", "--address=" + address}, dir_ + "/bus.out");
        // The daemon creates its socket file some time after the spawn returns, and programs
        // started later connect to it.
        waitFor([&] { return fs::exists(dir_ + "/bus"); }, 10);
    }
    ~Session() {
        // The bus goes after its clients, and the directory last, when none of the three processes
        // can still write into it. The error_code overload reports a failed removal without
        // throwing from the destructor.
        end(agent_);
        end(host_);
        end(bus_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Starts the agent; the machine time just before, and whether its panel showed.
    std::optional<double> startAgent() {
        end(agent_);
        // Counted before the spawn, so that window events of an earlier agent are not taken for
        // the new one's.
        size_t seen = events().size();
        double started = machineNow();
        agent_ = spawn({kAgent}, dir_ + "/agent.out");
        auto shown = waitForEvent(seen, [](const json& e) {
            return e.value("kind", "") == "window" && e.value("process", "") == "Clavora" && e.value("visible", false);
        });
        if (!shown) return std::nullopt;
        // The result is the start-up time in seconds: with started at 100.0 and an event at 101.5
        // it is 1.5.
        return shown->value("t", 0.0) - started;
    }
    bool startHost() {
        // A host that was already started is kept, so its pane serves all later slider moves.
        if (host_ > 0) return true;
        size_t seen = events().size();
        host_ = spawn({kBuild + "/bin/quorva-settings", "--pane", "com.quorva.Quorva-System"}, dir_ + "/host.out");
        return waitForEvent(seen, [](const json& e) {
                   return e.value("kind", "") == "window" && e.value("process", "") == "quorva-settings" &&
                          e.value("visible", false);
               }).has_value();
    }
    pid_t agent() const { return agent_; }

    // Seconds from asking the pane's slider for the transparency until the agent's panel has the
    // opacity it leaves.
    std::optional<double> moveSlider(double transparency) {
        size_t seen = events().size();
        double asked = machineNow();
        if (runToEnd({kBuild + "/bin/quorva-vm", "set-value", "--outlet", "transparancySlider",
                      std::to_string(transparency), "--process", "quorva-settings"},
                     dir_ + "/vm.out") != 0)
            return std::nullopt;
        // The panel's opacity is one minus the transparency: 0.3 waits for an alpha of 0.7. An
        // event without an alpha counts as -1, which is out of reach of either value the benchmark
        // uses. The tolerance absorbs rounding on the way through text and settings.
        auto applied = waitForEvent(seen, [&](const json& e) {
            return e.value("kind", "") == "window" && e.value("process", "") == "Clavora" &&
                   std::abs(e.value("alpha", -1.0) - (1 - transparency)) < 1e-6;
        });
        if (!applied) return std::nullopt;
        // Uses the time stamped in the event, so the polling delay of this process does not enter
        // the result.
        return applied->value("t", 0.0) - asked;
    }

private:
    // Reads the whole file anew on each call, and gives an empty list while it does not exist. A
    // line that does not parse, such as one still being written, becomes a discarded value instead
    // of an exception; it keeps its place so that indices go on matching lines.
    std::vector<json> events() const {
        std::vector<json> out;
        std::ifstream in(dir_ + "/vm/events.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line, nullptr, false));
        return out;
    }
    template <typename Condition>
    static bool waitFor(Condition condition, double seconds) {
        // Uses the steady clock, so a change of the wall clock cannot stretch or cut the wait.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Finds the first matching event at index after or later, polling for up to 20 seconds;
    // nullopt means that none came. Unparsed lines are not objects and are skipped, then read
    // again on the next poll.
    template <typename Match>
    std::optional<json> waitForEvent(size_t after, Match match) const {
        std::optional<json> found;
        waitFor([&] {
            auto all = events();
            for (size_t i = after; i < all.size(); ++i)
                if (all[i].is_object() && match(all[i])) return found = all[i], true;
            return false;
        }, 20);
        return found;
    }

    std::string dir_;
    pid_t bus_ = -1, agent_ = -1, host_ = -1;
};

Session& session() {
    // Created on first use, so the environment changes only once a benchmark asks for it, and
    // destroyed at normal exit, which ends the child processes.
    static Session s;
    return s;
}

void BM_SliderInThePaneToAlphaInTheAgent(benchmark::State& state) {
    Session& s = session();
    if (s.agent() <= 0 && !s.startAgent()) return state.SkipWithError("the agent's panel did not show");
    if (!s.startHost()) return state.SkipWithError("the settings host did not show");
    int n = 0;
    for (auto _ : state) {
        // The values alternate so that each move changes the opacity: the first asks for 0.3 and
        // waits for 0.7, the second asks for 0.6 and waits for 0.4. Asking twice for the same
        // value could leave no new event to wait for.
        auto seconds = s.moveSlider(++n % 2 ? 0.3 : 0.6);
        if (!seconds) return state.SkipWithError("the panel's opacity did not follow");
        state.SetIterationTime(*seconds);
    }
}
// Manual time reports only the measured delay, leaving out the polling; the count is fixed because
// each iteration runs a helper program.
BENCHMARK(BM_SliderInThePaneToAlphaInTheAgent)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
