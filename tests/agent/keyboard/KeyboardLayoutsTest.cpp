// Switching between the standard and the function layout with the panel's geometry, and the
// keyboard's own controls: the layout key and the close button with its login-window rules.
#include "agent/ZNTProcessManager.h"
#include "platform/appkit/CALayer.h"
#include "platform/appkit/NSApplication.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSProcessInfo.h"
#include "tests/agent/keyboard/ShippedKeyboardFixture.h"

#include <optional>

namespace {

constexpr uint32_t kShift = 0x20000, kFn = 0x800000;
constexpr uint16_t kShiftCode = 56, kFnCode = 63;

// Stands in for the application controller: records which of its actions the keyboard sent.
class RecordingDelegate : public NSObject {
public:
    // The actions are registered under their selector names, because the keyboard sends them by
    // string and not by a C++ call.
    static void registerClass() {
        ClassBuilder<RecordingDelegate>("RecordingDelegate", "NSObject")
            .action("changeKeyboardType:", &RecordingDelegate::changeKeyboardType)
            .action("toggleWindow:", &RecordingDelegate::toggleWindow);
    }
    // The text records whether a sender came along, so that tests can tell a null sender from a
    // real one by comparing strings.
    void changeKeyboardType(NSObject* sender) { calls.push_back(sender ? "changeKeyboardType: (sender)" : "changeKeyboardType:"); }
    void toggleWindow(NSObject* sender) { calls.push_back(sender ? "toggleWindow: (sender)" : "toggleWindow:"); }
    std::vector<std::string> calls;
};

class KeyboardLayouts : public ShippedKeyboardTest {
protected:
    void SetUp() override {
        ShippedKeyboardTest::SetUp();
        RecordingDelegate::registerClass();
        NSApplication::sharedApplication()->setDelegate(delegate);
    }
    // The application object is shared and outlives the test, so the delegate is taken off before
    // the fixture that made it goes.
    void TearDown() override {
        NSApplication::sharedApplication()->setDelegate(nullptr);
        ShippedKeyboardTest::TearDown();
    }
    // Height and the y derived from it come from a ratio and may carry rounding error, so they get
    // a tolerance; x and width are expected to match the given numbers.
    void expectFrame(NSRect frame) const {
        NSRect actual = panel->frame();
        EXPECT_DOUBLE_EQ(actual.origin.x, frame.origin.x);
        EXPECT_NEAR(actual.origin.y, frame.origin.y, 1e-9);
        EXPECT_DOUBLE_EQ(actual.size.width, frame.size.width);
        EXPECT_NEAR(actual.size.height, frame.size.height, 1e-9);
    }
    // Works for the two known types only. With an unknown type it would expect both containers to
    // be visible, so the test of such a type checks the containers one by one.
    void expectLayout(int32_t type, NSSize ratio, NSSize minSize) const {
        EXPECT_EQ(controller->keyboardDisplayType(), type);
        EXPECT_EQ(panel->aspectRatio(), ratio);
        EXPECT_EQ(panel->minSize(), minSize);
        EXPECT_EQ(controller->standardKeyContainerView()->isHidden(), type == kFunctionKeyboard);
        EXPECT_EQ(controller->functionKeyContainerView()->isHidden(), type == kStandardKeyboard);
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

}  // namespace

TEST_F(KeyboardLayouts, TheControllerStartsStandardWithItsPosterAndAnUnclippedLayer) {
    EXPECT_EQ(controller->keyboardDisplayType(), kStandardKeyboard);
    EXPECT_TRUE(controller->hidDevice());
    ASSERT_TRUE(controller->view()->wantsLayer());
    ASSERT_TRUE(controller->view()->layer());
    EXPECT_FALSE(controller->view()->layer()->masksToBounds());
    expectLayout(kStandardKeyboard, {3.0, 1.3}, {450, 200});
}

TEST_F(KeyboardLayouts, SwitchingKeepsThePanelsWidthAndTopEdge) {
    controller->toggleKeyboard();
    expectLayout(kFunctionKeyboard, {3.0, 0.34}, {450, 100});
    // The height follows from the width: 900 * 0.34 / 3 = 102. The top edge stays at 100 + 390 =
    // 490, so the origin moves to 490 - 102 = 388.
    expectFrame({{100, 388}, {900, 102}});
    // The function keys now fill the short panel: one row, as tall as the panel allows.
    for (QV_KeyboardButton* button : keys(true)) {
        // A null view converts to window coordinates, which makes the keys comparable with the
        // panel. A key 78 high at y = 12 leaves 12 points above it as well: 12 + 78 + 12 = 102.
        NSRect inWindow = button->convertRectToView(button->bounds(), nullptr);
        EXPECT_NEAR(inWindow.size.height, 78, 0.1) << "key " << button->tag();
        EXPECT_NEAR(inWindow.origin.y, 12, 0.1) << "key " << button->tag();
    }

    controller->toggleKeyboard();
    expectLayout(kStandardKeyboard, {3.0, 1.3}, {450, 200});
    // Back at 900 * 1.3 / 3 = 390 high, with the top still at 490, the panel has its first frame
    // again; switching there and back loses nothing.
    expectFrame({{100, 100}, {900, 390}});
}

// The setter keeps the number it is given, but a value that is neither layout leaves the frame,
// the ratio and both containers alone.
TEST_F(KeyboardLayouts, AnUnknownTypeIsStoredAndChangesNothing) {
    controller->setKeyboardDisplayType(2);
    EXPECT_EQ(controller->keyboardDisplayType(), 2);
    expectFrame({{100, 100}, {900, 390}});
    EXPECT_EQ(panel->aspectRatio(), (NSSize{3.0, 1.3}));
    EXPECT_FALSE(controller->standardKeyContainerView()->isHidden());
    EXPECT_TRUE(controller->functionKeyContainerView()->isHidden());

    // A switch then keeps the type and only fits the frame to the ratio it has.
    panel->setFrame({{100, 100}, {600, 390}}, true);
    controller->toggleKeyboard();
    EXPECT_EQ(controller->keyboardDisplayType(), 2);
    // The frame was set to 600 by 390, which does not fit the ratio. Fitting gives 600 * 1.3 / 3 =
    // 260, and the top edge at 490 puts the origin at 490 - 260 = 230.
    expectFrame({{100, 230}, {600, 260}});
}

TEST_F(KeyboardLayouts, SwitchingReleasesEveryLatchBeforeTheLayoutChanges) {
    tap(42);  // caps lock: shift latched
    tap(67);  // fn
    // The posts of the two latching taps are dropped, so that only the releases are compared
    // below.
    takePosts();
    std::vector<std::pair<int64_t, bool>> notified;  // state, standard layout still showing
    // The block looks at the standard container at the moment of the notice. Checking after the
    // switch could not show whether the latches were released before or after the layout changed.
    auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(
        "QVModifierKeyPressed", controller.get(), [&](NSNotification* note) {
            notified.emplace_back(*note->userInfo()->at("state").asInteger(),
                                  !controller->standardKeyContainerView()->isHidden());
        });

    controller->toggleKeyboard();
    NSNotificationCenter::defaultCenter()->removeObserver(observer.get());

    // Shift goes up first, while fn is still held, so its event carries the fn flag; fn follows
    // with no flags left.
    EXPECT_EQ(takePosts(), expected({flagsChanged(kShiftCode, kFn), flagsChanged(kFnCode, 0)}));
    // Two latches are released but a single notice with state 0 is expected, sent while the
    // standard layout still showed.
    EXPECT_EQ(notified, (std::vector<std::pair<int64_t, bool>>{{0, true}}));
    for (QV_KeyboardButton* button : allKeys()) EXPECT_EQ(button->state(), NSOffState) << "key " << button->tag();
    // Titles must follow the released latches in both layouts: the A key loses its capital, and
    // the function layout's first picture key goes back from F1 to the space that keeps its
    // picture.
    EXPECT_EQ(key(43)->title(), "a");
    EXPECT_EQ(key(1, true)->title(), " ");
}

TEST_F(KeyboardLayouts, TheLayoutKeyOfEitherLayoutAsksTheApplicationControllerWithoutASender) {
    tap(kLayoutKeyTag);
    // The recording delegate switches nothing, so the type is set directly to bring up the other
    // layout's key for the second tap.
    controller->setKeyboardDisplayType(kFunctionKeyboard);
    tap(kLayoutKeyTag);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"changeKeyboardType:", "changeKeyboardType:"}));
    EXPECT_EQ(controller->keyboardDisplayType(), kFunctionKeyboard);  // the delegate decides
    EXPECT_TRUE(takePosts().empty());
}

