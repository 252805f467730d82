// The uinput virtual keyboard against a /dev/uinput of the tests' own (UinputRecorder): how the
// device is set up, the events each post writes, what it answers when it cannot, and that nothing
// is left pressed however the device or the process ends.
#include "platform/linux/UinputInjector.h"

#include "tests/support/PostedHIDEvents.h"
#include "tests/support/UinputRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

using Event = UinputRecorder::Event;
using Call = UinputRecorder::Call;

// A media or system key travels as a pair of aux events, down and then up, and not as keyDown and
// keyUp.
std::vector<ExpectedPost> specialKey(uint8_t keyType) { return {auxKey(keyType, true), auxKey(keyType, false)}; }

// Drops the answer of each post, so a refused event shows up only as a difference in what the
// recorder holds.
void postAll(KeyInjector& injector, const std::vector<ExpectedPost>& posts) {
    for (const PostedHIDEvent& event : asPosted(posts)) injector.post(event);
}

// Key codes as the posted events carry them, not the kernel's KEY_ codes that the tests expect to
// be written. Zero is a real key here, the A, and can't serve as a mark for "no key".
constexpr uint16_t kA = 0x00, kQ = 0x0C, kShift = 56, kRightShift = 60, kControl = 59, kCommand = 55, kFunction = 63;

TEST(UinputDevice, IsAKeyboardNamedForTheAgentWithEveryKeyOfTheTable) {
    UinputRecorder recorder;
    auto injector = UinputInjector::open(recorder, nullptr);
    ASSERT_TRUE(injector);
    std::vector<Call> calls = recorder.calls();
    // Open, two event types, setup and create already make five calls before a single key is
    // declared. The check also keeps front(), back() and the index size() - 2 below within the
    // list.
    ASSERT_GE(calls.size(), 5u);

    EXPECT_EQ(calls.front().kind, Call::Open);
    // For an open call the argument holds the flags. Masking with O_ACCMODE checks the access mode
    // alone and leaves the injector free to add flags such as O_NONBLOCK.
    EXPECT_EQ(int(calls.front().argument) & O_ACCMODE, O_WRONLY);
    // Sets, because neither the order of the declarations nor a repeated one matters.
    std::set<uintptr_t> eventTypes, keys;
    for (const Call& call : calls) {
        if (call.kind == Call::Ioctl && call.request == UI_SET_EVBIT) eventTypes.insert(call.argument);
        if (call.kind == Call::Ioctl && call.request == UI_SET_KEYBIT) keys.insert(call.argument);
        EXPECT_NE(call.kind, Call::Write) << "nothing is typed while the device is made";
    }
    // An exact match, so an additional type fails too. EV_REP, for one, would turn on the kernel's
    // own autorepeat.
    EXPECT_EQ(eventTypes, (std::set<uintptr_t>{EV_KEY, EV_SYN}));
    // Typing keys, the modifiers on both sides, and the media, volume, brightness, illumination and
    // eject keys, by the kernel's own names.
    for (uint16_t key : {KEY_A, KEY_Z, KEY_1, KEY_SPACE, KEY_ENTER, KEY_BACKSPACE, KEY_ESC, KEY_F1, KEY_F12, KEY_UP,
                         KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTCTRL, KEY_RIGHTCTRL, KEY_LEFTALT, KEY_RIGHTALT,
                         KEY_LEFTMETA, KEY_RIGHTMETA, KEY_CAPSLOCK, KEY_PLAYPAUSE, KEY_NEXTSONG, KEY_PREVIOUSSONG,
                         KEY_FASTFORWARD, KEY_REWIND, KEY_VOLUMEUP, KEY_VOLUMEDOWN, KEY_MUTE, KEY_BRIGHTNESSUP,
                         KEY_BRIGHTNESSDOWN, KEY_KBDILLUMUP, KEY_KBDILLUMDOWN, KEY_KBDILLUMTOGGLE, KEY_EJECTCD})
        EXPECT_TRUE(keys.count(key)) << "key " << key << " is not declared";
    // The kernel drops events for codes that a device has not declared, so a position missing here
    // would be a key that types nothing. The loop over the table covers positions added later.
    for (const KeyPosition& position : KeyPositions::all())
        EXPECT_TRUE(keys.count(position.evdevCode)) << position.name << " is not declared";

    // Set up once every key is declared, created last.
    const Call& setup = calls[calls.size() - 2];
    // The kernel refuses further UI_SET_ requests once the device is created, so the order is part
    // of what is tested. This is an ASSERT because the setup fields read next mean something only
    // for this request.
    ASSERT_EQ(setup.request, UI_DEV_SETUP);
    EXPECT_STREQ(setup.setup.name, "Clavora virtual keyboard");
    EXPECT_EQ(setup.setup.id.bustype, BUS_VIRTUAL);
    EXPECT_EQ(calls.back().request, UI_DEV_CREATE);
}

