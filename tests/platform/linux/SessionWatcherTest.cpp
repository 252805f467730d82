// The session watcher on private buses: the screen saver's signal on the session bus and a fake
// logind's on the stand-in system bus become the screen saver's and the lock's notifications in
// this process, the screen saver's engine in front, and releases of the keys held down.
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/linux/ScreenSaverFront.h"
#include "platform/linux/SessionWatcher.h"
#include "tests/support/FakeLogind.h"
#include "tests/support/PrivateBus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

namespace {

constexpr int32_t kEditorPid = 100;

// The desktop's own processes: an editor in front.
class EditorDesktop : public CarbonBackend {
public:
    std::vector<ProcessDescription> processes() override { return {editor}; }
    std::optional<ProcessDescription> process(int32_t pid) override {
        // One pid is known here; each other pid gives nullopt, as for a process that has ended.
        return pid == kEditorPid ? std::optional(editor) : std::nullopt;
    }
    std::optional<ProcessDescription> frontProcess() override { return editor; }
    // Kept so that a test can play a switch made by the desktop by calling switched(pid) itself.
    void setFrontSwitchedHandler(FrontSwitched handler) override { switched = std::move(handler); }
    bool registerHotKey(uint16_t, uint32_t) override { return false; }
    void unregisterHotKey(uint16_t, uint32_t) override {}
    void setHotKeyHandler(HotKeyEvent) override {}

    ProcessDescription editor{kEditorPid, "Editor", "/usr/bin/editor", "", 1000};
    FrontSwitched switched;
};

class SessionWatching : public testing::Test {
protected:
    void SetUp() override {
        front.setFrontSwitchedHandler([this](int32_t pid) {
            // The name is looked up during the callback, so the front must already know the new
            // process when it reports the switch; "?" in the list means that it did not.
            auto process = front.process(pid);
            switches.push_back(process ? process->name : "?");
        });
        // With neither a name nor an object to filter by, an unexpected notification lands in the
        // list as well and fails the exact comparisons.
        observer = NSDistributedNotificationCenter::defaultCenter()->addObserverForName(
            std::nullopt, std::nullopt, [this](NSNotification* n) { notifications.push_back(n->name()); });
        // Listening starts before there is a watcher, so a notification reposted on the session
        // bus at any time in the test would be heard.
        onTheBus.listen("com.quorva.DistributedNotifications", "Posted");
    }
    // The block captures this fixture while the center is shared by the whole process; left in
    // place, it would be called after the fixture is gone.
    void TearDown() override { NSDistributedNotificationCenter::defaultCenter()->removeObserver(observer.get()); }

    void startWatching() {
        watcher.emplace(front, [this] { ++released; });
        // A signal sent before the watcher listens would be lost, so the tests emit only after
        // this wait. A failure here leaves this function but not the test that called it.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return watcher->followsScreenSaver() && !watcher->isAskingForSession(); }));
    }
    bool waitForNotifications(size_t count) {
        // Counts what has come since SetUp, not what is new: a test that has waited for 1 passes 3
        // to wait for two more.
        return RunLoop::main().runUntil([&] { return notifications.size() >= count; }, 10);
    }
    static void activeChanged(BusPeer& screenSaver, const char* path, bool active) {
        // sd-bus takes a 'b' from the variable arguments as an int, hence the conversion.
        screenSaver.emit(path, "org.freedesktop.ScreenSaver", "ActiveChanged",
                         [active](sd_bus_message* m) { sd_bus_message_append(m, "b", int(active)); });
    }

