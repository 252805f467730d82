// Faults met by the agent and the settings host while they run: the session bus going away and
// coming back, a settings file replaced by garbage, a root without the hardware report tool, a
// machine without a HID system, and a flood of malformed and well-formed notifications from
// another process.
#include "tests/e2e/system/SystemSession.h"

#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kDims = "com.quorva.quorprefs.keyboard.window.dims";

// Resident memory of a process in kB, from /proc; -1 when it cannot be read.
long residentKB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// CPU time the process has used, in seconds (from /proc).
double cpuSeconds(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t end = stat.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::strtol(field.c_str(), nullptr, 10);  // utime, stime
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

class Faults : public SystemSession {
protected:
    // The slider moved in the pane reaches the agent's panel: both ends and the bus between work.
    bool sliderReachesThePanel(const char* transparency) {
        ProgramResult moved = vm({"set-value", "--outlet", "transparancySlider", transparency, "--process", kHostName});
        EXPECT_EQ(moved.status, 0) << moved.err;
        return showsTransparency(transparency);
    }
    // The panel's opacity is what is left of the transparency.
    bool showsTransparency(const char* transparency, double seconds = 20) {
        return eventually([&] { return std::abs(alpha(kAgentName) - (1 - std::stod(transparency))) < 1e-6; }, seconds);
    }
    std::string readSetting(const char* key) {
        return runProgram({programPath("quorva-defaults"), "read", "com.quorva.quorprefs", key}).out;
    }
};

TEST_F(Faults, TheBusDaemonRestartedWhileBothRunIsReportedOnceByEachAndCarriesSettingsAgain) {
    startAgent();
    startHost();
    ASSERT_TRUE(sliderReachesThePanel("0.7"));

    bus.stop();
    const char* lost = "lost the session bus";
    EXPECT_TRUE(eventually([&] { return logged(agentLog, lost) > 0 && logged(hostLog, lost) > 0; }));
    bus.start();
    const char* back = "reconnected to the session bus";
    EXPECT_TRUE(eventually([&] { return logged(agentLog, back) > 0 && logged(hostLog, back) > 0; }));

    EXPECT_TRUE(sliderReachesThePanel("0.3"));
    EXPECT_TRUE(agent->isRunning());
    EXPECT_TRUE(host->isRunning());
    for (const std::string& log : {agentLog, hostLog}) {
        EXPECT_EQ(logged(log, lost), 1) << log;
        EXPECT_EQ(logged(log, back), 1) << log;
    }
}

TEST_F(Faults, ASettingsFileReplacedByGarbageIsMovedAsideAndBothGoOnWithDefaults) {
    startAgent();
    startHost();
    ASSERT_TRUE(sliderReachesThePanel("0.6"));

    const std::string garbage = "\x01\x02 this is no property list <<<";
    writeFile(settingsFile() + ".new", garbage);
    fs::rename(settingsFile() + ".new", settingsFile());

    EXPECT_TRUE(sliderReachesThePanel("0.25"));
    EXPECT_EQ(readSetting("KeyboardTransparancy"), "0.25\n");
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(fs::path(settingsFile()).parent_path()))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), garbage);
    EXPECT_TRUE(agent->isRunning());
    EXPECT_TRUE(host->isRunning());
}

TEST_F(Faults, WithoutTheReportToolTheSystemTabSaysTheTrimStateIsUnavailableAndDoesNotSpin) {
    fs::remove(root + "/usr/sbin/system_profiler");
    startHost();
    ProgramResult clicked = vm({"click", "--title", "System", "--process", kHostName});
    ASSERT_EQ(clicked.status, 0) << clicked.err;
    ASSERT_TRUE(eventually([&] { return read({"--outlet", "trimSSDStatus"}, kHostName).value("stringValue", "") != ""; }));

    // Idle once the probes have failed: a few seconds cost a small part of one second of CPU.
    RunLoop::main().runUntil([] { return false; }, 1);
    double before = cpuSeconds(host->pid());
    RunLoop::main().runUntil([] { return false; }, 3);
    EXPECT_LT(cpuSeconds(host->pid()) - before, 1.0);

    EXPECT_TRUE(host->isRunning());
    EXPECT_EQ(read({"--outlet", "trimHardwareStatus"}, kHostName).value("stringValue", "?"), "TRIM Status Unavailable");
    json button = read({"--outlet", "trimEnabledButton"}, kHostName);
    EXPECT_FALSE(button.value("enabled", true)) << button.dump();
}

