// The TRIM probe's costs: parsing a 5 MB hardware report (UTF-8 check, property list, the walk),
// and the longest stall of the main run loop while a whole probe of a 5 MB and a 63 MB report
// runs — the tool as a real process, its output read and parsed in the background.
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

// Storage sections of ten disks each, the last disk of all saying "Yes".
std::string reportOf(int sections) {
    Value::Array all;
    for (int s = 0; s < sections; ++s) {
        Value::Array disks;
        for (int d = 0; d < 10; ++d)
            disks.push_back(Value::Dictionary{{"_name", Value("QUORVA SSD 256GB")},
                                              {"bsd_name", Value("disk" + std::to_string(d))},
                                              {"spsata_medium_type", Value("Solid State")},
                                              {"spsata_trim_support", Value(s == sections - 1 && d == 9 ? "Yes" : "No")}});
        Value::Dictionary controller{{"_name", Value("controller")}, {"_items", Value(disks)}};
        all.push_back(Value::Dictionary{{"_dataType", Value("SPSerialATADataType")},
                                        {"_items", Value(Value::Array{controller})}});
    }
    return PropertyList::serialize(Value(all)).value();
}

// A report of at least that many megabytes.
std::string reportOfMegabytes(size_t megabytes) {
    size_t perSection = reportOf(100).size() / 100;
    return reportOf(int((megabytes << 20) / perSection + 1));
}

const std::string& fiveMegabyteReport() {
    static const std::string report = reportOfMegabytes(5);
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
    std::ofstream(dir / "report", std::ios::binary) << (state.range(0) == 5 ? fiveMegabyteReport()
                                                                             : reportOfMegabytes(size_t(state.range(0))));
    setenv("QUORVA_SYSTEM_ROOT", dir.c_str(), 1);
    setenv("QUORVA_SYSTEM_PROFILER_FIXTURE", (dir / "report").c_str(), 1);

    int completions = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(kSystemProfileCompletedNotification, nullptr,
                                                                           [&](NSNotification*) { ++completions; });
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
        state.SetIterationTime(longest / 1000);
    }
    if (ZNTTrimManager::sharedManager()->trimDetectedOnSystem() != 1) state.SkipWithError("the probe found no answer");
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
    fs::remove_all(dir);
}
BENCHMARK(BM_LongestMainLoopStallDuringProbe)
    ->ArgName("MB")
    ->Arg(5)
    ->Arg(63)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
