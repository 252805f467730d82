// The TRIM probe end to end: the real report tool (fed a fixture) as a real process, its output read
// and parsed in the background, the state it leaves and the one "SystemProfileCompleted" each read
// ends with, in the order the reads finished.
#include "pane/ZNTTrimEnablerUtils.h"
#include "pane/ZNTTrimManager.h"
#include "platform/foundation/NSFileHandle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSTask.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using Dict = Value::Dictionary;
using Array = Value::Array;

Value disk(Value trim) { return Dict{{"_name", Value("disk")}, {"spsata_trim_support", std::move(trim)}}; }
Value controller(Array disks) { return Dict{{"_name", Value("controller")}, {"_items", Value(std::move(disks))}}; }
Value section(Array controllers) {
    return Dict{{"_dataType", Value("SPSerialATADataType")}, {"_items", Value(std::move(controllers))}};
}
std::string xml(const Value& report) { return PropertyList::serialize(report).value(); }
std::string reportWith(Value trim) { return xml(Array{section({controller({disk(std::move(trim))})})}); }

// A report of `sections` storage sections with ten disks each, the very last saying "Yes".
std::string hugeReport(int sections) {
    Array report;
    for (int s = 0; s < sections; ++s) {
        Array disks;
        for (int d = 0; d < 10; ++d) disks.push_back(disk(Value(s == sections - 1 && d == 9 ? "Yes" : "No")));
        report.push_back(section({controller(disks)}));
    }
    return xml(report);
}

class TrimProbe : public testing::Test {
protected:
    TempDir dir;
    std::string root = dir.file("root");
    std::string fixture = dir.file("report");
    ScopedEnv rootEnv{"QUORVA_SYSTEM_ROOT", root};
    ScopedEnv fixtureEnv{"QUORVA_SYSTEM_PROFILER_FIXTURE", fixture};
    ZNTTrimManager* manager = ZNTTrimManager::sharedManager();
    int completions = 0;
    std::shared_ptr<NSObject> observer = NSNotificationCenter::defaultCenter()->addObserverForName(
        kSystemProfileCompletedNotification, nullptr, [this](NSNotification* note) {
            EXPECT_EQ(note->object(), manager);
            ++completions;
        });

    TrimProbe() {
        fs::create_directories(root + "/usr/sbin");
        fs::create_symlink(QUORVA_BUILD_DIR "/system-root/usr/sbin/system_profiler", root + "/usr/sbin/system_profiler");
    }
    ~TrimProbe() override { NSNotificationCenter::defaultCenter()->removeObserver(observer.get()); }

    // Runs one probe over the report and waits for its completion.
    void probe(const std::string& report) {
        writeFile(fixture, report);
        int before = completions;
        ZNTTrimEnablerUtils::querySystemForTrimStatus();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return completions > before; }, 60));
    }
};

TEST_F(TrimProbe, EachReportEndsWithItsStateAndOneCompletion) {
    std::string yes = reportWith(Value("Yes"));
    std::string invalidUtf8 = yes;
    invalidUtf8.replace(invalidUtf8.find("disk"), 4, "d\xff\xfek");
    struct Case {
        const char* name;
        std::string report;
        int64_t state;
    } cases[] = {
        {"yes", yes, 1},
        {"no", reportWith(Value("No")), -1},
        {"lower-case yes", reportWith(Value("yes")), -1},
        {"not text", reportWith(Value(true)), -1},
        {"number", reportWith(Value(1)), -1},
        {"entry absent", xml(Array{section({controller({Dict{{"_name", Value("disk")}}})})}), 0},
        {"nested deeper", xml(Array{section({controller({Dict{{"_items", Array{disk(Value("Yes"))}}}})})}), 0},
        {"at the controller", xml(Array{section({Dict{{"spsata_trim_support", Value("Yes")}}})}), 0},
        {"several, last decides", xml(Array{section({controller({disk("Yes"), disk("No")})}),
                                            section({controller({disk("No")}), controller({disk("Yes")})})}), 1},
        {"yes then no", xml(Array{section({controller({disk("Yes")}), controller({disk("No")})})}), -1},
        {"wrong shapes on the way",
         xml(Array{Value("text"), Dict{{"_items", Value("not an array")}}, section({Value(5), controller({Value("x")})}),
                   Dict{{"_items", Dict{{"_items", Array{disk("Yes")}}}}}}),
         0},
        {"wrong shapes, then a match", xml(Array{Value(Array{}), section({Value(Array{}), controller({disk("No")})})}), -1},
        {"empty array", xml(Array{}), 0},
        {"not an array", xml(Dict{{"_items", Array{controller({disk("Yes")})}}}), 0},
        {"truncated", yes.substr(0, yes.size() - 40), 0},
        {"binary", PropertyList::serialize(PropertyList::parse(yes).value(), PropertyList::Format::Binary).value(), 0},
        {"not UTF-8", invalidUtf8, 0},
        {"not a property list", "Hardware:\n  TRIM Support: Yes\n", 0},
        {"no output", "", 0},
        {"huge", hugeReport(4500), 1},
    };
    ASSERT_GT(cases[std::size(cases) - 1].report.size(), 5u << 20) << "the huge report is not that huge";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->setTrimDetectedOnSystem(0);
        int before = completions;
        probe(c.report);
        EXPECT_EQ(manager->trimDetectedOnSystem(), c.state);
        EXPECT_EQ(completions, before + 1);
        EXPECT_EQ(manager->probesRunning(), 0);
    }
}

