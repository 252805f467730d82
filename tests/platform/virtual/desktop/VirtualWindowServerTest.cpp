// The virtual desktop as this process's windows see it: window events, stacking, the screen and the
// pointer from the machine, and the desktop's picture.
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSPanel.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/foundation/Clock.h"
#include "platform/virtual/VirtualMachine.h"
#include "platform/virtual/desktop/VirtualWindowServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using nlohmann::json;

namespace {

// Drives NSWindow objects through the in-process virtual window server and checks what comes out:
// the "window" lines in the machine's event log, the back-to-front window list and the drawn
// picture. The Desktop tests share one VirtualMachine and one window server for the whole process,
// so the log is emptied before each test, and windows are held by local pointers whose end takes
// them off the desktop. Title, frame and level changes are read back at once, while the rotation
// and key checks first advance the shared clock by zero.
std::shared_ptr<NSWindow> makeWindow(NSRect frame, const std::string& title, long level = NSNormalWindowLevel) {
    auto window = std::make_shared<NSWindow>(frame, NSTitledWindowMask, NSBackingStoreBuffered, false);
    window->setTitle(title);
    window->setLevel(level);
    return window;
}

// Keeps the order windows() gives, where the last element is the frontmost. The list belongs to
// the whole process, so a window still shown from elsewhere would appear in it and break the exact
// comparisons.
std::vector<std::string> titlesBackToFront() {
    std::vector<std::string> titles;
    for (const auto& w : VirtualWindowServer::shared()->windows()) titles.push_back(w.window.title);
    return titles;
}

class Desktop : public testing::Test {
protected:
    // Only the log is reset here. Displays and pointer keep what an earlier test left, so a test
    // that changes them has to leave a state the others can live with.
    void SetUp() override { vm.events().clear(); }
    std::vector<json> windowEvents() const { return vm.events().ofKind("window"); }