// Two separate conditions keep the panel open: an argument that is exactly "login", at whatever
// position, or "loginwindow" as the last process name. The near misses "LOGIN", "--login" and
// "loginwindow2" must still hide it.
TEST_F(KeyboardLayouts, TheCloseButtonHidesThePanelExceptForTheLoginWindow) {
    struct Case {
        const char* name;
        std::vector<const char*> arguments;
        std::optional<std::string> lastInFront;
        bool hides;
    };
    const Case cases[] = {
        {"an ordinary start", {"Clavora"}, std::nullopt, true},
        {"another application in front", {"Clavora", "--delay", "2"}, "Desktop", true},
        {"started for the login window", {"Clavora", "login"}, std::nullopt, false},
        {"login among other arguments", {"Clavora", "-v", "login", "x"}, "Desktop", false},
        {"the argument's case matters", {"Clavora", "LOGIN"}, std::nullopt, true},
        {"only the whole argument counts", {"Clavora", "--login"}, std::nullopt, true},
        {"the login window last in front", {"Clavora"}, "loginwindow", false},
        {"a name that only starts like it", {"Clavora"}, "loginwindow2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Arguments and the last process name are state of the whole process, so each row sets
        // both and depends on no row before it.
        NSProcessInfo::setArguments(int(c.arguments.size()), c.arguments.data());
        ZNTProcessManager::manager()->setLastProcessName(c.lastInFront);
        delegate->calls.clear();
        tap(kCloseButtonTag);
        EXPECT_EQ(delegate->calls, c.hides ? std::vector<std::string>{"toggleWindow:"} : std::vector<std::string>{});
    }
    // The function layout's close button follows the same rules.
    NSProcessInfo::setArguments(1, std::vector<const char*>{"Clavora"}.data());
    ZNTProcessManager::manager()->setLastProcessName(std::nullopt);
    delegate->calls.clear();
    // Clicked directly on the function layout's button, because the standard layout is the one
    // showing here.
    key(kCloseButtonTag, true)->performClick(nullptr);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"toggleWindow:"});
}

