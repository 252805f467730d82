// Each notification between the deliverables, as an observer in another process receives it.
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "shared/settings/SettingsDomain.h"
#include "tests/support/PrivateBus.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

namespace {

TEST(SettingsNotifications, EachReachesAnObserverInAnotherProcessWithItsPayload) {
    PrivateBus bus;  // before the centre connects
    TempDir home;
    ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
    ChildProcess listener({programPath("quorva-notify"), "listen"});
    // The listener subscribes some time after it starts: the first line it prints shows it hears us.
    bool hears = false;
    for (int attempt = 0; attempt < 100 && !hears; ++attempt) {
        NSDistributedNotificationCenter::defaultCenter()->postNotificationName("com.quorva.test.ping", std::nullopt);
        hears = listener.readLine(0.1).has_value();
    }
    ASSERT_TRUE(hears) << "quorva-notify listen printed nothing";

    quorprefs::writeChangedSetting(quorprefs::kKeyRepeat, Value(2.0f));
    quorprefs::writeChangedSetting(quorprefs::kKeyRepeatDelay, Value(3.0f));
    quorprefs::writeChangedSetting(quorprefs::kKeyboardTransparancy, Value(0.5f));
    quorprefs::writeChangedSetting(quorprefs::kMinBrightnessOverride, Value(0));
    quorprefs::postWindowReset();
    quorprefs::postGoToTab(2);

    const std::map<std::string, nlohmann::json> expected = {
        {"com.quorva.quorprefs.keyboard.window.repeat", nullptr},
        {"com.quorva.quorprefs.keyboard.window.delay", nullptr},
        {"com.quorva.quorprefs.keyboard.window.dims", nullptr},
        {"com.quorva.quorprefs.keyboard.brightness-override", nullptr},
        {"com.quorva.quorprefs.keyboard.window.reset", nullptr},
        {"com.quorva.quorprefs.gototab", {{"value", 2}}},
    };
    std::map<std::string, nlohmann::json> received;  // name -> the line
    while (received.size() < expected.size()) {
        auto line = listener.readLine(10);
        ASSERT_TRUE(line) << "missing notifications after " << received.size();
        auto json = nlohmann::json::parse(*line, nullptr, false);
        if (json.is_object() && expected.count(json.value("name", ""))) received[json["name"]] = json;
    }
    for (const auto& [name, userInfo] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(received[name]["object"], nullptr);
        EXPECT_EQ(received[name]["userInfo"], userInfo);
    }
}

}  // namespace