    VirtualMachine& vm = VirtualMachine::shared();
};

TEST_F(Desktop, EachChangeOfWhatTheDesktopShowsIsOneWindowEvent) {
    auto window = std::make_shared<NSWindow>(NSMakeRect(10, 20, 300, 200), NSTitledWindowMask, NSBackingStoreBuffered, false);
    struct Step {
        const char* what;
        std::function<void()> change;
        // How many window lines the change must add. With 0 the field checks are skipped, which is
        // why last may be null there.
        size_t lines;
        json last;  // fields of the last line
    };
    // The steps run in order on one window, each from the state the one before left. Bringing to
    // the front logs nothing the second time only because "shown" has already made the window
    // visible, so steps cannot be moved freely.
    const Step steps[] = {
        {"title", [&] { window->setTitle("Notes"); }, 1, {{"title", "Notes"}, {"visible", false}, {"frame", {10, 20, 300, 200}}}},
        {"shown", [&] { window->orderFront(nullptr); }, 1, {{"visible", true}}},
        {"frame", [&] { window->setFrame(NSMakeRect(5, 6, 320, 210.5), false); }, 1, {{"frame", {5, 6, 320, 210.5}}}},
        {"alpha", [&] { window->setAlphaValue(0.5); }, 1, {{"alpha", 0.5}}},
        {"level", [&] { window->setLevel(NSFloatingWindowLevel); }, 1, {{"level", 3}}},
        {"key", [&] { window->makeKeyWindow(); }, 1, {{"key", true}}},
        {"brought to the front again", [&] { window->orderFront(nullptr); }, 0, nullptr},
        {"the same title again", [&] { window->setTitle("Notes"); }, 0, nullptr},
        // Ordered out: first no longer visible, then no longer key.
        {"ordered out", [&] { window->orderOut(nullptr); }, 2, {{"visible", false}, {"key", false}}},
    };
    for (const auto& step : steps) {
        // The log is not cleared between steps, so the growth is counted. The assertion stops the
        // test on a wrong count, because back() would then be a line of some other change.
        size_t before = windowEvents().size();
        step.change();
        auto events = windowEvents();
        ASSERT_EQ(events.size(), before + step.lines) << step.what;
        if (!step.lines) continue;
        const json& line = events.back();
        // A line carries the window's whole state, not just the field that changed.
        for (const char* field : {"title", "frame", "alpha", "level", "visible", "key", "t", "pid", "process"})
            EXPECT_TRUE(line.contains(field)) << step.what << ": " << field;
        // Only the fields the step names are compared. For "ordered out" this is the second of its
        // two lines, in which visible and key are both false.
        for (const auto& [field, value] : step.last.items()) EXPECT_EQ(line[field], value) << step.what << ": " << field;
    }
}

TEST_F(Desktop, AKeyWindowNeverChangesTheFrontApplication) {
    std::string front = vm.desktop().frontApplication();
    ASSERT_FALSE(front.empty());
    auto first = makeWindow(NSMakeRect(0, 0, 100, 100), "First");
    auto second = makeWindow(NSMakeRect(0, 0, 100, 100), "Second");
    first->makeKeyAndOrderFront(nullptr);
    // Drops the lines of the first window being shown and made key, so that what remains comes
    // from the second one alone.
    vm.events().clear();
    second->makeKeyAndOrderFront(nullptr);
    Clock::shared().advance(0);
    EXPECT_EQ(vm.desktop().frontApplication(), front);
    // The key state moved: one line for the window that lost it, one for the one that got it.
    std::vector<std::pair<std::string, bool>> keys;
    // Leaves out lines logged while a window was not yet visible, such as those for its title.
    for (const auto& e : windowEvents())
        if (e["visible"] == true) keys.emplace_back(e["title"], e["key"]);
    // Second appears without the key state, then First loses it, then Second gets it. Losing comes
    // before getting, so the log never tells of two key windows at once.
    EXPECT_EQ(keys, (std::vector<std::pair<std::string, bool>>{{"Second", false}, {"First", false}, {"Second", true}}));
}

TEST_F(Desktop, WindowsStackByLevelThenByTheLastBroughtToTheFront) {
    auto a = makeWindow(NSMakeRect(0, 0, 50, 50), "A");
    auto b = makeWindow(NSMakeRect(0, 0, 50, 50), "B");
    auto floating = makeWindow(NSMakeRect(0, 0, 50, 50), "Floating", NSFloatingWindowLevel);
    // Ordered front first, yet expected on top of A and B: the level decides before the order of
    // the calls does.
    floating->orderFront(nullptr);
    a->orderFront(nullptr);
    b->orderFront(nullptr);
    EXPECT_EQ(titlesBackToFront(), (std::vector<std::string>{"A", "B", "Floating"}));
    size_t lines = windowEvents().size();
    a->orderFront(nullptr);
    EXPECT_EQ(titlesBackToFront(), (std::vector<std::string>{"B", "A", "Floating"}));
    EXPECT_EQ(windowEvents().size(), lines);  // reordering shows nothing new to the events

    // A window destroyed while shown leaves the desktop.
    b.reset();
    EXPECT_EQ(titlesBackToFront(), (std::vector<std::string>{"A", "Floating"}));
    // Destruction is logged like ordering out, with a last line that says the window is no longer
    // visible.
    EXPECT_EQ(windowEvents().back()["title"], "B");
    EXPECT_EQ(windowEvents().back()["visible"], false);
}

TEST_F(Desktop, TheScreenIsTheMainDisplayAsRotatedAndThePointerIsTheMachines) {
    EXPECT_EQ(NSScreen::mainScreen()->frame(), NSMakeRect(0, 0, 1280, 800));
    vm.displays().setRotation(vm.displays().mainDisplayID(), 90);
    Clock::shared().advance(0);
    // A quarter turn swaps the sides, 1280 by 800 becoming 800 by 1280, and a half turn has them
    // the first way round again. The display stays at 180 after this test, with the 1280 by 800
    // size that the picture test also expects.
    EXPECT_EQ(NSScreen::mainScreen()->frame(), NSMakeRect(0, 0, 800, 1280));
    vm.displays().setRotation(vm.displays().mainDisplayID(), 180);
    Clock::shared().advance(0);
    EXPECT_EQ(NSScreen::mainScreen()->frame(), NSMakeRect(0, 0, 1280, 800));

    vm.desktop().setMouseLocation(NSMakePoint(12, 34.5));
    EXPECT_EQ(NSEvent::mouseLocation(), NSMakePoint(12, 34.5));
}

TEST_F(Desktop, ThePictureStacksTheShownWindowsWithTheirAlphaOverTheBackground) {
    // By the rects given, red spans x 100 to 300 and y 100 to 200, blue x 200 to 400 and y 150 to
    // 250. They overlap in x 200 to 300, y 150 to 200, so the points below fall in red alone, in
    // both, in the hidden window's place and in blue alone.
    auto red = makeWindow(NSMakeRect(100, 100, 200, 100), "Red");
    red->setBackgroundColor(NSColor::colorWithCalibratedRed(1, 0, 0, 1));
    auto blue = makeWindow(NSMakeRect(200, 150, 200, 100), "Blue", NSFloatingWindowLevel);
    blue->setBackgroundColor(NSColor::colorWithCalibratedRed(0, 0, 1, 1));
    blue->setAlphaValue(0.5);
    auto hidden = makeWindow(NSMakeRect(0, 0, 50, 50), "Hidden");
    hidden->setBackgroundColor(NSColor::colorWithCalibratedRed(0, 1, 0, 1));
    blue->orderFront(nullptr);
    red->orderFront(nullptr);  // later, but a lower level: still below

    auto picture = VirtualWindowServer::shared()->drawDesktop();
    ASSERT_EQ(picture->pixelWidth(), 1280);
    ASSERT_EQ(picture->pixelHeight(), 800);
    using Pixel = ImageGraphicsContext::Pixel;
    EXPECT_EQ(picture->pixelAtPoint({150, 120}), (Pixel{255, 0, 0, 255}));
    Pixel overlap = picture->pixelAtPoint({250, 175});
    // Blue at alpha 0.5 over opaque red gives 255 * 0.5 = 127.5 in both channels. The tolerance of
    // 2 takes up the rounding.
    EXPECT_NEAR(overlap.red, 128, 2);
    EXPECT_NEAR(overlap.blue, 128, 2);
    EXPECT_EQ(overlap.green, 0);
    Pixel background = picture->pixelAtPoint({25, 25});
    EXPECT_EQ(background.alpha, 255);
    EXPECT_LT(background.green, 128) << "the hidden green window is not drawn";
    Pixel blueOverBackground = picture->pixelAtPoint({350, 220});
    EXPECT_GT(blueOverBackground.blue, background.blue);
    // Half of the background's red shows through and blue adds none, so red cannot rise. The + 1
    // turns "less than" into "at most", which a background without red needs.
    EXPECT_LT(blueOverBackground.red, background.red + 1);
}

TEST(DesktopPicture, IsAtLeastTwoHundredByOneHundred) {
    // Zero, negative, NaN, infinite and merely small sizes all end at the minimum. An infinite
    // height counts as unusable and gives 100, not some largest size. NaN needs care when the
    // limit is changed, because every ordered comparison with it is false.
    for (NSSize screen : {NSSize{0, 0}, NSSize{-5, 50}, NSSize{NAN, INFINITY}, NSSize{150, 90}}) {
        auto picture = DesktopPicture::draw(screen, {});
        EXPECT_EQ(picture->pixelWidth(), 200);
        EXPECT_EQ(picture->pixelHeight(), 100);
    }
}

}  // namespace
