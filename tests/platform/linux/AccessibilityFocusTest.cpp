// The text focus from the accessibility bus, against the tests' own stand-ins: org.a11y.Bus on a
// private session bus, and on the stand-in system bus (playing the accessibility bus) a registry
// and an application whose objects answer for their state and extents and send focus changes.
#include "platform/linux/AccessibilityFocus.h"
#include "tests/support/BusPeer.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kEvents = "org.a11y.atspi.Event.Object";

// org.a11y.Bus: answers GetAddress with an address, or with an error when it has none.
class FakeAccessibilityLauncher {
public:
    explicit FakeAccessibilityLauncher(std::optional<std::string> address) : address_(std::move(address)) {
        sd_bus_add_object_vtable(peer_.get(), &vtable_, "/org/a11y/bus", "org.a11y.Bus", kVtable, this);
        peer_.own("org.a11y.Bus");
    }
    ~FakeAccessibilityLauncher() { sd_bus_slot_unref(vtable_); }

    int getAddress(sd_bus_message* call) {
        if (!address_) return sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.Failed", "no bus launched");
        return sd_bus_reply_method_return(call, "s", address_->c_str());
    }

private:
    static const sd_bus_vtable kVtable[];
    BusPeer peer_{MainLoopBus::Kind::Session};
    std::optional<std::string> address_;
    sd_bus_slot* vtable_ = nullptr;
};

const sd_bus_vtable FakeAccessibilityLauncher::kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetAddress", "", "s", busCallback<&FakeAccessibilityLauncher::getAddress>, 0), SD_BUS_VTABLE_END};

// The registry: takes every registration, or refuses them all.
class FakeRegistry {
public:
    explicit FakeRegistry(bool accepts) : accepts_(accepts) {
        sd_bus_add_object_vtable(peer_.get(), &vtable_, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", kVtable,
                                 this);
        peer_.own("org.a11y.atspi.Registry");
    }
    ~FakeRegistry() { sd_bus_slot_unref(vtable_); }

    int registerEvent(sd_bus_message* call) {
        const char* event = nullptr;
        sd_bus_message_read(call, "s", &event);
        if (!accepts_) return sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.AccessDenied", "not now");
        events.push_back(event ? event : "");
        return sd_bus_reply_method_return(call, "");
    }

    std::vector<std::string> events;

private:
    static const sd_bus_vtable kVtable[];
    BusPeer peer_{MainLoopBus::Kind::System};
    bool accepts_;
    sd_bus_slot* vtable_ = nullptr;
};

const sd_bus_vtable FakeRegistry::kVtable[] = {
    SD_BUS_VTABLE_START(0), SD_BUS_METHOD("RegisterEvent", "s", "", busCallback<&FakeRegistry::registerEvent>, 0),
    SD_BUS_VTABLE_END};

// An application's objects by path: each with its first state word and, for those that have one,
// the extents of its component in screen pixels. An object it does not have answers neither.
class FakeApplication {
public:
    struct Object {
        uint32_t state = 0;
        std::optional<std::array<int32_t, 4>> extents;
    };
    explicit FakeApplication(std::map<std::string, Object> objects) : objects_(std::move(objects)) {
        for (const auto& [path, object] : objects_) {
            sd_bus_slot* slot = nullptr;
            sd_bus_add_object_vtable(peer_.get(), &slot, path.c_str(), "org.a11y.atspi.Accessible", kAccessible, this);
            slots_.push_back(slot);
            if (!object.extents) continue;
            sd_bus_add_object_vtable(peer_.get(), &slot, path.c_str(), "org.a11y.atspi.Component", kComponent, this);
            slots_.push_back(slot);
        }
    }
    ~FakeApplication() {
        for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
    }

    void focus(const std::string& path, bool gained) {
        peer_.emit(path, kEvents, "StateChanged", [gained](sd_bus_message* m) {
            sd_bus_message_append(m, "siiva{sv}", "focused", int32_t(gained), int32_t(0), "i", int32_t(0), 0);
        });
    }
    void otherChange(const std::string& path) {
        peer_.emit(path, kEvents, "StateChanged", [](sd_bus_message* m) {
            sd_bus_message_append(m, "siiva{sv}", "showing", int32_t(1), int32_t(0), "i", int32_t(0), 0);
        });
    }

    int getState(sd_bus_message* call) {
        return sd_bus_reply_method_return(call, "au", 2, objects_.at(sd_bus_message_get_path(call)).state, 0u);
    }
    int getExtents(sd_bus_message* call) {
        uint32_t coordinates = 99;
        sd_bus_message_read(call, "u", &coordinates);
        if (coordinates != 0) return sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.InvalidArgs", "screen only");
        const auto& e = *objects_.at(sd_bus_message_get_path(call)).extents;
        return sd_bus_reply_method_return(call, "(iiii)", e[0], e[1], e[2], e[3]);
    }

private:
    static const sd_bus_vtable kAccessible[];
    static const sd_bus_vtable kComponent[];
    BusPeer peer_{MainLoopBus::Kind::System};
    std::map<std::string, Object> objects_;
    std::vector<sd_bus_slot*> slots_;
};

const sd_bus_vtable FakeApplication::kAccessible[] = {
    SD_BUS_VTABLE_START(0), SD_BUS_METHOD("GetState", "", "au", busCallback<&FakeApplication::getState>, 0),
    SD_BUS_VTABLE_END};
