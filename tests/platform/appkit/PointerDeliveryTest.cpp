// Pointer events as a desktop delivers them: into a window by number, hit-tested there, tracked by
// the view that took the press; the background of a movable window drags the window; and the
// automation's presses take that road and move the desktop's pointer.
#include "AppKitTestSupport.h"

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/UIAutomation.h"

#include <gtest/gtest.h>

namespace {

// A view that takes presses for itself.
class PressCatcher : public NSView {
public:
    using NSView::NSView;
    int presses = 0;
    void mouseDown(NSEvent*) override { ++presses; }
};

class PointerServer : public RecordingWindowServer {
public:
    std::vector<NSPoint> moves;
    void movePointer(NSPoint location) override {
        moves.push_back(location);
        mouse = location;
    }
};

class PointerDelivery : public testing::Test {
protected:
    void SetUp() override {
        WindowServer::install(server);
        ActionCounter::registerClass();
        button->setTarget(counter);
        button->setAction("act:");
        window->contentView()->addSubview(button);
        window->orderFront(nullptr);
    }
    void TearDown() override { WindowServer::install(nullptr); }

    bool deliver(NSEventType type, NSPoint at) {
        return WindowServer::deliverPointerEvent(window->windowNumber(), type, at);
    }

    std::shared_ptr<PointerServer> server = std::make_shared<PointerServer>();
    std::shared_ptr<NSWindow> window =
        std::make_shared<NSWindow>(NSMakeRect(100, 50, 300, 200), NSResizableWindowMask, NSBackingStoreBuffered, false);
    std::shared_ptr<NSButton> button = std::make_shared<NSButton>(NSMakeRect(20, 20, 60, 40));
    std::shared_ptr<ActionCounter> counter = std::make_shared<ActionCounter>();
};

TEST_F(PointerDelivery, TheHitTestDecidesWhichOfOverlappingViewsTakesThePress) {
    auto cover = std::make_shared<PressCatcher>(NSMakeRect(50, 0, 100, 100));  // over the button's right half
    window->contentView()->addSubview(cover);
    EXPECT_TRUE(deliver(NSLeftMouseDown, {30, 40}));  // the uncovered half
    EXPECT_TRUE(deliver(NSLeftMouseUp, {30, 40}));
    EXPECT_EQ(counter->count(), 1u);
    EXPECT_TRUE(deliver(NSLeftMouseDown, {70, 40}));  // covered: the cover takes it
    EXPECT_TRUE(deliver(NSLeftMouseUp, {70, 40}));
    EXPECT_EQ(counter->count(), 1u);
    EXPECT_EQ(cover->presses, 1);
    cover->setHidden(true);  // hidden views are passed through
    deliver(NSLeftMouseDown, {70, 40});
    deliver(NSLeftMouseUp, {70, 40});
    EXPECT_EQ(counter->count(), 2u);
}

TEST_F(PointerDelivery, ATrackedPressEndsWhereThePointerComesUp) {
    deliver(NSLeftMouseDown, {30, 40});
    deliver(NSLeftMouseDragged, {250, 150});
    deliver(NSLeftMouseUp, {250, 150});  // released off the button: no action
    EXPECT_EQ(counter->count(), 0u);
    deliver(NSLeftMouseDown, {30, 40});
    deliver(NSLeftMouseDragged, {250, 150});
    deliver(NSLeftMouseDragged, {35, 45});
    deliver(NSLeftMouseUp, {35, 45});
    EXPECT_EQ(counter->count(), 1u);
}

TEST_F(PointerDelivery, OnlyVisibleWindowsOfThisProcessTakeEvents) {
    EXPECT_FALSE(WindowServer::deliverPointerEvent(window->windowNumber() + 1000, NSLeftMouseDown, {30, 40}));
    window->orderOut(nullptr);
    EXPECT_FALSE(deliver(NSLeftMouseDown, {30, 40}));
    EXPECT_EQ(counter->count(), 0u);
}

TEST_F(PointerDelivery, TheBackgroundOfAMovableWindowDragsTheWindowAndControlsDoNot) {
    window->setMovableByWindowBackground(true);
    // The pointer at these screen points, delivered in the coordinates of the window as it is then.
    auto at = [&](NSPoint screen) { return NSPoint{screen.x - window->frame().origin.x, screen.y - window->frame().origin.y}; };
    deliver(NSLeftMouseDown, at({300, 200}));  // the background
    deliver(NSLeftMouseDragged, at({330, 190}));
    deliver(NSLeftMouseDragged, at({340, 180}));
    deliver(NSLeftMouseUp, at({340, 180}));
    EXPECT_EQ(window->frame(), NSMakeRect(140, 30, 300, 200));
    deliver(NSLeftMouseDown, {30, 40});  // a control keeps its press
    deliver(NSLeftMouseDragged, {60, 60});
    deliver(NSLeftMouseUp, {40, 40});
    EXPECT_EQ(window->frame(), NSMakeRect(140, 30, 300, 200));
    EXPECT_EQ(counter->count(), 1u);
    window->setMovableByWindowBackground(false);
    deliver(NSLeftMouseDown, {200, 150});
    deliver(NSLeftMouseDragged, {230, 140});
    EXPECT_EQ(window->frame(), NSMakeRect(140, 30, 300, 200));
}

TEST_F(PointerDelivery, TheEdgeOfABorderlessResizableWindowResizesItAsTheUsersResizeDoes) {
    window->setAspectRatio({3, 2});
    window->setMinSize({150, 100});
    window->setMovableByWindowBackground(true);
    auto at = [&](NSPoint screen) { return NSPoint{screen.x - window->frame().origin.x, screen.y - window->frame().origin.y}; };
    // The right edge dragged 60 points out: wider, the ratio kept, the left and bottom edges still.
    deliver(NSLeftMouseDown, at({398, 150}));
    deliver(NSLeftMouseDragged, at({458, 150}));
    deliver(NSLeftMouseUp, at({458, 150}));
    EXPECT_EQ(window->frame(), NSMakeRect(100, 50, 360, 240));
    // The bottom-left corner dragged in: the top and right edges stay, the minimum size holds.
    deliver(NSLeftMouseDown, at({101, 51}));
    deliver(NSLeftMouseDragged, at({400, 300}));
    deliver(NSLeftMouseUp, at({400, 300}));
    EXPECT_EQ(window->frame(), NSMakeRect(310, 190, 150, 100));
    // A control at the edge keeps its press.
    button->setFrame(NSMakeRect(0, 0, 40, 40));
    deliver(NSLeftMouseDown, {2, 2});
    deliver(NSLeftMouseDragged, {40, 40});
    deliver(NSLeftMouseUp, {2, 2});
    EXPECT_EQ(window->frame(), NSMakeRect(310, 190, 150, 100));
    EXPECT_EQ(counter->count(), 1u);
}

TEST_F(PointerDelivery, AnAutomatedTapGoesThroughTheWindowAndMovesThePointerOntoTheControl) {
    auto cover = std::make_shared<PressCatcher>(NSMakeRect(0, 0, 300, 200));  // over everything
    window->contentView()->addSubview(cover);
    EXPECT_EQ(UIAutomation::click({button, nullptr, nullptr}), "");
    EXPECT_EQ(counter->count(), 0u) << "the press went to what lies on top";
    EXPECT_EQ(cover->presses, 1);
    ASSERT_FALSE(server->moves.empty());
    EXPECT_EQ(server->moves.back(), NSMakePoint(100 + 50, 50 + 40));  // the button's middle on the screen
    cover->removeFromSuperview();
    EXPECT_EQ(UIAutomation::click({button, nullptr, nullptr}), "");
    EXPECT_EQ(counter->count(), 1u);
}

}  // namespace
