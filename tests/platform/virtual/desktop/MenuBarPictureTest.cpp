// The virtual desktop's menu bar and status menus as drawn: where the items sit, what an open menu
// shows (check marks, greyed entries, separators, key equivalents, the open submenu beside its
// entry), read back from the recording context; and the bar's place among the windows' levels.
#include "platform/appkit/NSCell.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/RecordingGraphicsContext.h"
#include "platform/virtual/desktop/DesktopPicture.h"
#include "platform/virtual/desktop/MenuBarPicture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr NSSize kScreen{1280, 800};

StatusMenuEntry entry(std::string title, long state = 0, bool enabled = true) {
    StatusMenuEntry e;
    e.title = std::move(title);
    e.state = state;
    e.enabled = enabled;
    return e;
}

StatusMenuEntry separator() {
    StatusMenuEntry e;
    e.separator = true;
    e.enabled = false;
    return e;
}

// An 18-point square image of one colour.
std::shared_ptr<NSImage> square(double white) {
    auto context = ImageGraphicsContext::create({18, 18});
    {
        NSGraphicsContext::CurrentScope scope(context);
        NSColor::colorWithCalibratedWhite(white, 1)->setFill();
        NSBezierPath::fillRect({{0, 0}, {18, 18}});
    }
    return context->makeImage();
}

// A status item like the agent's: an image, a menu with a checked entry, a disabled one, a
// separator, a submenu (open or not) with a checked entry, and a key equivalent.
StatusItemSnapshot keyboardItem(bool menuOpen, bool submenuOpen) {
    StatusItemSnapshot item;
    item.identifier = 1;
    item.image = square(0);
    item.alternateImage = square(1);
    item.menuOpen = menuOpen;
    StatusMenuEntry rotate = entry("Rotate screen");
    rotate.submenu = std::vector<StatusMenuEntry>{entry("0°"), entry("90°", NSOnState), separator(), entry("Clockwise")};
    rotate.submenuOpen = submenuOpen;
    StatusMenuEntry quit = entry("Quit");
    quit.keyEquivalent = "q";
    quit.keyEquivalentModifierMask = NSCommandKeyMask;
    item.menu = {entry("Standard keyboard", NSOnState), entry("Function keys"), entry("Unavailable", NSOnState, false),
                 separator(), rotate, quit};
    return item;
}

struct Drawn {
    MenuBarPicture picture;
    std::shared_ptr<RecordingGraphicsContext> context;
};

Drawn drawMenus(std::vector<StatusItemSnapshot> items, NSSize screen = kScreen) {
    Drawn drawn{MenuBarPicture(screen, {"Notes", std::move(items)}), RecordingGraphicsContext::create(screen)};
    NSGraphicsContext::CurrentScope scope(drawn.context);
    drawn.picture.drawBar();
    drawn.picture.drawMenus();
    return drawn;
}

bool contains(NSRect outer, NSRect inner) {
    return NSMinX(inner) >= NSMinX(outer) && NSMaxX(inner) <= NSMaxX(outer) && NSMinY(inner) >= NSMinY(outer) &&
           NSMaxY(inner) <= NSMaxY(outer);
}

std::optional<RecordedText> text(const RecordingGraphicsContext& context, const std::string& string) {
    for (const auto& t : context.texts())
        if (t.string == string) return t;
    return std::nullopt;
}

// Strokes that are neither rectangles nor rounded ones (check marks) in the row of a text.
size_t marksBeside(const RecordingGraphicsContext& context, const RecordedText& title) {
    auto strokes = context.strokes();
    return size_t(std::count_if(strokes.begin(), strokes.end(), [&](const RecordedStroke& s) {
        NSRect b = s.path.bounds();
        return s.path.shape == PathGeometry::Shape::Other && NSMaxX(b) <= NSMinX(title.rect) &&
               NSMidY(b) > NSMinY(title.rect) && NSMidY(b) < NSMaxY(title.rect);
    }));
}

