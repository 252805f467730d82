/*
 * Builds the agent inside the test process and drives it from outside: setup, user gestures,
 * marker file access and reading back what reached the machine. The constructor points the system
 * root at a temporary folder before it loads the interface description, then takes the controller
 * and panel that the loading produced. Time moves only when a helper advances the shared virtual
 * clock, so gestures end with an advance of zero to let their effects run. Marker work runs on a
 * background queue, and settle() joins that queue with the main loop. Calls that may end the
 * process run in a forked child, which reports through a file.
 */
#include "tests/agent/controller/AgentFixture.h"

#include "agent/AgentClasses.h"
#include "agent/keyboard/QV_KeyboardViewController.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSMenuItem.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NibLoader.h"
#include "platform/appkit/UIAutomation.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/StandInSystemRoot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string kMainMenu = QUORVA_SOURCE_DIR "/resources/agent/Resources/MainMenu.json";
const std::string kBuiltOpener = QUORVA_BUILD_DIR "/system-root/usr/libexec/authopen";
const std::string kAgentBundle = QUORVA_BUILD_DIR "/Clavora.app";

// Where the ending child writes what it left, and what it reads it from.
std::string gEndingFile;
// Plain globals, because std::atexit takes a function without arguments. endAgent() sets both
// before the fork, so the child inherits them.
AppDelegate* gEndingDelegate = nullptr;

// Runs in the child as an exit handler, while the panel and the keyboard controller still exist.
// Each line starts with a fixed word that the tests compare as text, so a change of wording or
// order here changes what endAgent() returns.
void writeEnding() {
    std::ofstream out(gEndingFile);
    NSPanel& panel = *gEndingDelegate->window.lock();
    NSRect f = panel.frame();
    out << "frame " << f.origin.x << " " << f.origin.y << " " << f.size.width << " " << f.size.height << "\n"
        << "alpha " << panel.alphaValue() << "\n"
        << "visible " << panel.isVisible() << " key " << panel.isKeyWindow() << " level " << panel.level() << "\n"
        << "layout " << gEndingDelegate->keyboardController->keyboardDisplayType() << "\n";
    for (const PostedHIDEvent& event : VirtualMachine::shared().hid().posts())
        out << post(event.type, event.keyCode(), event.flags) << "\n";
}

}  // namespace

// For example, post(12, 56, 0) gives "12 56 0". Expected and recorded events both pass through
// here, so they compare as equal strings.
std::string post(unsigned type, unsigned keyCode, unsigned flags) {
    return std::to_string(type) + " " + std::to_string(keyCode) + " " + std::to_string(flags);
}

AgentTest::AgentTest() {
    // The variable has to be set before the agent's classes and interface are brought up, so that
    // whatever looks up the system root finds the temporary one.
    rootEnv = std::make_unique<ScopedEnv>("QUORVA_SYSTEM_ROOT", makeStandInSystemRoot(root));
    vm.hid().setServicePresent(true);

    registerAgentClasses();
    std::string error;
    if (!NibLoader::loadFile(kMainMenu, nullptr, app, &error)) ADD_FAILURE() << error;
    delegate = std::dynamic_pointer_cast<AppDelegate>(app->delegate());
    panel = delegate ? delegate->window.lock() : nullptr;
    // ADD_FAILURE records the problem and goes on, since a constructor cannot use the ASSERT
    // macros, which return from the function.
    if (!delegate || !panel) ADD_FAILURE() << "the main interface description has no controller or panel";
}

AgentTest::~AgentTest() {
    // Reads still running end before the home and the root go away.
    EXPECT_TRUE(platform::waitForGlobalQueueIdle());
}

void AgentTest::launch() {
    testing::internal::CaptureStderr();  // the keyboard's missing description, the missing bus
    app->finishLaunching();
    testing::internal::GetCapturedStderr();
}

void AgentTest::bringToFront(const std::string& name) {
    vm.workspace().addProcess(name, "/Applications/" + name + ".app/Contents/MacOS/" + name);
    ASSERT_TRUE(vm.desktop().setFrontApplication(name));
    Clock::shared().advance(0);
}

// The clock turns between press and release, so the press is handled before the release arrives.
void AgentTest::hotKey() {
    ASSERT_TRUE(vm.desktop().pressHotKey(kM, kCommandShift));
    Clock::shared().advance(0);
    ASSERT_TRUE(vm.desktop().releaseHotKey(kM, kCommandShift));
    Clock::shared().advance(0);
}

void AgentTest::settle() {
    // An answer from the background queue can start more background work from the main loop (a
    // marker read that leads to a write): settle until both are quiet.
    do {
        ASSERT_TRUE(platform::waitForGlobalQueueIdle());
        // Runs what the background work handed to the main loop, without moving the time. The zero
        // wait below then asks whether that started more background work, and if so the loop goes
        // round again.
        Clock::shared().advance(0);
    } while (!platform::waitForGlobalQueueIdle(0));
}

void AgentTest::launchAndShow() {
    launch();
    // The launch's marker answer has to arrive before the clock moves, because the show delay
    // counts from that answer.
    settle();
    Clock::shared().advance(kStartupShowDelay);
}