const sd_bus_vtable FakeApplication::kComponent[] = {
    SD_BUS_VTABLE_START(0), SD_BUS_METHOD("GetExtents", "u", "(iiii)", busCallback<&FakeApplication::getExtents>, 0),
    SD_BUS_VTABLE_END};

constexpr uint32_t kEditable = 1u << 7, kFocusable = 1u << 11, kShowing = 1u << 25;

// Pixels of a 1000-pixel-high screen at scale 2, as the window server would give them.
NSRect screenRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    return NSMakeRect(x / 2.0, (1000 - y - height) / 2.0, width / 2.0, height / 2.0);
}

class AccessibilityFocusing : public testing::Test {
protected:
    void follow() {
        focus.setTextFocusHandler([this](const TextFocusState& state) { reports.push_back(state); });
    }
    bool waitForReports(size_t count) {
        return RunLoop::main().runUntil([&] { return reports.size() >= count; }, 10);
    }
    // Follows with the launcher answering `address`, and returns the one log line it says.
    std::string followAndTell(std::optional<std::string> address) {
        FakeAccessibilityLauncher launcher(std::move(address));
        testing::internal::CaptureStderr();
        follow();
        RunLoop::main().runUntil([] { return false; }, 0.3);
        return testing::internal::GetCapturedStderr();
    }

    PrivateBus sessionBus;
    PrivateBus accessibilityBus{PrivateBus::Kind::System};
    AccessibilityFocus focus{screenRect};
    std::vector<TextFocusState> reports;
};

}  // namespace

TEST_F(AccessibilityFocusing, EachFocusedObjectIsAskedWhetherItTakesTextAndWhereItIs) {
    FakeAccessibilityLauncher launcher(accessibilityBus.address());
    FakeRegistry registry(true);
    FakeApplication application({
        {"/entry", {kEditable | kFocusable | kShowing, std::array<int32_t, 4>{100, 200, 300, 40}}},
        {"/button", {kFocusable | kShowing, std::array<int32_t, 4>{100, 260, 80, 40}}},
        {"/terminal", {kEditable | kFocusable, std::nullopt}},
    });
    follow();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return focus.isListening(); }, 10));
    EXPECT_EQ(registry.events, std::vector<std::string>{"object:state-changed:focused"});

    struct Step {
        const char* path;
        bool gained;
        std::optional<TextFocusState> reported;  // none: nothing new is reported
    };
    const Step steps[] = {
        {"/entry", true, TextFocusState{true, NSMakeRect(50, 380, 150, 20)}},
        {"/button", false, std::nullopt},  // an object that has not the focus losing it
        {"/entry", false, TextFocusState{false, std::nullopt}},
        {"/button", true, TextFocusState{false, std::nullopt}},
        {"/terminal", true, TextFocusState{true, std::nullopt}},  // editable, no component to place it
        {"/gone", true, TextFocusState{false, std::nullopt}},     // no such object
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.path) + (step.gained ? " gains" : " loses"));
        size_t before = reports.size();
        application.otherChange(step.path);  // other state changes are no focus changes
        application.focus(step.path, step.gained);
        if (step.reported) {
            ASSERT_TRUE(waitForReports(before + 1));
            EXPECT_EQ(reports.back(), *step.reported);
        } else {
            RunLoop::main().runUntil([] { return false; }, 0.2);
        }
        EXPECT_EQ(reports.size(), before + (step.reported ? 1 : 0));
    }

    focus.setTextFocusHandler(nullptr);
    EXPECT_FALSE(focus.isListening());
    application.focus("/entry", true);
    RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(reports.size(), std::size(steps) - 1) << "stopped following, nothing more is reported";
}

TEST_F(AccessibilityFocusing, WithoutAnAccessibilityBusOneLineSaysSoAndNothingIsReported) {
    struct Case {
        const char* name;
        std::optional<std::string> address;
        const char* says;
    };
    const Case cases[] = {
        {"no bus launched", std::nullopt, "accessibility: no accessibility bus (no bus launched); text fields are not followed"},
        {"a program to run", std::string("unixexec:path=/bin/sh"),
         "accessibility: cannot open the accessibility bus (not a local socket address); text fields are not followed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(followAndTell(c.address), std::string(c.says) + "\n");
        focus.setTextFocusHandler(nullptr);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(AccessibilityFocusing, ARegistryThatRefusesIsOneLine) {
    FakeRegistry registry(false);
    EXPECT_EQ(followAndTell(accessibilityBus.address()),
              "accessibility: the accessibility registry did not take the focus events (not now); text fields are not "
              "followed\n");
    EXPECT_FALSE(focus.isListening());
}

TEST(AccessibilityFocusAlone, WithoutASessionBusOneLineSaysSo) {
    ScopedEnv nowhere("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorva-test-bus");
    AccessibilityFocus focus(screenRect);
    testing::internal::CaptureStderr();
    focus.setTextFocusHandler([](const TextFocusState&) { ADD_FAILURE() << "nothing to report"; });
    RunLoop::main().runUntil([] { return false; }, 0.2);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("accessibility: no session bus (", 0), 0u) << said;
    EXPECT_NE(said.find("); text fields are not followed\n"), std::string::npos) << said;
}
