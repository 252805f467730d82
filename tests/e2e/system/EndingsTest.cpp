// The three ways the agent ends (SIGTERM, Quit in its menu, the pane's reset button): each one
// leaves no latched modifier behind in the HID stream, and the reset also restores the panel.
#include "tests/e2e/system/SystemSession.h"

#include <signal.h>

#include <functional>
#include <ostream>

namespace {

using nlohmann::json;

constexpr int kFlagsChanged = 12;
constexpr const char* kLatchedTags[] = {"55", "68"};  // shift, control

class Endings;

struct Ending {
    const char* name;
    bool needsHost;
    std::function<void(Endings&)> end;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class Endings : public SystemSession, public testing::WithParamInterface<Ending> {
public:
    using SystemSession::agent;
    using SystemSession::vm;
};

TEST_P(Endings, LeaveNoLatchedModifierInTheHIDStream) {
    startAgent();
    if (GetParam().needsHost) startHost();
    for (const char* tag : kLatchedTags) ASSERT_EQ(vm({"tap", tag, "--process", kAgentName}).status, 0);
    ASSERT_TRUE(eventually([&] {
        auto events = agentHID();
        return !events.empty() && events.back().value("type", 0) == kFlagsChanged &&
               events.back().value("flags", 0u) == (0x20000u | 0x40000u);
    })) << "the two latches were not posted";

    GetParam().end(*this);
    ASSERT_TRUE(eventually([&] { return !agent->isRunning(); })) << "the agent did not end";
    EXPECT_EQ(agent->wait(), 0);

    auto events = agentHID();
    std::erase_if(events, [](const json& e) { return e.value("type", 0) != kFlagsChanged; });
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().value("flags", 1u), 0u) << events.back().dump();
}

INSTANTIATE_TEST_SUITE_P(
    Agent, Endings,
    testing::Values(Ending{"SIGTERM", false, [](Endings& s) { s.agent->sendSignal(SIGTERM); }},
                    Ending{"Quit", false,
                           // The agent may be gone before it answers the click: its end is what counts.
                           [](Endings& s) { s.vm({"click", "--title", "Quit", "--process", "Clavora"}); }},
                    Ending{"Reset", true,
                           [](Endings& s) {
                               ProgramResult r = s.vm(
                                   {"click", "--title", "Reset Keyboard Window", "--process", "quorva-settings"});
                               EXPECT_EQ(r.status, 0) << r.err;
                           }}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
