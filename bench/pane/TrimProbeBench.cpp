// The TRIM probe's cost on the main thread: parsing a 5 MB hardware report (UTF-8 check, property
// list, the walk), and the longest stall of the main run loop while a whole probe runs — the tool
// as a real process, its output read in the background, the parse on the main thread.
#include "pane/ZNTTrimEnablerUtils.h"
#include "pane/ZNTTrimManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// About 5 MB: storage sections of ten disks each, the last disk of all saying "Yes".
const std::string& fiveMegabyteReport() {
    static const std::string report = [] {
        Value::Array sections;
        std::string xml;
        for (int count = 500; xml.size() < (5u << 20); count += 500) {
            sections.clear();
            for (int s = 0; s < count; ++s) {
                Value::Array disks;
                for (int d = 0; d < 10; ++d)
                    disks.push_back(Value::Dictionary{{"_name", Value("QUORVA SSD 256GB")},
                                                      {"bsd_name", Value("disk" + std::to_string(d))},
                                                      {"spsata_medium_type", Value("Solid State")},
                                                      {"spsata_trim_support", Value(s == count - 1 && d == 9 ? "Yes" : "No")}});
                Value::Dictionary controller{{"_name", Value("controller")}, {"_items", Value(disks)}};
                sections.push_back(Value::Dictionary{{"_dataType", Value("SPSerialATADataType")},
                                                     {"_items", Value(Value::Array{controller})}});
            }
            xml = PropertyList::serialize(Value(sections));
        }
        return xml;
    }();
    return report;
}

void BM_ParseFiveMegabyteReport(benchmark::State& state) {
    const std::string& report = fiveMegabyteReport();
    ZNTTrimManager manager;
    for (auto _ : state) {
        manager.setTrimDetectedOnSystem(0);
        manager.applyReport(report);
        benchmark::DoNotOptimize(manager.trimDetectedOnSystem());
    }
    if (manager.trimDetectedOnSystem() != 1) state.SkipWithError("the report's answer was not found");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(report.size()));
    state.counters["report_MB"] = double(report.size()) / (1 << 20);
}
BENCHMARK(BM_ParseFiveMegabyteReport)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LongestMainLoopStallDuringProbe(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / ("trim-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "usr/sbin");
    fs::create_symlink(QUORVA_BUILD_DIR "/system-root/usr/sbin/system_profiler", dir / "usr/sbin/system_profiler");
    std::ofstream(dir / "report", std::ios::binary) << fiveMegabyteReport();
    setenv("QUORVA_SYSTEM_ROOT", dir.c_str(), 1);
    setenv("QUORVA_SYSTEM_PROFILER_FIXTURE", (dir / "report").c_str(), 1);

    int completions = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(kSystemProfileCompletedNotification, nullptr,
                                                                           [&](NSNotification*) { ++completions; });
    double worstMs = 0;
    for (auto _ : state) {
        ZNTTrimManager::sharedManager()->setTrimDetectedOnSystem(0);
        int before = completions;
        // A 1 ms timer stands for the window's events: the longest gap between two of its firings
        // is the longest time the main thread could not have answered.
        SteadyClock::time_point last = SteadyClock::now();
        double longest = 0;
        RunLoop::TimerId ticker = RunLoop::main().addTimer(Clock::shared().now() + 0.001, 0.001, [&] {
            SteadyClock::time_point now = SteadyClock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        ZNTTrimEnablerUtils::querySystemForTrimStatus();
        RunLoop::main().runUntil([&] { return completions > before; }, 60);
        RunLoop::main().cancelTimer(ticker);
        worstMs = std::max(worstMs, longest);
        state.SetIterationTime(longest / 1000);
    }
    if (ZNTTrimManager::sharedManager()->trimDetectedOnSystem() != 1) state.SkipWithError("the probe found no answer");
    state.counters["worst_stall_ms"] = worstMs;
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
    fs::remove_all(dir);
}
BENCHMARK(BM_LongestMainLoopStallDuringProbe)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