TEST(MenuBarPicture, TheBarShowsTheFrontApplicationAtTheLeftAndTheItemsFromTheRight) {
    StatusItemSnapshot titled;
    titled.identifier = 2;
    titled.title = "Sync";
    auto drawn = drawMenus({keyboardItem(false, false), titled});
    const auto& frames = drawn.picture.itemFrames();
    ASSERT_EQ(frames.size(), 2u);
    for (const NSRect& frame : frames) {
        EXPECT_EQ(NSMaxY(frame), kScreen.height);
        EXPECT_GE(NSMinY(frame), kScreen.height - MenuBarPicture::kHeight);
    }
    EXPECT_GT(NSMaxX(frames[0]), kScreen.width - 20) << "the first item sits at the right edge";
    EXPECT_LE(NSMaxX(frames[1]), NSMinX(frames[0])) << "a later item lies to its left";

    auto front = text(*drawn.context, "Notes");
    ASSERT_TRUE(front);
    EXPECT_TRUE(front->font->isBold());
    EXPECT_LT(front->rect.origin.x, 40);
    EXPECT_GE(NSMinY(front->rect), kScreen.height - MenuBarPicture::kHeight);
    auto sync = text(*drawn.context, "Sync");
    ASSERT_TRUE(sync);
    EXPECT_TRUE(contains(frames[1], sync->rect)) << "a title-only item is as wide as its title";

    // The item's own image, not the highlighted one, while its menu is closed; no menu is drawn.
    auto images = drawn.context->images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(contains(frames[0], images[0].rect));
    EXPECT_EQ(images[0].rect.size, (NSSize{18, 18}));
    EXPECT_TRUE(drawn.picture.openMenus().empty());
    EXPECT_FALSE(text(*drawn.context, "Standard keyboard"));
}

TEST(MenuBarPicture, AnOpenMenuShowsChecksGreyedEntriesSeparatorsKeysAndItsOpenSubmenu) {
    StatusItemSnapshot shown = keyboardItem(true, true);
    auto drawn = drawMenus({shown});
    const RecordingGraphicsContext& context = *drawn.context;
    const auto& menus = drawn.picture.openMenus();
    ASSERT_EQ(menus.size(), 2u) << "the menu and its open submenu";
    NSRect item = drawn.picture.itemFrames()[0];
    NSRect menu = menus[0].frame, submenu = menus[1].frame;
    EXPECT_NEAR(NSMaxY(menu), NSMinY(item), 1.5) << "the menu hangs below its item";
    EXPECT_LE(NSMaxX(menu), kScreen.width) << "moved left to stay on the screen";

    auto standard = text(context, "Standard keyboard"), function = text(context, "Function keys"),
         unavailable = text(context, "Unavailable"), rotate = text(context, "Rotate screen"), ninety = text(context, "90°");
    ASSERT_TRUE(standard && function && unavailable && rotate && ninety && text(context, "Clockwise"));
    EXPECT_EQ(marksBeside(context, *standard), 1u);
    EXPECT_EQ(marksBeside(context, *function), 0u);
    EXPECT_EQ(marksBeside(context, *ninety), 1u);
    EXPECT_EQ(standard->color->whiteComponent(), 0);
    EXPECT_GT(unavailable->color->whiteComponent(), 0.5) << "a disabled entry is greyed";
    EXPECT_EQ(marksBeside(context, *unavailable), 1u);

    // The entry whose submenu is open is selected (white on the selection), and the submenu lies
    // beside the menu, its first entry level with that entry.
    EXPECT_EQ(rotate->color->whiteComponent(), 1);
    EXPECT_TRUE(NSMaxX(submenu) <= NSMinX(menu) || NSMinX(submenu) >= NSMaxX(menu));
    auto zero = text(context, "0°");
    ASSERT_TRUE(zero);
    EXPECT_NEAR(NSMidY(zero->rect), NSMidY(rotate->rect), 1);
    EXPECT_TRUE(contains(submenu, ninety->rect));

    // A key equivalent at the right of its entry; separators are hairlines between entries.
    auto quitKey = text(context, "\u2318Q");
    auto quit = text(context, "Quit");
    ASSERT_TRUE(quitKey && quit);
    EXPECT_GT(NSMinX(quitKey->rect), NSMaxX(quit->rect) + 20);
    EXPECT_NEAR(NSMidY(quitKey->rect), NSMidY(quit->rect), 0.5);
    auto fills = context.fills();
    size_t hairlines = size_t(std::count_if(fills.begin(), fills.end(), [&](const RecordedFill& f) {
        NSRect r = f.path.bounds();
        return r.size.height == 1 && NSMinX(r) >= NSMinX(menu) && NSMinY(r) > NSMaxY(quit->rect) &&
               NSMaxY(r) < NSMinY(unavailable->rect);
    }));
    EXPECT_EQ(hairlines, 1u);

    // The item is highlighted and shows its highlighted image.
    auto images = context.images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].image, shown.alternateImage);
}