TEST_F(Faults, WithoutAHIDSystemTheAgentRunsSaysSoAndItsKeysPostNothing) {
    {
        ScopedEnv absent("QUORVA_VM_HID", "absent");
        startAgent();
    }
    std::string errors = readFile(dir.file("agent.err"));
    EXPECT_NE(errors.find("No cursor device found\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("failed to find the HID system\n"), std::string::npos) << errors;

    for (const char* tag : {"55", "43", "0"}) EXPECT_EQ(vm({"tap", tag, "--process", kAgentName}).status, 0) << tag;
    EXPECT_TRUE(agent->isRunning());
    for (const json& e : agentHID()) EXPECT_NE(e.value("status", 0), 0) << "posted: " << e.dump();
}

TEST_F(Faults, AFloodOfNotificationsFromAnotherProcessLeavesTheAgentRunningWithFlatMemory) {
    // A small quarantine, so that memory the agent has freed shows as freed.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ScopedEnv quarantine("ASAN_OPTIONS", std::string(asan ? asan : "") + ":quarantine_size_mb=4");
    startAgent();
    startHost();
    auto* center = NSDistributedNotificationCenter::defaultCenter();
    ASSERT_TRUE(center->isUsingSessionBus());

    // Well-formed settings notices and requests, and payloads no observer can use.
    auto post = [&](int i) {
        switch (i % 6) {
            case 0: center->postNotificationName(kDims, std::nullopt); break;
            case 1: center->postNotificationName("com.quorva.quorprefs.keyboard.window.repeat", "junk"); break;
            case 2:
                center->postNotificationName("com.quorva.quorprefs.gototab", std::nullopt,
                                             Value::Dictionary{{"value", Value(i % 12 - 6)}});
                break;
            case 3:
                center->postNotificationName("com.quorva.quorprefs.gototab", std::nullopt,
                                             Value::Dictionary{{"value", Value("Display")}});
                break;
            case 4: center->postNotificationName("", std::nullopt); break;  // nameless: dropped by receivers
            default:
                center->postNotificationName("com.quorva.quorprefs.keyboard.window.delay", std::nullopt,
                                             Value::Dictionary{{"noise", Value(Value::Array(50, Value(i)))}});
        }
    };
    // Signals that are no notification at all, straight on the wire.
    const std::vector<std::vector<std::string>> wrongOnTheWire{
        {"int32:5"}, {"string:" + std::string(kDims)}, {"string:" + std::string(kDims), "string:", "int32:1"}};
    auto sendRaw = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{"dbus-send", "--session", "--type=signal", "/com/quorva/DistributedNotifications",
                                      "com.quorva.DistributedNotifications.Posted"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(runProgram(argv).status, 0);
    };
    // The agent settles after a first round, then reads back a value only a delivered notice brings.
    auto settled = [&](const char* transparency) {
        runProgram({programPath("quorva-defaults"), "write", "com.quorva.quorprefs", "KeyboardTransparancy", "-float",
                    transparency});
        center->postNotificationName(kDims, std::nullopt);
        return showsTransparency(transparency, 40);
    };

    for (int i = 0; i < 600; ++i) post(i);
    for (const auto& raw : wrongOnTheWire) sendRaw(raw);
    ASSERT_TRUE(settled("0.8"));
    long before = residentKB(agent->pid());
    ASSERT_GT(before, 0);

    for (int i = 0; i < 10000; ++i) {
        post(i);
        if (i % 2500 == 0)
            for (const auto& raw : wrongOnTheWire) sendRaw(raw);
    }
    ASSERT_TRUE(settled("0.4"));
    long after = residentKB(agent->pid());

    EXPECT_TRUE(agent->isRunning());
    EXPECT_TRUE(host->isRunning());
    EXPECT_LT(after - before, 32 * 1024) << before << " kB before, " << after << " kB after";
    // Malformed ones are reported, a few times at most rather than once each.
    int dropped = logged(agentLog, "dropped a malformed notification");
    EXPECT_GE(dropped, 1);
    EXPECT_LT(dropped, 100);
}

}  // namespace