// Both layouts are loaded, so fn sits twice and the top row's tags twice; lookups by tag meet the
// standard layout first, also while it is hidden.
TEST_F(KeyboardLayouts, TagLookupsServeTheLayoutThatShows) {
    constexpr uint16_t kF3Code = 99, kEscapeCode = 53;
    controller->setKeyboardDisplayType(kFunctionKeyboard);
    tap(67);
    // The tap went to the function layout's fn key, yet the button of the hidden standard layout
    // must turn on too, or the two would disagree after a switch.
    EXPECT_EQ(key(67)->state(), NSOnState);
    EXPECT_EQ(key(67, true)->state(), NSOnState);
    tap(3);
    // One tap on tag 3 gives three events after fn went down: F3 down and up, both with the fn
    // flag, then fn up. The latch serves a single key.
    EXPECT_EQ(takePosts(), expected({flagsChanged(kFnCode, kFn), keyDown(kF3Code, kFn), keyUp(kF3Code, kFn),
                                     flagsChanged(kFnCode, 0)}));
    EXPECT_EQ(key(67)->state(), NSOffState);
    EXPECT_EQ(key(67, true)->state(), NSOffState);

    controller->setKeyboardDisplayType(kStandardKeyboard);
    // fn is latched on the standard layout's button and must be gone by the time escape is tapped
    // in the function layout; escape's events below therefore carry no fn flag.
    tap(67);
    controller->setKeyboardDisplayType(kFunctionKeyboard);
    tap(13);  // eject with fn latched posts nothing and releases fn
    tap(0);
    EXPECT_EQ(takePosts(), expected({flagsChanged(kFnCode, kFn), flagsChanged(kFnCode, 0), keyDown(kEscapeCode),
                                     keyUp(kEscapeCode)}));
}