TEST_F(TrimProbe, ARunningProbeIsTerminatedByTheNextAndBothReadsComplete) {
    std::string gate = dir.file("gate");
    writeFile(fixture, reportWith(Value("No")));
    {
        ScopedEnv held("QUORVA_SYSTEM_PROFILER_GATE", gate);
        ZNTTrimEnablerUtils::querySystemForTrimStatus();
    }
    std::shared_ptr<NSTask> first = manager->sharedTask();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return fs::exists(gate + ".reached"); }, 60));
    EXPECT_EQ(completions, 0);

    probe(reportWith(Value("Yes")));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return completions == 2; }, 60));
    first->waitUntilExit();
    EXPECT_EQ(first->terminationSignal(), SIGTERM);
    EXPECT_NE(manager->sharedTask(), first);
    // The first read was cut off half-way: no answer from it, the second's stands.
    EXPECT_EQ(manager->trimDetectedOnSystem(), 1);
    EXPECT_EQ(manager->probesRunning(), 0);
}

TEST_F(TrimProbe, AToolThatCannotStartEndsTheReadOnceWithNothing) {
    fs::remove(root + "/usr/sbin/system_profiler");
    ZNTTrimEnablerUtils::querySystemForTrimStatus();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return completions == 1; }, 60));
    RunLoop::main().runUntil([] { return false; }, 0.3);  // room for a second completion, if one came
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(manager->trimDetectedOnSystem(), 0);
    EXPECT_EQ(manager->probesRunning(), 0);
}

TEST(SystemProfilerTool, AnswersOnlyTheProbesArgumentsWithAStorageReport) {
    ProgramResult other = runProgram({QUORVA_BUILD_DIR "/system-root/usr/sbin/system_profiler", "-xml"});
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.err, "usage: system_profiler -detailLevel mini -xml\n");
    EXPECT_EQ(other.out, "");

    // This machine's own disks: whatever they are, each is on the path the probe reads, with "Yes"
    // or "No".
    ScopedEnv noFixture("QUORVA_SYSTEM_PROFILER_FIXTURE", "");
    ProgramResult report = runProgram({QUORVA_BUILD_DIR "/system-root/usr/sbin/system_profiler", "-detailLevel", "mini", "-xml"});
    ASSERT_EQ(report.status, 0) << report.err;
    std::optional<Value> parsed = PropertyList::parse(report.out);
    ASSERT_TRUE(parsed && parsed->isArray());
    for (const Value& section : *parsed->asArray()) {
        const Value::Array* controllers = section.asDictionary()->at("_items").asArray();
        for (const Value& controller : *controllers) {
            if (!controller.asDictionary()->contains("_items")) continue;
            for (const Value& disk : *controller.asDictionary()->at("_items").asArray()) {
                const std::string* trim = disk.asDictionary()->at("spsata_trim_support").asString();
                ASSERT_NE(trim, nullptr);
                EXPECT_TRUE(*trim == "Yes" || *trim == "No") << *trim;
            }
        }
    }
}

}  // namespace

// Reads are parsed off the main thread, but their states are set, and their completions posted,
// in the order the reads finished: a large report that takes long to parse never overrides the
// answer of a small one that finished after it.
TEST_F(TrimProbe, ReadsTakeEffectInTheOrderTheyFinished) {
    auto finished = [](const std::string& report) {
        Value::Data bytes(report.begin(), report.end());
        return std::make_unique<NSNotification>(NSFileHandleReadToEndOfFileCompletionNotification, nullptr,
                                                Dict{{NSFileHandleNotificationDataItem, Value(std::move(bytes))}});
    };
    std::string no = hugeReport(3000);
    no.replace(no.rfind("Yes"), 3, "No");
    manager->setTrimDetectedOnSystem(0);
    int before = completions;
    auto first = finished(no), second = finished(reportWith(Value("Yes")));
    manager->probeStarted();
    manager->probeStarted();
    manager->systemProfileReadCompleted(first.get());
    manager->systemProfileReadCompleted(second.get());
    EXPECT_EQ(completions, before) << "nothing is posted before the parse is done";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return completions == before + 2; }, 60));
    EXPECT_EQ(manager->trimDetectedOnSystem(), 1);
    EXPECT_EQ(manager->probesRunning(), 0);
}
