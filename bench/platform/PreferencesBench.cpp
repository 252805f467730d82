// Costs of the settings store on a real file in a temporary folder.
#include "platform/corefoundation/CFPreferences.h"
#include "platform/foundation/PropertyList.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr CFStringRef kDomain = "com.quorva.bench";

// A private settings folder for this benchmark process, removed at exit.
struct BenchSettingsFolder {
    std::string path;
    BenchSettingsFolder() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/quorva-bench-XXXXXX";
        path = mkdtemp(pattern.data()) ? pattern : std::string();
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        // The folder a synchronise would make, so "another process" can write into it from the start.
        std::error_code ec;
        std::filesystem::create_directories(path + "/quorva/preferences", ec);
    }
    ~BenchSettingsFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file() const { return path + "/quorva/preferences/" + std::string(kDomain) + ".plist"; }
};

const BenchSettingsFolder& folder() {
    static BenchSettingsFolder f;
    return f;
}

Value::Dictionary settings(int repeat) {
    return {{"KeyRepeat", Value(float(repeat))}, {"KeyRepeatDelay", 1.0f}, {"KeyboardTransparancy", 0.25f},
            {"MinBrightnessOverride", 1}, {"KeyboardHiddenAtStart", 0}};
}

// What another process's synchronise leaves behind: a new file renamed over the old one.
void replaceFileAsAnotherProcess(int repeat) {
    std::string temp = folder().file() + ".other";
    std::ofstream(temp, std::ios::trunc) << PropertyList::serialize(Value(settings(repeat))).value();
    std::rename(temp.c_str(), folder().file().c_str());
}

// Read as a settled agent reads: past the short window after a change of the file in which a
// read cannot trust the file's timestamps and compares its bytes.
void BM_ReadUnchangedKey(benchmark::State& state) {
    folder();
    CFPreferencesSetAppValue("KeyRepeat", Value(2.0f), kDomain);
    CFPreferencesAppSynchronize(kDomain);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    benchmark::DoNotOptimize(CFPreferencesCopyAppValue("KeyRepeat", kDomain));
    for (auto _ : state) benchmark::DoNotOptimize(CFPreferencesCopyAppValue("KeyRepeat", kDomain));
}
BENCHMARK(BM_ReadUnchangedKey)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReadAfterAnotherProcessChangedTheFile(benchmark::State& state) {
    folder();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        replaceFileAsAnotherProcess(++n);
        state.ResumeTiming();
        auto value = CFPreferencesCopyAppValue("KeyRepeat", kDomain);
        if (!value || value->floatValue() != float(n)) state.SkipWithError("the change was not seen");
    }
}
BENCHMARK(BM_ReadAfterAnotherProcessChangedTheFile)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SynchroniseOneChange(benchmark::State& state) {
    folder();
    int n = 0;
    for (auto _ : state) {
        CFPreferencesSetAppValue("KeyRepeatDelay", Value(float(++n)), kDomain);
        if (!CFPreferencesAppSynchronize(kDomain)) state.SkipWithError("synchronise failed");
    }
}
BENCHMARK(BM_SynchroniseOneChange);

}  // namespace
