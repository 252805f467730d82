// Latency of a distributed notification from a post in this process to an observer in another
// process (quorva-notify listen) on a private session bus.
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/NSPipe.h"
#include "platform/foundation/NSTask.h"
#include "platform/foundation/RunLoop.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A started program whose standard output this process reads line by line.
struct Program {
    std::shared_ptr<NSTask> task = std::make_shared<NSTask>();
    std::shared_ptr<NSPipe> output = NSPipe::pipe();
    std::string buffered;

    bool start(const std::string& path, std::vector<std::string> arguments, bool quiet = false) {
        task->setLaunchPath(path);
        if (quiet) task->setStandardError(std::make_shared<NSFileHandle>(open("/dev/null", O_WRONLY | O_CLOEXEC)));
        task->setArguments(std::move(arguments));
        task->setStandardOutput(output);
        return task->launch();
    }
    std::optional<std::string> readLine(double timeoutSeconds) {
        double deadline = monotonicSeconds() + timeoutSeconds;
        int fd = output->fileHandleForReading()->fileDescriptor();
        for (;;) {
            if (auto nl = buffered.find('\n'); nl != std::string::npos) {
                std::string line = buffered.substr(0, nl);
                buffered.erase(0, nl + 1);
                return line;
            }
            double left = deadline - monotonicSeconds();
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, int(left * 1000) + 1) < 0) return std::nullopt;
            char buf[4096];
            ssize_t n = (p.revents & (POLLIN | POLLHUP)) ? read(fd, buf, sizeof buf) : 1;
            if (n <= 0) return std::nullopt;
            if (p.revents & POLLIN) buffered.append(buf, size_t(n));
        }
    }
    ~Program() {
        if (task->isRunning()) task->terminate();
    }
};

// A private bus and a listener on it, started once for the whole benchmark process.
struct BenchBus {
    Program daemon, listener;
    bool ready = false;

    BenchBus() {
        if (!daemon.start("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"}, true)) return;
        auto address = daemon.readLine(10);
        if (!address) return;
        setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
        if (!listener.start(std::string(QUORVA_BUILD_DIR) + "/bin/quorva-notify", {"listen", "com.quorva.bench.ping"}))
            return;
        auto* center = NSDistributedNotificationCenter::defaultCenter();
        // The listener subscribes after it starts; ping until it answers.
        for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
            center->postNotificationName("com.quorva.bench.ping", std::nullopt);
            ready = listener.readLine(0.1).has_value();
        }
        while (listener.readLine(0.2)) {
        }
    }
};

BenchBus& bus() {
    static BenchBus b;  // destroyed at exit, which ends the listener and the daemon
    return b;
}

void BM_PostToObserverInAnotherProcess(benchmark::State& state) {
    if (!bus().ready) {
        state.SkipWithError("no private bus or listener");
        return;
    }
    auto* center = NSDistributedNotificationCenter::defaultCenter();
    std::vector<double> samples;
    for (auto _ : state) {
        double start = monotonicSeconds();
        center->postNotificationName("com.quorva.bench.ping", std::nullopt, Value::Dictionary{{"value", 2}});
        if (!bus().listener.readLine(5)) {
            state.SkipWithError("the listener did not answer");
            break;
        }
        double elapsed = monotonicSeconds() - start;
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed);
        RunLoop::main().runOnce(0);  // take this process's own copy off the bus
    }
    if (samples.empty()) return;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    state.counters["median_us"] = samples[samples.size() / 2] * 1e6;
}
BENCHMARK(BM_PostToObserverInAnotherProcess)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
