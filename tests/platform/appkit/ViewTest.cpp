// The view tree: tags, hidden flags, autoresizing, coordinates and needs-display.
#include "AppKitTestSupport.h"

#include "platform/appkit/CALayer.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSWindow.h"

#include <gtest/gtest.h>

namespace {

// The default tag of -1 keeps a plain view out of the searches below, which look for 67, 12 and 5,
// so a match can come only from a tag a test sets on purpose.
std::shared_ptr<NSView> viewAt(double x, double y, double w, double h, long tag = -1) {
    auto view = std::make_shared<NSView>(NSMakeRect(x, y, w, h));
    view->setTag(tag);
    return view;
}

TEST(ViewWithTag, FindsTheFirstMatchDepthFirstHiddenContainersIncluded) {
    auto root = viewAt(0, 0, 100, 100);
    auto standard = viewAt(0, 0, 100, 50);
    auto function = viewAt(0, 50, 100, 50);
    function->setHidden(true);
    auto fnInHidden = std::make_shared<NSButton>(NSMakeRect(0, 0, 10, 10));
    fnInHidden->setTag(67);
    auto deepFirst = viewAt(0, 0, 10, 10, 12);
    auto laterSibling = viewAt(0, 0, 10, 10, 12);
    auto inner = viewAt(0, 0, 50, 50);
    // The order of the addSubview calls decides the search: inner goes into standard before
    // laterSibling, so the walk goes down through inner to deepFirst before it reaches
    // laterSibling, which has the same tag.
    inner->addSubview(deepFirst);
    standard->addSubview(inner);
    standard->addSubview(laterSibling);
    function->addSubview(fnInHidden);
    root->addSubview(standard);
    root->addSubview(function);

    EXPECT_EQ(root->viewWithTag(67), fnInHidden.get());
    EXPECT_EQ(root->viewWithTag(12), deepFirst.get());  // deeper in the first subview beats a later sibling
    EXPECT_EQ(root->viewWithTag(5), nullptr);
    // The search starts with the receiver itself, so once root has the tag it returns root without
    // needing a subview to match.
    root->setTag(5);
    EXPECT_EQ(root->viewWithTag(5), root.get());
    // Hiding function leaves the button's own flag alone. The first query walks up through the
    // superviews, while isHidden reads one view.
    EXPECT_TRUE(fnInHidden->isHiddenOrHasHiddenAncestor());
    EXPECT_FALSE(fnInHidden->isHidden());
}

TEST(ViewTree, AddingMovesAViewAndRefusesCycles) {
    auto a = viewAt(0, 0, 10, 10), b = viewAt(0, 0, 10, 10), child = viewAt(0, 0, 1, 1);
    a->addSubview(child);
    // The second addSubview must also take child out of a's list. Otherwise two parents would list
    // one view while its superview could name just one of them.
    b->addSubview(child);
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(child->superview(), b.get());
    // The refusal is silent: no exception is expected, and b simply stays without a superview.
    child->addSubview(b);  // b holds child: adding b below child would make a cycle
    EXPECT_EQ(b->superview(), nullptr);
    // Removal has to clear both directions of the link, the child's superview and the parent's
    // list, so both are checked.
    child->removeFromSuperview();
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_TRUE(b->subviews().empty());
}

struct ResizeCase {
    const char* name;
    unsigned long mask;
    NSRect before;  // in a 100 x 100 superview that becomes 200 x 50
    NSRect after;
};

// Flexible parts take up the change in proportion to their old lengths. In the last row the x axis
// is 25 + 50 + 25 and doubles to 50 + 100 + 50, while the y axis is 20 + 40 + 40 and halves to 10
// + 20 + 20. With only the left margin flexible, that margin takes the whole extra 100, so x goes
// from 70 to 170 and the size stays.
const ResizeCase kResizes[] = {
    {"fixed keeps its place", NSViewNotSizable, {{10, 10}, {20, 20}}, {{10, 10}, {20, 20}}},
    {"flexible width and height fill", NSViewWidthSizable | NSViewHeightSizable, {{0, 0}, {100, 100}},
     {{0, 0}, {200, 50}}},
    {"flexible left margin keeps to the right", NSViewMinXMargin, {{70, 0}, {30, 30}}, {{170, 0}, {30, 30}}},
    {"all flexible scales in proportion", NSViewMinXMargin | NSViewWidthSizable | NSViewMaxXMargin |
                                              NSViewMinYMargin | NSViewHeightSizable | NSViewMaxYMargin,
     {{25, 20}, {50, 40}}, {{50, 10}, {100, 20}}},
};

TEST(Autoresizing, SubviewsFollowTheirSuperviewByTheirMasks) {
    for (const auto& c : kResizes) {
        SCOPED_TRACE(c.name);
        auto super = viewAt(0, 0, 100, 100);
        auto view = std::make_shared<NSView>(c.before);
        view->setAutoresizingMask(c.mask);
        super->addSubview(view);
        // Resizing the superview is what lays out its subviews; nothing else is called between
        // this and the check. The view must already be added, with its mask set, for the change to
        // reach it.
        super->setFrameSize({200, 50});
        EXPECT_EQ(view->frame(), c.after);
    }
}

TEST(ZeroSize, ViewsOfNoSizeResizeConvertAndHitTestWithoutTrouble) {
    auto super = viewAt(0, 0, 0, 0);
    auto view = viewAt(0, 0, 0, 0);
    // With every part flexible and every length zero there is no proportion to go by, as the old
    // total would be a zero divisor. An even share gives 90 / 3 = 30 and 30 / 3 = 10.
    view->setAutoresizingMask(NSViewMinXMargin | NSViewWidthSizable | NSViewMaxXMargin | NSViewMinYMargin |
                              NSViewHeightSizable | NSViewMaxYMargin);
    super->addSubview(view);
    super->setFrameSize({90, 30});
    EXPECT_EQ(view->frame(), NSMakeRect(30, 10, 30, 10));  // zero parts share the change evenly
    super->setFrameSize({0, 0});
    EXPECT_EQ(view->frame().size, NSMakeSize(0, 0));
    // A view without area contains no point, not even its own origin.
    EXPECT_EQ(super->hitTest({0, 0}), nullptr);
    // Each number is cleaned separately: the NaN origin and the infinite height become 0, the
    // negative width becomes 0, and the valid y of 1 survives.
    view->setFrame(NSMakeRect(std::nan(""), 1, -5, INFINITY));
    EXPECT_EQ(view->frame(), NSMakeRect(0, 1, 0, 0));
}

TEST(Coordinates, ConvertBetweenViewsAndTheWindowAndHitTheTopmostView) {
    auto window = std::make_shared<NSWindow>(NSMakeRect(300, 300, 200, 200), NSTitledWindowMask, NSBackingStoreBuffered, false);
    auto outer = viewAt(20, 30, 100, 100);
    auto inner = viewAt(5, 5, 50, 50);
    auto over = viewAt(5, 5, 10, 10);
    outer->addSubview(inner);
    outer->addSubview(over);
    window->contentView()->addSubview(outer);
    // A null view stands for the window's own coordinates, so the window's place at 300, 300 on
    // the screen does not enter. The origins add up: 20 + 5 = 25 and 30 + 5 = 35.
    EXPECT_EQ(inner->convertRectToView(inner->bounds(), nullptr), NSMakeRect(25, 35, 50, 50));
    EXPECT_EQ(inner->convertPointFromView({26, 36}, nullptr), NSMakePoint(1, 1));
    EXPECT_EQ(over->convertPointToView({0, 0}, inner.get()), NSMakePoint(0, 0));
    // The point is 7, 7 inside outer, where inner and over both cover it. The subview added later
    // lies on top and wins.
    EXPECT_EQ(window->contentView()->hitTest({27, 37}), over.get());
    // Here the point is 25, 25 inside outer, beyond over's far edge at 15 but still within inner.
    EXPECT_EQ(window->contentView()->hitTest({45, 55}), inner.get());
    over->setHidden(true);
    EXPECT_EQ(window->contentView()->hitTest({27, 37}), inner.get());
}

// A key cell sets its title while it draws; setting what is already there must not ask for
// another drawing, or the panel would redraw forever.
TEST(NeedsDisplay, OnlyRealChangesMarkAControl) {
    auto button = std::make_shared<NSButton>(NSMakeRect(0, 0, 40, 40));
    // These three calls set up the values that the rows below set again. The enabled and hidden
    // rows rely instead on a new button being enabled and visible.
    button->setTitle("a");
    button->setState(NSOnState);
    button->setAlternateTitle("A:a");
    const std::pair<const char*, std::function<void()>> sameAgain[] = {
        {"title", [&] { button->setTitle("a"); }},
        {"state", [&] { button->setState(NSOnState); }},
        {"state by another on value", [&] { button->setState(7); }},
        {"image", [&] { button->setImage(button->image()); }},
        {"enabled", [&] { button->setEnabled(true); }},
        {"attributed title", [&] { button->setAttributedTitle(button->attributedTitle()); }},
        {"hidden", [&] { button->setHidden(false); }},
        {"frame", [&] { button->setFrame(button->frame()); }},
    };
    for (const auto& [name, set] : sameAgain) {
        SCOPED_TRACE(name);
        // Drawing clears the mark, so each row starts clean and a mark left by one setter cannot
        // be blamed on the next.
        button->display();
        set();
        EXPECT_FALSE(button->needsDisplay());
    }
    // The opposite case: without it, a button that never marked itself would pass every row above.
    button->display();
    button->setTitle("b");
    EXPECT_TRUE(button->needsDisplay());
    button->display();
    button->setState(NSOffState);
    EXPECT_TRUE(button->needsDisplay());
}

TEST(NeedsDisplay, TheWindowServerHearsOnceUntilTheWindowIsDrawn) {
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 100, 100), NSTitledWindowMask, NSBackingStoreBuffered, false);
    auto button = std::make_shared<NSButton>(NSMakeRect(0, 0, 40, 40));
    window->contentView()->addSubview(button);
    // Adding the button may itself ask for drawing, so the whole window is drawn first to give the
    // title change a clean start.
    window->display();
    EXPECT_FALSE(window->viewsNeedDisplay());
    button->setTitle("x");
    // The mark on a nested view has to be visible from the window, because displayIfNeeded is
    // called on the window and must then reach the button and clear its mark.
    EXPECT_TRUE(window->viewsNeedDisplay());
    window->displayIfNeeded();
    EXPECT_FALSE(button->needsDisplay());
}

TEST(Layer, ALayerBackedViewHasALayerThatMayStopMaskingItsSublayers) {
    auto view = viewAt(0, 0, 10, 10);
    EXPECT_EQ(view->layer(), nullptr);
    view->setWantsLayer(true);
    // This is an assertion rather than an expectation because the next lines dereference the
    // layer.
    ASSERT_NE(view->layer(), nullptr);
    view->layer()->setMasksToBounds(false);
    EXPECT_FALSE(view->layer()->masksToBounds());
}

}  // namespace