// One case of the table below: the events posted and exactly what must come out of them, in order.
struct Typing {
    const char* what;
    std::vector<ExpectedPost> posts;
    std::vector<Event> written;
};

TEST(UinputInjector, WritesEachPressAndReleaseAsAKeyEventAndASync) {
    const uint32_t shift = NX_SHIFTMASK, control = NX_CONTROLMASK, command = NX_COMMANDMASK;
    // Modifiers follow the flags of each event. With control and command held,
    // flagsChanged(kControl, command) lacks just the control flag, so KEY_LEFTCTRL goes up and
    // KEY_LEFTMETA stays down until the flags are 0. In the case without flags-changed events,
    // keyUp(kA, 0) has lost the shift flag, so shift is released before the A itself.
    const Typing cases[] = {
        {"shift latched, then A",
         {flagsChanged(kShift, shift), keyDown(kA, shift), keyUp(kA, shift), flagsChanged(kShift, 0)},
         keyEvents({{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_A, 0}, {KEY_LEFTSHIFT, 0}})},
        {"the right shift, by the flags-changed event's key code",
         {flagsChanged(kRightShift, shift), keyDown(kA, shift), keyUp(kA, shift), flagsChanged(kRightShift, 0)},
         keyEvents({{KEY_RIGHTSHIFT, 1}, {KEY_A, 1}, {KEY_A, 0}, {KEY_RIGHTSHIFT, 0}})},
        {"control and command latched: each modifier's key follows its flag",
         {flagsChanged(kControl, control), flagsChanged(kCommand, control | command), keyDown(kQ, control | command),
          keyUp(kQ, control | command), flagsChanged(kControl, command), flagsChanged(kCommand, 0)},
         keyEvents({{KEY_LEFTCTRL, 1}, {KEY_LEFTMETA, 1}, {KEY_Q, 1}, {KEY_Q, 0}, {KEY_LEFTCTRL, 0}, {KEY_LEFTMETA, 0}})},
        {"a key's flags press its modifiers without a flags-changed event first",
         {keyDown(kA, shift), keyUp(kA, 0)},
         keyEvents({{KEY_LEFTSHIFT, 1}, {KEY_A, 1}, {KEY_LEFTSHIFT, 0}, {KEY_A, 0}})},
        {"a key pressed again while down is let go first", {keyDown(kA), keyDown(kA), keyUp(kA)},
         keyEvents({{KEY_A, 1}, {KEY_A, 0}, {KEY_A, 1}, {KEY_A, 0}})},
        {"play", specialKey(NX_KEYTYPE_PLAY), keyEvents({{KEY_PLAYPAUSE, 1}, {KEY_PLAYPAUSE, 0}})},
        {"next", specialKey(NX_KEYTYPE_NEXT), keyEvents({{KEY_NEXTSONG, 1}, {KEY_NEXTSONG, 0}})},
        {"volume up", specialKey(NX_KEYTYPE_SOUND_UP), keyEvents({{KEY_VOLUMEUP, 1}, {KEY_VOLUMEUP, 0}})},
        {"mute", specialKey(NX_KEYTYPE_MUTE), keyEvents({{KEY_MUTE, 1}, {KEY_MUTE, 0}})},
        {"brightness down", specialKey(NX_KEYTYPE_BRIGHTNESS_DOWN),
         keyEvents({{KEY_BRIGHTNESSDOWN, 1}, {KEY_BRIGHTNESSDOWN, 0}})},
        {"illumination up", specialKey(NX_KEYTYPE_ILLUMINATION_UP), keyEvents({{KEY_KBDILLUMUP, 1}, {KEY_KBDILLUMUP, 0}})},
        {"eject: its eject-key event moves nothing, its aux events press the key",
         {ejectKey(), auxKey(NX_KEYTYPE_EJECT, true), auxKey(NX_KEYTYPE_EJECT, false)},
         keyEvents({{KEY_EJECTCD, 1}, {KEY_EJECTCD, 0}})},
        {"null events and fn, which has no key, write nothing",
         {nullEvent(), flagsChanged(kFunction, NX_SECONDARYFNMASK), keyDown(kFunction),
          flagsChanged(kFunction, 0)},
         {}},
    };
    // Each case gets its own recorder and injector, so a key left down in one can't change what
    // the next one writes. The recorder is declared first because the injector uses it until it is
    // destroyed.
    for (const Typing& typing : cases) {
        UinputRecorder recorder;
        auto injector = UinputInjector::open(recorder, nullptr);
        ASSERT_TRUE(injector);
        recorder.calls();
        postAll(*injector, typing.posts);
        // Compares order and number as well as content, so the case with an empty list fails on
        // any event written.
        EXPECT_THAT(recorder.events(), ::testing::ElementsAreArray(typing.written)) << typing.what;
    }
}

