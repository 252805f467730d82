// How the live backend types: the choice of injector over the session, whether the uinput device
// can be made and QUORVA_INJECTOR; then, on a private X server, the backend that chose: on a
// Wayland session without uinput one log line and XTest typing into an X application, and with
// uinput named the device typing while the X application receives nothing.
#include "platform/x11/InjectorChoice.h"

#include "platform/x11/X11Backend.h"
#include "tests/support/PostedHIDEvents.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/UinputRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

using ::testing::HasSubstr;

// Checks the choice between XTest and a uinput device at two levels: chooseInjector called
// directly over a table of inputs, and X11Backend::open with environment variables that lead to
// such choices. Both are handed a UinputRecorder as the device, and setting its openError to
// EACCES makes it refuse. The backend tests then send key posts through the backend's iokit() and
// look at what the recording X client received or what the recorder was told. Typing stands for
// which of a choice's uinput, notice and error must be set; plain XTest is the case with none of
// them.
enum class Typing { XTest, XTestAfterANotice, Uinput, NotAtAll };

struct Row {
    const char* variable;  // QUORVA_INJECTOR; nullptr: unset
    bool wayland;          // WAYLAND_DISPLAY set
    bool deviceWritable;
    Typing typing;
    const char* says;  // in the notice or the error
    // Whether chooseInjector may touch the device at all. With xtest or an unknown name, or with
    // nothing named on X11, it must not, even where the device is writable.
    bool deviceTried;
};

TEST(InjectorChoice, FollowsTheVariableThenTheSessionThenWhetherTheDeviceCanBeMade) {
    // A name decides before the session does, and an empty variable counts as unset. The same
    // refused device gives a notice and XTest when Wayland led to it, but an error when uinput was
    // asked for by name. Names are matched by case, so "XTest" is unknown.
    const Row rows[] = {
        {nullptr, false, true, Typing::XTest, "", false},
        {nullptr, false, false, Typing::XTest, "", false},
        {"", false, true, Typing::XTest, "", false},
        {nullptr, true, true, Typing::Uinput, "", true},
        {nullptr, true, false, Typing::XTestAfterANotice,
         "x11: on this Wayland session typing reaches X applications only (/dev/uinput: Permission denied)", true},
        {"", true, false, Typing::XTestAfterANotice, "70-quorva-uinput.rules", true},
        {"xtest", false, true, Typing::XTest, "", false},
        {"xtest", true, true, Typing::XTest, "", false},
        {"xtest", true, false, Typing::XTest, "", false},
        {"uinput", false, true, Typing::Uinput, "", true},
        {"uinput", true, true, Typing::Uinput, "", true},
        {"uinput", false, false, Typing::NotAtAll, "QUORVA_INJECTOR=uinput, but /dev/uinput: Permission denied", true},
        {"uinput", true, false, Typing::NotAtAll, "udevadm trigger", true},
        {"nonsense", true, true, Typing::NotAtAll, "unknown injector \"nonsense\" in QUORVA_INJECTOR (injectors: xtest, uinput)", false},
        {"XTest", false, true, Typing::NotAtAll, "unknown injector \"XTest\"", false},
    };
    for (const Row& row : rows) {
        std::ostringstream name;
        name << "QUORVA_INJECTOR=" << (row.variable ? row.variable : "(unset)") << (row.wayland ? ", Wayland" : ", X11")
             << (row.deviceWritable ? ", device writable" : ", device refused");
        UinputRecorder recorder;
        // The system's text for EACCES, "Permission denied", is what the notice and error rows
        // look for.
        if (!row.deviceWritable) recorder.openError = EACCES;
        InjectorChoice choice = chooseInjector(row.variable, row.wayland ? "wayland-0" : nullptr, recorder);

        // The three checks together pin the outcome: at most one of device, notice and error is
        // set, and a row with plain XTest has none.
        EXPECT_EQ(bool(choice.uinput), row.typing == Typing::Uinput) << name.str();
        EXPECT_EQ(!choice.notice.empty(), row.typing == Typing::XTestAfterANotice) << name.str();
        EXPECT_EQ(!choice.error.empty(), row.typing == Typing::NotAtAll) << name.str();
        // At most one of the two strings should hold text, so joining them searches whichever it
        // is. An empty says matches anything.
        EXPECT_THAT(choice.notice + choice.error, HasSubstr(row.says)) << name.str();
        // The notice has to stay on one line; the backend test below counts log lines and expects
        // exactly one.
        EXPECT_EQ(choice.notice.find('\n'), std::string::npos) << name.str();
        EXPECT_EQ(!recorder.calls().empty(), row.deviceTried) << name.str();
    }
}