TEST(MenuBarPicture, MenusStayOnTheScreenAndSubmenusOpenTowardTheRoom) {
    // Next to the right edge, the submenu opens to the left of the menu.
    auto right = drawMenus({keyboardItem(true, true)}).picture.openMenus();
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(NSMaxX(right[1].frame), NSMinX(right[0].frame));
    // With a wide item at the right edge, the menu of the next one has room on its right.
    StatusItemSnapshot wide;
    wide.title = std::string(60, 'W');
    auto left = drawMenus({wide, keyboardItem(true, true)}).picture.openMenus();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(NSMinX(left[1].frame), NSMaxX(left[0].frame));
    // Where neither side has room, the submenu takes the roomier side and stays on the screen.
    for (double width : {260.0, 330.0}) {
        auto narrow = drawMenus({keyboardItem(true, true)}, {width, 400}).picture.openMenus();
        ASSERT_EQ(narrow.size(), 2u);
        for (const auto& menu : narrow) {
            EXPECT_GE(NSMinX(menu.frame), 0) << width;
            EXPECT_LE(NSMaxX(menu.frame), width) << width;
        }
    }
    // A closed submenu is not drawn.
    EXPECT_EQ(drawMenus({keyboardItem(true, false)}).picture.openMenus().size(), 1u);
}

// The desktop picture: the bar above normal windows, the menus above the bar, and the keyboard
// panel's level above both.
TEST(MenuBarPicture, TheBarAndMenusTakeTheirPlaceAmongTheWindowLevels) {
    auto window = [](NSRect frame, long level, double red, double blue) {
        DesktopWindow w;
        w.window.frame = frame;
        w.window.level = level;
        w.window.visible = true;
        auto context = ImageGraphicsContext::create(frame.size);
        {
            NSGraphicsContext::CurrentScope scope(context);
            NSColor::colorWithCalibratedRed(red, 0, blue, 1)->setFill();
            NSBezierPath::fillRect({{0, 0}, frame.size});
        }
        w.picture = context->makeImage();
        return w;
    };
    StatusItemSnapshot item = keyboardItem(true, false);
    std::vector<DesktopWindow> windows{window({{0, 500}, {1280, 300}}, NSNormalWindowLevel, 1, 0),
                                       window({{1200, 700}, {80, 40}}, NSScreenSaverWindowLevel, 0, 1)};
    auto picture = DesktopPicture::draw(kScreen, windows, {"Notes", {item}});
    MenuBarPicture bar(kScreen, {"Notes", {item}});
    NSRect menu = bar.openMenus().at(0).frame;
    auto at = [&](double x, double y) { return picture->pixelAtPoint({x, y}); };
    auto light = [](ImageGraphicsContext::Pixel p) { return p.red > 200 && p.green > 200 && p.blue > 200; };
    EXPECT_TRUE(light(at(600, 790))) << "the bar lies over the red window";
    EXPECT_TRUE(light(at(NSMinX(menu) + 20, NSMinY(menu) + 10))) << "the menu lies over the red window";
    auto panel = at(1240, 720);
    EXPECT_EQ(panel.blue, 255) << "a window above the pop-up level lies over the menu";
    EXPECT_EQ(panel.red, 0);
    EXPECT_EQ(at(600, 600).red, 255) << "the red window elsewhere";
}

}  // namespace