    // Members are destroyed in reverse order: the watcher goes first, while the counter its
    // callback raises, the front it drives and both buses still exist.
    PrivateBus sessionBus;
    PrivateBus systemBus{PrivateBus::Kind::System};
    BusPeer onTheBus{MainLoopBus::Kind::Session};
    EditorDesktop desktop;
    ScreenSaverFront front{desktop};
    std::shared_ptr<NSObject> observer;
    std::vector<std::string> notifications;
    std::vector<std::string> switches;  // names of the processes that came to the front
    int released = 0;
    std::optional<SessionWatcher> watcher;
};

TEST_F(SessionWatching, TheScreenSaverPutsItsEngineInFrontAndIsNotifiedInThisProcessOnly) {
    FakeLogind logind({.pidsInSession = {getpid()}});
    startWatching();
    BusPeer screenSaver(MainLoopBus::Kind::Session);
    activeChanged(screenSaver, "/org/freedesktop/ScreenSaver", true);
    // One notification belongs to the start: didstart. The two others come with the end.
    ASSERT_TRUE(waitForNotifications(1));
    EXPECT_EQ(front.frontProcess()->name, "ScreenSaverEngine");
    EXPECT_EQ(front.process(ScreenSaverFront::kEnginePid)->name, "ScreenSaverEngine");
    EXPECT_EQ(released, 1) << "keys held down are released as the screen saver starts";

    // The state is active already, so this must add neither a second didstart nor a second
    // release; the exact list and the count of 1 below show it.
    activeChanged(screenSaver, "/ScreenSaver", true);  // the same news on a second path
    activeChanged(screenSaver, "/org/freedesktop/ScreenSaver", false);
    ASSERT_TRUE(waitForNotifications(3));
    // The condition is never true, so the loop runs for the whole 0.1 and a surplus notification
    // has time to arrive before the lists are compared.
    RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(notifications, (std::vector<std::string>{"com.apple.screensaver.didstart",
                                                       "com.apple.screensaver.willstop",
                                                       "com.apple.screensaver.didstop"}));
    EXPECT_EQ(switches, (std::vector<std::string>{"ScreenSaverEngine", "Editor"}));
    EXPECT_EQ(front.frontProcess()->name, "Editor");
    EXPECT_FALSE(front.process(ScreenSaverFront::kEnginePid)) << "the engine is gone with the screen saver";
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(onTheBus.heard().empty()) << "every process hears the desktop for itself; nothing is reposted";
}

TEST_F(SessionWatching, ADesktopSwitchWhileTheScreenSaverRunsKeepsTheFrontItGave) {
    // No logind answers on the system bus in this test; the screen saver is followed all the same.
    startWatching();
    BusPeer screenSaver(MainLoopBus::Kind::Session);
    activeChanged(screenSaver, "/org/freedesktop/ScreenSaver", true);
    ASSERT_TRUE(waitForNotifications(1));
    desktop.switched(kEditorPid);  // the locker's dialog, say, took the front
    // The desktop's own switch wins over the engine although the screen saver is still active.
    EXPECT_EQ(front.frontProcess()->name, "Editor");
    activeChanged(screenSaver, "/org/freedesktop/ScreenSaver", false);
    ASSERT_TRUE(waitForNotifications(3));
    RunLoop::main().runUntil([] { return false; }, 0.1);
    // The second entry comes from the desktop's switch. When the screen saver ends, the editor is
    // in front already, so no third entry follows.
    EXPECT_EQ(switches, (std::vector<std::string>{"ScreenSaverEngine", "Editor"}));
}

TEST_F(SessionWatching, LogindsLockAndSleepReleaseHeldKeysAndTheLockIsNotified) {
    FakeLogind logind({.pidsInSession = {getpid()}});
    startWatching();
    EXPECT_EQ(watcher->sessionPath(), FakeLogind::kSessionPath);
    logind.emitLock();
    ASSERT_TRUE(waitForNotifications(1));
    EXPECT_EQ(released, 1) << "released before the locker takes the keyboard";
    logind.emitUnlock();
    // Sleeping and waking post no notification. The second lock is emitted after them on the same
    // connection, so once its notification is here, the sleep signals have been handled too.
    logind.emitPrepareForSleep(true);
    logind.emitPrepareForSleep(false);
    logind.emitLock();
    ASSERT_TRUE(waitForNotifications(3));
    EXPECT_EQ(notifications, (std::vector<std::string>{"com.apple.screenIsLocked", "com.apple.screenIsUnlocked",
                                                       "com.apple.screenIsLocked"}));
    EXPECT_EQ(released, 3) << "the lock, the sleep and the second lock; waking releases nothing";
    // The first question found the session, so neither of the fallbacks was asked.
    EXPECT_EQ(logind.questions(), (std::vector<std::string>{"GetSessionByPID " + std::to_string(getpid())}));
}

TEST_F(SessionWatching, OnlyLogindsSignalsForThisSessionCount) {
    FakeLogind logind({.pidsInSession = {getpid()}});
    startWatching();
    BusPeer impostor(MainLoopBus::Kind::System);
    // Path, interface and member are those of a real lock; only the sender differs, so a watcher
    // that ignored the sender would fail here.
    impostor.emit(FakeLogind::kSessionPath, "org.freedesktop.login1.Session", "Lock");
    // Its ping's answer comes after the bus has passed the impostor's signal on.
    impostor.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer", "Ping");
    // Now the sender is right and the path is another session's.
    logind.peer().emit("/org/freedesktop/login1/session/c2", "org.freedesktop.login1.Session", "Lock");
    // The last signal serves as a marker: once its notification has come, the foreign session's
    // lock, sent before it by the same peer, has been passed over.
    logind.emitUnlock();
    ASSERT_TRUE(waitForNotifications(1));
    RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(notifications, (std::vector<std::string>{"com.apple.screenIsUnlocked"}));
    EXPECT_EQ(released, 0);
}

TEST_F(SessionWatching, TheSessionIsFoundByPidElseByItsIdElseAsTheDisplaySession) {
    const std::string byPid = "GetSessionByPID " + std::to_string(getpid());
    struct Case {
        bool inSession;
        const char* sessionId;  // XDG_SESSION_ID, "" for none
        bool displaySession;
        std::vector<std::string> questions;
        bool found;
    };
    // Each row lists the questions up to the first one answered. In the last row the pid is in no
    // session, c9 is unknown and there is no display session, so all three are asked and nothing
    // is found.
    const Case cases[] = {
        {true, "c1", true, {byPid}, true},
        {false, "c1", false, {byPid, "GetSession c1"}, true},
        {false, "", true, {byPid, "GetSession auto"}, true},  // a user service's process
        {false, "c9", false, {byPid, "GetSession c9", "GetSession auto"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "in session " << c.inSession << ", id '" << c.sessionId << "'");
        ScopedEnv id("XDG_SESSION_ID", c.sessionId);
        // A new logind for each case, so questions() holds this case's questions alone.
        FakeLogind logind({.pidsInSession = c.inSession ? std::set<pid_t>{getpid()} : std::set<pid_t>{},
                           .displaySession = c.displaySession});
        // Capturing starts before the watcher does, because the line about a missing session is
        // written while it asks.
        testing::internal::CaptureStderr();
        startWatching();
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(logind.questions(), c.questions);
        EXPECT_EQ(watcher->sessionPath(), c.found ? FakeLogind::kSessionPath : "");
        // Compares two truths: the line must be there when no session was found and must be absent
        // when one was.
        EXPECT_EQ(log.find("session: logind knows no session of this process") != std::string::npos, !c.found) << log;
        // The watcher is a member and would outlive the loop body; it is dropped here while this
        // case's logind is still on the bus.
        watcher.reset();
    }
}

TEST(SessionWatcherWithoutLogind, AMissingSystemBusOrLogindIsOneLineAndTheScreenSaverStillCounts) {
    PrivateBus sessionBus;
    std::optional<PrivateBus> systemBus;
    // The round without a system bus has to come first, since the bus made in the second stays
    // until the test ends.
    for (bool withSystemBus : {false, true}) {
        SCOPED_TRACE(withSystemBus ? "a system bus without logind" : "no system bus");
        if (withSystemBus) systemBus.emplace(PrivateBus::Kind::System);
        EditorDesktop desktop;
        ScreenSaverFront front(desktop);
        testing::internal::CaptureStderr();
        // The release callback is empty, so the start of the screen saver below also has to work
        // with nothing to call.
        SessionWatcher watcher(front, {});
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return watcher.followsScreenSaver() && !watcher.isAskingForSession(); }));
        std::string log = testing::internal::GetCapturedStderr();
        // One newline in all: the missing logind is reported once, and following the screen saver
        // adds no line.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(withSystemBus ? "session: no logind on the system bus" : "session: no system bus"),
                  std::string::npos)
            << log;

        BusPeer screenSaver(MainLoopBus::Kind::Session);
        screenSaver.emit("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                         [](sd_bus_message* m) { sd_bus_message_append(m, "b", 1); });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return front.engineInFront(); }));
    }
}

}  // namespace