TEST(UinputInjector, AnswersUnsupportedForAKeyWithNoPositionAndAnErrorWhenTheDeviceRefuses) {
    UinputRecorder recorder;
    auto injector = UinputInjector::open(recorder, nullptr);
    ASSERT_TRUE(injector);
    // The fn key has no key on the device, and the answer sets that apart from a device that
    // fails: kIOReturnUnsupported here, kIOReturnError below.
    EXPECT_EQ(injector->post(asPosted(keyDown(kFunction))), kIOReturnUnsupported);
    EXPECT_EQ(injector->post(asPosted(keyDown(kA))), kIOReturnSuccess);
    // Refusal starts only after A has gone down, so the keyUp that follows has a held key to
    // release and must try to write.
    recorder.refuseWrites = true;
    EXPECT_EQ(injector->post(asPosted(keyUp(kA))), kIOReturnError);
    EXPECT_EQ(injector->post(asPosted(auxKey(NX_KEYTYPE_PLAY, true))), kIOReturnError);
}

TEST(UinputDevice, ThatCannotBeMadeSaysWhyAndLeavesNothingOpen) {
    // A case fails in one of two places: openError makes the open itself fail, or it is 0 and the
    // ioctl named by refusedRequest is turned down later.
    struct Refusal {
        int openError;
        unsigned long refusedRequest;
        const char* reason;
    };
    for (const Refusal& refusal : {Refusal{EACCES, 0, "/dev/uinput: Permission denied"},
                                   Refusal{ENOENT, 0, "/dev/uinput: No such file or directory"},
                                   Refusal{0, UI_DEV_CREATE, "/dev/uinput: cannot create the device: Invalid argument"}}) {
        UinputRecorder recorder;
        recorder.openError = refusal.openError;
        recorder.refusedRequest = refusal.refusedRequest;
        std::string error;
        EXPECT_FALSE(UinputInjector::open(recorder, &error));
        EXPECT_EQ(error, refusal.reason);
        std::vector<Call> calls = recorder.calls();
        // A descriptor that was opened must be closed exactly once, and one that never opened not
        // at all. With EACCES the count is 0; with UI_DEV_CREATE refused the open has succeeded,
        // so it is 1.
        bool opened = !refusal.openError;
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.kind == Call::Close; }),
                  opened ? 1 : 0)
            << refusal.reason;
    }
}

