// One key and one setting travelling through the whole system, and the requests between the two
// deliverables: the agent asking for the pane and then its tab, the agent's menu rotating the
// display under the pane's eyes, hidden-at-start set in the pane and met by a freshly started
// agent. Everything is observed from outside.
#include "tests/e2e/system/SystemSession.h"

#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/MachineEventLines.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using nlohmann::json;

constexpr long kTagA = 43;
constexpr long kTagShift = 55;

// One line per post: "down 0 flags 0x20000", so a sequence compares whole.
std::string describe(const json& e) {
    static const char* names[] = {"null", "", "", "", "", "", "", "", "", "", "down", "up", "flags", "", "system"};
    int type = e.value("type", -1);
    char text[96];
    std::snprintf(text, sizeof text, "%s %d flags 0x%x", type >= 0 && type <= 14 ? names[type] : "?",
                  e.value("keyCode", -1), e.value("flags", 0u));
    return text;
}

std::vector<std::string> describeFrom(const std::vector<json>& events, size_t first) {
    std::vector<std::string> out;
    for (size_t i = first; i < events.size(); ++i) out.push_back(describe(events[i]));
    return out;
}

using Roads = SystemSession;

TEST_F(Roads, ShiftThenATypesCapitalAAndReleasesTheLatchWithPlainTitlesAfter) {
    startAgent();
    std::string plain = read({"--tag", std::to_string(kTagA)}, kAgentName).value("title", "");
    size_t before = agentHID().size();

    ASSERT_EQ(vm({"tap", std::to_string(kTagShift), "--process", kAgentName}).status, 0);
    ASSERT_TRUE(eventually([&] { return read({"--tag", std::to_string(kTagShift)}, kAgentName).value("state", 0) == 1; }));
    std::string shifted = read({"--tag", std::to_string(kTagA)}, kAgentName).value("title", "");
    EXPECT_NE(shifted, plain);

    ASSERT_EQ(vm({"tap", std::to_string(kTagA), "--process", kAgentName}).status, 0);
    ASSERT_TRUE(eventually([&] { return agentHID().size() >= before + 4; }));
    std::vector<std::string> expected{"flags 56 flags 0x20000", "down 0 flags 0x20000", "up 0 flags 0x20000",
                                      "flags 56 flags 0x0"};
    EXPECT_EQ(describeFrom(agentHID(), before), expected);
    for (const json& e : agentHID()) EXPECT_EQ(e.value("status", -1), 0) << e.dump();

    EXPECT_EQ(read({"--tag", std::to_string(kTagShift)}, kAgentName).value("state", 1), 0);
    EXPECT_TRUE(eventually([&] { return read({"--tag", std::to_string(kTagA)}, kAgentName).value("title", "") == plain; }));
}

TEST_F(Roads, TheTransparencySliderIsStoredAnnouncedAndAppliedToThePanel) {
    startAgent();
    startHost();
    ChildProcess listener({programPath("quorva-notify"), "listen"}, {.stdoutFile = dir.file("heard")});
    // The listener is connected once it hears something: a probe posted until it arrives.
    ASSERT_TRUE(eventually([&] {
        runProgram({programPath("quorva-notify"), "post", "com.quorva.test.probe"});
        return readFile(dir.file("heard")).find("com.quorva.test.probe") != std::string::npos;
    }));

    ASSERT_EQ(vm({"set-value", "--outlet", "transparancySlider", "0.25", "--process", kHostName}).status, 0);

    // The panel's opacity is what the transparency leaves.
    EXPECT_TRUE(eventually([&] { return std::abs(alpha(kAgentName) - 0.75) < 1e-6; }));
    ProgramResult stored = runProgram({programPath("quorva-defaults"), "read", "com.quorva.quorprefs", "KeyboardTransparancy"});
    EXPECT_EQ(stored.status, 0) << stored.err;
    EXPECT_NEAR(std::stod(stored.out.empty() ? "-1" : stored.out), 0.25, 1e-6);
    EXPECT_TRUE(eventually([&] {
        return readFile(dir.file("heard")).find("\"com.quorva.quorprefs.keyboard.window.dims\"") != std::string::npos;
    }));
}

TEST_F(Roads, ARotationFromTheAgentsMenuMovesThePanesSelectedCell) {
    startAgent();
    startHost();
    ASSERT_EQ(vm({"click", "--title", "90\u00b0", "--process", kAgentName}).status, 0);
    EXPECT_TRUE(eventually([&] {
        json status = json::parse(vm({"status"}).out, nullptr, false);
        return status.is_object() && status["displays"][0].value("rotation", 0) == 90;
    }));
    // The orientation cells' value is the selected cell's tag, the orientation.
    EXPECT_TRUE(eventually([&] { return read({"--outlet", "matrix"}, kHostName).value("value", -1.0) == 90; }));
}

// Seconds since 1970 on the wall clock, as the machine's events count them.
double wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST_F(Roads, TheDisplaySettingsItemAsksForThePaneAndRequestsTheDisplayTabAFewTenthsLater) {
    startAgent();
    std::optional<double> requested;
    std::optional<int64_t> tab;
    auto observer = NSDistributedNotificationCenter::defaultCenter()->addObserverForName(
        "com.quorva.quorprefs.gototab", std::nullopt, [&](NSNotification* n) {
            requested = wallNow();
            const Value::Dictionary* info = n->userInfo();
            auto value = info ? info->find("value") : Value::Dictionary::const_iterator();
            if (info && value != info->end() && value->second.asInteger()) tab = *value->second.asInteger();
        });

    ASSERT_EQ(vm({"click", "--title", "Display settings\u2026", "--process", kAgentName}).status, 0);
    ASSERT_TRUE(eventually([&] { return requested.has_value(); }));
    NSDistributedNotificationCenter::defaultCenter()->removeObserver(observer.get());

    auto scripts = machineEventLines(machine, "script");
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0].value("source", "").find("com.quorva.Quorva-System"), std::string::npos);
    double delay = *requested - scripts[0].value("t", 0.0);
    EXPECT_GE(delay, 0.3);  // 0.35 s, less what the two clocks disagree on
    EXPECT_LT(delay, 5.0);  // and delivered at once, with room for a loaded machine
    EXPECT_EQ(tab, 1);
    ASSERT_TRUE(eventually([&] { return visible(kHostName); }));
    EXPECT_TRUE(eventually([&] { return read({"--title", "Display"}, kHostName).value("state", 0) == 1; }));
}

TEST_F(Roads, HiddenAtStartSetInThePaneKeepsAFreshAgentsPanelHiddenAndItsMenuShowsTheFlag) {
    startHost();
    ASSERT_EQ(vm({"click", "--title", "Keep the keyboard hidden when it starts", "--process", kHostName}).status, 0);
    ASSERT_TRUE(eventually([&] { return readFile(markerFile()) == "1\n"; })) << readFile(markerFile());

    startAgent(false);
    ASSERT_TRUE(eventually([&] { return read({"--title", "Hidden at start"}, kAgentName).value("state", 0) == 1; }));
    // The start-up show would come one second after launching; give it room to (wrongly) happen.
    RunLoop::main().runUntil([] { return false; }, 2.5);
    EXPECT_TRUE(agent->isRunning());
    EXPECT_FALSE(visible(kAgentName));
}

}  // namespace