// Shift latched, then A typed, as the agent posts them.
const std::vector<ExpectedPost> kShiftThenA{flagsChanged(56, NX_SHIFTMASK), keyDown(0, NX_SHIFTMASK),
                                            keyUp(0, NX_SHIFTMASK), flagsChanged(56, 0)};

// A private X server with an application of the test's own in front, which tells what was typed.
class OnAPrivateXServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok()) GTEST_SKIP() << "no private X server here: " << x_.error();
        // Made here and not as an initialised member, so that no client is started when the server
        // did not come up and the test is skipped.
        recorder_ = std::make_unique<RecordingClient>();
        ASSERT_TRUE(recorder_->ready());
    }

    static void post(X11Backend& backend, const std::vector<ExpectedPost>& posts) {
        for (const PostedHIDEvent& event : asPosted(posts)) backend.iokit().post(event);
    }

    // Reads the whole log again at each call and keeps the lines that mention uinput, so other
    // messages in the log do not disturb the counts.
    std::vector<std::string> uinputLines() {
        std::vector<std::string> lines;
        std::istringstream log(readFile(logFile_));
        for (std::string line; std::getline(log, line);)
            if (line.find("uinput") != std::string::npos) lines.push_back(line);
        return lines;
    }

    // The order of these members matters. The log's path needs the directory and the variable
    // needs the path; on the way out, in reverse, the client goes before its server and the
    // variable is restored before the directory goes.
    TempDir dir_;
    std::string logFile_ = dir_.file("log.txt");
    ScopedEnv log_{"QUORVA_LOG", logFile_};
    PrivateXServer x_{{.windowManager = false}};
    std::unique_ptr<RecordingClient> recorder_;
    UinputRecorder device_;
};

TEST_F(OnAPrivateXServer, AWaylandSessionWithoutUinputSaysSoOnceAndTypesThroughXTest) {
    ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-test-absent");
    // Set to empty so that a value from the environment the tests run in cannot decide the choice.
    ScopedEnv injector("QUORVA_INJECTOR", "");
    device_.openError = EACCES;
    std::string error;
    auto backend = X11Backend::open(&error, device_);
    ASSERT_TRUE(backend) << error;
    auto lines = uinputLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("typing reaches X applications only"));

    post(*backend, kShiftThenA);
    recorder_->collectText("A");
    // A capital letter shows that the latched shift went through XTest as well, not just the key.
    EXPECT_EQ(recorder_->typed(), "A");
}

TEST_F(OnAPrivateXServer, UinputNamedTypesThroughTheDeviceAndNothingThroughTheXServer) {
    ScopedEnv wayland("WAYLAND_DISPLAY", "");
    ScopedEnv injector("QUORVA_INJECTOR", "uinput");
    std::string error;
    auto backend = X11Backend::open(&error, device_);
    ASSERT_TRUE(backend) << error;
    EXPECT_EQ(uinputLines(), std::vector<std::string>{});
    // The result is dropped. The call stands between opening and typing so that the events
    // compared below are those of the posts.
    device_.calls();

    post(*backend, kShiftThenA);
    // The two flagsChanged posts have turned into a press and a release of left shift: 56 with the
    // shift mask gives value 1, 56 with no flags gives 0.
    EXPECT_THAT(device_.events(),
                ::testing::ElementsAreArray(keyEvents({{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_A, 0}, {KEY_LEFTSHIFT, 0}})));
    recorder_->collect();
    // Counts key events and not text, so that a lone shift reaching the X server would be noticed
    // too.
    EXPECT_EQ(recorder_->keyEvents(), 0u);
}

TEST(X11Backend, RefusesAnUnknownInjectorBeforeItLooksForAnXServer) {
    // With no display named, a backend that looked for its server first would fail with another
    // message. The exact text below therefore shows that the injector's name is checked earlier.
    ScopedEnv display("DISPLAY", "");
    ScopedEnv injector("QUORVA_INJECTOR", "nonsense");
    UinputRecorder device;
    std::string error;
    EXPECT_FALSE(X11Backend::open(&error, device));
    EXPECT_EQ(error, "unknown injector \"nonsense\" in QUORVA_INJECTOR (injectors: xtest, uinput)");
}

}  // namespace