// What the device wrote and how it ended.
std::vector<std::string> writtenAndEnded(UinputRecorder& recorder) {
    // Writes, the destroy request and the close go into one list in the order they came, so a key
    // released after the device is gone would show as out of place.
    std::vector<std::string> out;
    for (const Call& call : recorder.calls()) {
        // Rebuilt as an Event so that the entry is the test's printed form, such as "KEY_LEFTSHIFT
        // 1" or "SYN".
        if (call.kind == Call::Write)
            out.push_back(::testing::PrintToString(Event{call.event.type, call.event.code, call.event.value}));
        if (call.kind == Call::Ioctl && call.request == UI_DEV_DESTROY) out.push_back("UI_DEV_DESTROY");
        if (call.kind == Call::Close) out.push_back("close");
    }
    return out;
}

// Kept for the rest of the child process, as the backend keeps its injector.
UinputInjector* keptInjector = nullptr;

// Runs the ending in a child process with shift latched; its exit status, or 128 + the signal.
int endChildWithShiftLatched(UinputRecorder& recorder, const std::function<void()>& end) {
    // The child does the writing and the parent reads the recorder afterwards, so the record has
    // to outlive the child and be visible across the fork.
    pid_t child = fork();
    if (child == 0) {
        // The abort case would otherwise be able to leave a core file behind.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // release() leaves the injector without an owner, so no destructor of a local variable
        // lets the shift key go. Only what the injector has arranged for the end of the process
        // can do it.
        keptInjector = UinputInjector::open(recorder, nullptr).release();
        keptInjector->post(asPosted(flagsChanged(kShift, NX_SHIFTMASK)));
        end();
        // Reached only when the ending returns. 99 is none of the expected statuses, so such a
        // case fails, and _exit runs no exit handlers that could release the key after all.
        _exit(99);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Follows the shell's convention: SIGTERM, 15, gives 143 and SIGABRT, 6, gives 134.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(UinputDevice, ReleasesTheKeysItHoldsBeforeItIsDestroyedHoweverItEnds) {
    struct Ending {
        const char* what;
        std::function<void()> end;  // in a child process; none: the injector is destroyed in this one
        int status;                 // the child's
    };
    // The two signal cases expect the signal's status, so releasing the keys must not turn the
    // death into an ordinary exit with 0.
    const Ending endings[] = {
        {"the injector destroyed", nullptr, 0},
        {"the process exits (quit, reset, a SIGTERM the run loop serves)", [] { std::exit(0); }, 0},
        {"SIGTERM with no handler of the program's", [] { raise(SIGTERM); }, 128 + SIGTERM},
        {"an abort", [] { std::abort(); }, 128 + SIGABRT},
    };
    // The same list holds for every ending. Shift has to come up, with its sync, before
    // UI_DEV_DESTROY, because nothing can be written to the device after that.
    const std::vector<std::string> latchedThenReleased{"KEY_LEFTSHIFT 1", "SYN", "KEY_LEFTSHIFT 0", "SYN",
                                                       "UI_DEV_DESTROY", "close"};
    for (const Ending& ending : endings) {
        UinputRecorder recorder;
        // An empty function counts as false, which sends the first case to the branch that runs in
        // this process.
        if (ending.end) {
            EXPECT_EQ(endChildWithShiftLatched(recorder, ending.end), ending.status) << ending.what;
        } else {
            auto injector = UinputInjector::open(recorder, nullptr);
            injector->post(asPosted(flagsChanged(kShift, NX_SHIFTMASK)));
            injector.reset();
        }
        EXPECT_EQ(writtenAndEnded(recorder), latchedThenReleased) << ending.what;
    }
}

}  // namespace