void AgentTest::setMarker(const std::optional<std::string>& content) {
    const std::string path = hiddenAtStartMarkerUnder(root);
    // Removing a file that is not there is no error, so this also works for a first write and for
    // "no file" twice in a row.
    fs::remove(path);
    if (content) writeFile(path, *content);
}

std::optional<std::string> AgentTest::marker() const {
    const std::string path = hiddenAtStartMarkerUnder(root);
    // Keeps a missing file apart from an empty one, which would come back as an empty string.
    if (!fs::exists(path)) return std::nullopt;
    return readFile(path);
}

void AgentTest::gateMarkerReads() {
    const std::string opener = root + "/usr/libexec/authopen";
    const std::string gates = home.file("reads");
    fs::create_directories(gates);
    // Removed first so that the script becomes a new file. If the name were a link, writing
    // through it would overwrite the target.
    fs::remove(opener);
    // A read takes the next free number by making its folder, then waits for its answer there; it
    // gives up after half a minute, so a failed test leaves nothing behind.
    writeFile(opener, "#!/bin/sh\n"
                      "[ \"$1\" = -c ] && exec '" + kBuiltOpener + "' \"$@\"\n"
                      "n=1\n"
                      "while ! mkdir '" + gates + "'/$n 2>/dev/null; do n=$((n+1)); [ $n -gt 100 ] && exit 1; done\n"
                      "i=0\n"
                      "while [ ! -e '" + gates + "'/$n/answer ]; do\n"
                      "  sleep 0.01; i=$((i+1)); [ $i -gt 3000 ] && exit 1\n"
                      "done\n"
                      "cat '" + gates + "'/$n/answer\n");
    // A freshly written file has no execute permission, and the script must be runnable as a
    // program.
    fs::permissions(opener, fs::perms::owner_all);
}

bool AgentTest::waitForReadStarted(int read) const {
    const std::string folder = home.file("reads/" + std::to_string(read));
    return RunLoop::main().runUntil([&] { return fs::exists(folder); });
}

void AgentTest::answerRead(int read, const std::string& content) {
    const std::string folder = home.file("reads/" + std::to_string(read));
    // Written under another name and then renamed, because the waiting script tests for "answer"
    // every 0.01 seconds and could otherwise print half of it. The read's folder must exist, so
    // the read must have started.
    writeFile(folder + "/answer.part", content);
    fs::rename(folder + "/answer.part", folder + "/answer");
}

void AgentTest::useShippedKeyboard() {
    auto keyboard = std::make_shared<QV_KeyboardViewController>();
    testing::internal::CaptureStderr();  // the poster says whether it found the HID system
    bool made = keyboard->initWithNibName("QV_KeyboardViewController", NSBundle::bundleWithPath(kAgentBundle));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(made && keyboard->view()) << keyboard->loadError();
    panel->contentView()->addSubview(keyboard->sharedView());
    delegate->keyboardController = keyboard;
    // Drops whatever making the keyboard posted, so the next takePosts() starts from nothing.
    vm.hid().clearPosts();
}

void AgentTest::tap(long tag) {
    UILookup key = UIAutomation::findByTag(tag);
    ASSERT_TRUE(key.ok()) << key.error;
    EXPECT_EQ(UIAutomation::click(key.element), "");
}

// Reading also clears the record, so two calls in a row give the events once and then an empty
// list.
std::vector<std::string> AgentTest::takePosts() {
    std::vector<std::string> lines;
    for (const PostedHIDEvent& event : vm.hid().posts()) lines.push_back(post(event.type, event.keyCode(), event.flags));
    vm.hid().clearPosts();
    return lines;
}

std::vector<std::string> AgentTest::endAgent(const std::function<void()>& ending) {
    gEndingFile = home.file("ending");
    gEndingDelegate = delegate.get();
    // The fast style forks without starting the program again, so the child keeps the launched
    // agent, the settings and the virtual machine's state.
    GTEST_FLAG_SET(death_test_style, "fast");  // the child is this process as it is now
    settle();  // no read half done on a thread that the child would not have
    // Changes in the child's memory are lost to this process, which is why the results travel by
    // file. The exit handler is registered last and so runs first, before objects built earlier
    // are destroyed. If `ending` returns, status 3 fails the expectation of 0.
    EXPECT_EXIT(
        {
            vm.hid().clearPosts();
            std::atexit(writeEnding);
            ending();
            std::exit(3);  // the agent did not end
        },
        testing::ExitedWithCode(0), "");
    std::vector<std::string> lines;
    std::istringstream in(readFile(gEndingFile));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

NSMenuItem* AgentTest::menuItem(const std::string& title) const {
    UILookup lookup = UIAutomation::findByTitle(title);
    EXPECT_TRUE(lookup.ok()) << lookup.error;
    return lookup.element.menuItem.get();
}

void AgentTest::choose(const std::string& title) {
    UILookup lookup = UIAutomation::findByTitle(title);
    ASSERT_TRUE(lookup.ok()) << lookup.error;
    EXPECT_EQ(UIAutomation::click(lookup.element), "");
}
