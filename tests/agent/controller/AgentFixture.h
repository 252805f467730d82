#pragma once
// The agent in-process as NSApplicationMain builds it: the agent's classes registered, the main
// interface description of the source tree loaded with the shared application as its owner, and
// launching on demand, on the virtual clock and a private virtual machine. Settings live in a
// temporary home; the hidden-at-start marker in a stand-in system root with the built opener.
//
// This test program is no agent bundle, so the keyboard controller that the launch makes has no
// view; useShippedKeyboard() puts the built bundle's keyboard in its place.
#include "agent/AppDelegate.h"
#include "platform/appkit/NSPanel.h"
#include "platform/virtual/VirtualMachine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSMenuItem;

class AgentTest : public testing::Test {
protected:
    AgentTest();
    ~AgentTest() override;

    // applicationDidFinishLaunching: through the application, as its run would.
    void launch();
    // Lets the marker reads and writes end and their answers reach the main queue.
    static void settle();
    // The launch's answer, then the start-up show one second later (when shown at start).
    void launchAndShow();

    // The marker's content; none: no file.
    void setMarker(const std::optional<std::string>& content);
    std::optional<std::string> marker() const;
    // An opener that holds every marker read until the test answers it: read N (from 1, in the
    // order the reads start) waits for answerRead(N, content).
    void gateMarkerReads();
    bool waitForReadStarted(int read) const;
    void answerRead(int read, const std::string& content);

    // The keyboard as the agent ships it (the built bundle's description, the real key buttons), in
    // the panel in place of the launched keyboard, which found no description here.
    void useShippedKeyboard();
    // A user's click on the key with the tag in the layout that shows.
    void tap(long tag);
    // The HID posts since the last look, one "type keyCode flags" line each.
    std::vector<std::string> takePosts();

    // Runs `ending`, which must end the agent, in a child process and returns what the child left
    // at its exit (status 0 expected): "frame X Y W H", "alpha A", "visible V key K level L",
    // "layout T" (the keyboard's), then the HID posts made since `ending` began.
    std::vector<std::string> endAgent(const std::function<void()>& ending);

    // A process of that name comes to the front, as the desktop brings an application forward.
    void bringToFront(const std::string& name);
    // The user's Command-Shift-M, pressed and released.
    void hotKey();

    NSMenuItem* menuItem(const std::string& title) const;
    // Chooses the item as a user would: the menus open, close, and the item's action is sent.
    void choose(const std::string& title);

    TempDir home;
    ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
    std::string root = home.file("root");
    std::unique_ptr<ScopedEnv> rootEnv;
    VirtualMachine& vm = VirtualMachine::shared();
    std::shared_ptr<NSApplication> app = NSApplication::sharedApplicationShared();
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<NSPanel> panel;
};

// "type keyCode flags" of one expected post.
std::string post(unsigned type, unsigned keyCode, unsigned flags);
inline constexpr unsigned kFlagsChanged = 12, kKeyDown = 10, kKeyUp = 11;
inline constexpr unsigned kShiftFlag = 0x20000, kCommandFlag = 0x100000;
inline constexpr unsigned kShiftCode = 56, kCommandCode = 55;
// The hot key: M with command and shift.
inline constexpr uint16_t kM = 46;
inline constexpr uint32_t kCommandShift = 0x120000;
