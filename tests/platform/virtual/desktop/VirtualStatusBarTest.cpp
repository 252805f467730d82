// The virtual desktop's status area: its menu command opens and closes a status menu as a user
// would (through NSStatusBar's incoming half, so the application's delegate hears it), and an item's
// picture carries all a desktop picture in another process draws.
#include "platform/appkit/NSCell.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ControlServer.h"
#include "platform/virtual/desktop/VirtualStatusBar.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Opens and closes nested status menus through the control server and compares what the menus'
// delegate hears with the expected order. The fixture puts one item in the system status bar and
// gives its four menus the same recorder, so a single list shows the order across menus. Tests
// turn the clock after a change before they read the desktop's snapshot of the item. The last test
// sends a snapshot through its JSON picture and back, then damages that picture in one way at a
// time and expects a refusal.
class MenuEvents : public NSObject, public NSMenuDelegate {
public:
    std::vector<std::string> events;
    void menuWillOpen(NSMenu* menu) override { events.push_back("open " + menu->title()); }
    void menuDidClose(NSMenu* menu) override { events.push_back("close " + menu->title()); }
};

json ask(const json& request) {
    json answer;
    ControlServer::shared().handle(request.dump(), [&](json a) { answer = std::move(a); });
    return answer;
}

// Advancing by zero lets work that is already due run without any time passing.
void turn() { Clock::shared().advance(0); }

// A status item whose menu holds "Show", "Rotate" (a submenu with "90" and "More", itself a
// submenu with "Again") and "Size" (another submenu), each menu told to the delegate.
class StatusArea : public testing::Test {
protected:
    void SetUp() override {
        VirtualStatusBar::shared();  // registers the commands
        // Returns the new entry so the caller can set its state or hang a submenu on it in the
        // same statement.
        auto add = [&](NSMenu& menu, const char* title) {
            auto entry = std::make_shared<NSMenuItem>(title, "", "");
            menu.addItem(entry);
            return entry;
        };
        add(*menu, "Show")->setState(NSOnState);
        add(*menu, "Rotate")->setSubmenu(rotate);
        add(*rotate, "90");
        add(*rotate, "More")->setSubmenu(more);
        add(*more, "Again");
        add(*menu, "Size")->setSubmenu(size);
        add(*size, "Large");
        // The delegate tells the menus apart by title alone, so the four titles have to differ.
        for (auto* m : {menu.get(), rotate.get(), more.get(), size.get()}) m->setDelegate(events);
        item = NSStatusBar::systemStatusBar()->statusItemWithLength(NSVariableStatusItemLength);
        item->setMenu(menu);
        // Lets the desktop hear of the new item before a test reads the snapshot.
        turn();
    }
    // The status bar is shared by the whole process: an item left behind would make the next
    // test's items().at(0) the wrong one, and the test without items would find one.
    void TearDown() override { NSStatusBar::systemStatusBar()->removeStatusItem(item); }

    // The item as the desktop was last told of it.
    StatusItemSnapshot shown() const { return VirtualStatusBar::shared().items().at(0); }

    std::shared_ptr<MenuEvents> events = std::make_shared<MenuEvents>();
    std::shared_ptr<NSMenu> menu = std::make_shared<NSMenu>("Main"), rotate = std::make_shared<NSMenu>("Rotate"),
                            more = std::make_shared<NSMenu>("More"), size = std::make_shared<NSMenu>("Size");
    std::shared_ptr<NSStatusItem> item;
};

TEST_F(StatusArea, TheMenuCommandOpensTheWayToASubmenuAndClosesEverythingDeepestFirst) {
    struct Step {
        json request;
        std::vector<std::string> events;
    };
    // The order matters, as each step starts from the menus the one before left open. In the
    // second, Main is already open and is not announced again, while Rotate opens first because it
    // is the way to More. The last closes what is already closed, which succeeds without events.
    const Step steps[] = {
        {{{"command", "menu"}, {"open", true}}, {"open Main"}},
        {{{"command", "menu"}, {"open", true}, {"submenu", "More"}}, {"open Rotate", "open More"}},
        // Only one submenu of a menu stays open: the others close first.
        {{{"command", "menu"}, {"open", true}, {"submenu", "Size"}}, {"close More", "close Rotate", "open Size"}},
        {{{"command", "menu"}, {"open", false}}, {"close Size", "close Main"}},
        {{{"command", "menu"}, {"open", false}}, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.request.dump());
        events->events.clear();
        EXPECT_EQ(ask(step.request)["ok"], true);
        // Compared before the clock turns, so the delegate must have been told while the request
        // was handled.
        EXPECT_EQ(events->events, step.events);
        turn();
    }

    // The steps left everything closed, so this one request opens both Main and Rotate.
    ask({{"command", "menu"}, {"open", true}, {"submenu", "Rotate"}});
    turn();
    EXPECT_TRUE(shown().menuOpen);
    // Entry 1 is Rotate and entry 2 is Size, in the order SetUp added them.
    EXPECT_TRUE(shown().menu.at(1).submenuOpen);
    EXPECT_FALSE(shown().menu.at(2).submenuOpen);
    json listed = ask({{"command", "statusItems"}})["statusItems"];
    EXPECT_EQ(listed[0]["menuOpen"], true);
    EXPECT_EQ(listed[0]["menu"][1]["submenuOpen"], true);
    EXPECT_EQ(listed[0]["menu"][0]["state"], 1);
}

TEST_F(StatusArea, AnEntryThatIsNotThereOrHasNoSubmenuIsAnErrorAndOpensNothing) {
    auto again = std::make_shared<NSMenuItem>("Again", "", "");
    // The other "Again" lies two levels down, in More, so the count of 2 shows that the search
    // covers nested menus and does not stop at the first match.
    size->addItem(again);  // now two entries are titled "Again"
    turn();
    const std::pair<const char*, const char*> cases[] = {
        {"Nowhere", "no entry of the menu is titled \"Nowhere\""},
        {"Again", "2 entries of the menu are titled \"Again\""},
        {"Show", "the entry \"Show\" has no submenu"},
    };
    for (const auto& [title, error] : cases) {
        json answer = ask({{"command", "menu"}, {"open", true}, {"submenu", title}});
        EXPECT_EQ(answer["ok"], false) << title;
        EXPECT_EQ(answer["error"], error);
    }
    // Everything was closed at the start, so even Main must stay closed: the title is checked
    // before any menu opens.
    EXPECT_TRUE(events->events.empty());
    // "open" is required and must be a boolean, and a submenu may be named only when opening;
    // closing takes the whole menu.
    for (const char* line : {R"({"command": "menu"})", R"({"command": "menu", "open": "yes"})",
                             R"({"command": "menu", "open": true, "submenu": 3})",
                             R"({"command": "menu", "open": false, "submenu": "Rotate"})"}) {
        json answer;
        ControlServer::shared().handle(line, [&](json a) { answer = std::move(a); });
        EXPECT_EQ(answer.value("error", "").rfind("malformed 'menu'", 0), 0u) << line << ": " << answer;
    }
    EXPECT_TRUE(events->events.empty());
}

// Has no fixture and adds no item, so it depends on the other tests having removed theirs.
TEST(StatusAreaWithoutItems, TheMenuCommandSaysThereIsNoStatusItem) {
    VirtualStatusBar::shared();
    json answer = ask({{"command", "menu"}, {"open", true}});
    EXPECT_EQ(answer["error"], "the process shows no status item");
}

TEST(StatusItemPicture, CarriesWhatTheBarDrawsAndRefusesPicturesOfTheWrongShape) {
    // Width and height differ, so swapping them on the way through the picture would show.
    auto image = ImageGraphicsContext::create({18, 16})->makeImage();
    StatusItemSnapshot item;
    item.title = "Keys";
    item.image = image;
    item.menuOpen = true;
    // The values after the title are state, enabled and separator, so Quit is checked but
    // disabled. It is used twice, at the top level and inside Rotate, to cover nested entries too.
    StatusMenuEntry quit{7, "Quit", NSOnState, false, false, "q", NSCommandKeyMask, std::nullopt, false};
    StatusMenuEntry rotate{8, "Rotate", 0, true, false, "", 0, std::vector<StatusMenuEntry>{quit}, true};
    item.menu = {quit, {9, "", 0, false, true, "", 0, std::nullopt, false}, rotate};

    json picture = VirtualStatusBar::picture(item, 2);
    // Goes through text and back, as between two processes, so a value that does not survive being
    // written out is caught.
    auto back = VirtualStatusBar::fromPicture(json::parse(picture.dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, "Keys");
    EXPECT_TRUE(back->menuOpen);
    ASSERT_TRUE(back->image);
    EXPECT_EQ(back->image->size(), (NSSize{18, 16}));
    // Scale 2 makes 18 points 36 pixels, while the size in points checked above stays 18 by 16.
    EXPECT_EQ(back->image->representations().at(0).pixelWidth(), 36) << "drawn at the picture's scale";
    EXPECT_FALSE(back->alternateImage);
    ASSERT_EQ(back->menu.size(), 3u);
    // Identifiers stay in the process; everything drawn comes across.
    for (auto* entries : {&item.menu, &back->menu})
        for (auto& e : *entries) {
            // Set to 0 on both sides so that the comparison covers all other fields. One level of
            // submenus is enough, as Rotate's holds no deeper one.
            e.identifier = 0;
            if (e.submenu)
                for (auto& s : *e.submenu) s.identifier = 0;
        }
    EXPECT_EQ(back->menu, item.menu);

    // Works on a copy of the good picture, so each case differs from an accepted one in a single
    // respect and the refusal can be put down to it.
    auto changed = [&](const std::function<void(json&)>& change) {
        json copy = picture;
        change(copy);
        return copy;
    };
    json deep = json::array({{{"title", "x"}, {"state", 0}, {"enabled", true}}});
    // Wraps the previous list as the submenu of a new entry 40 times, giving 41 levels. Each entry
    // is valid by itself, so only the depth can be the reason for refusal.
    for (int i = 0; i < 40; ++i) deep = json::array({{{"title", "x"}, {"state", 0}, {"enabled", true}, {"submenu", deep}}});
    const std::pair<const char*, json> wrong[] = {
        {"not an object", json::array()},
        {"no title", changed([](json& p) { p.erase("title"); })},
        {"a menu that is no list", changed([](json& p) { p["menu"] = "Quit"; })},
        {"an entry without its state", changed([](json& p) { p["menu"][0].erase("state"); })},
        {"a submenu that is no list", changed([](json& p) { p["menu"][2]["submenu"] = 5; })},
        {"menus nested too deep", changed([&](json& p) { p["menu"] = deep; })},
        {"an image that is no PNG", changed([](json& p) { p["image"]["png"] = "AAAA"; })},
        {"an image without a size", changed([](json& p) { p["image"]["size"] = {18}; })},
        {"an image of no size", changed([](json& p) { p["image"]["size"] = {0, 16}; })},
    };
    for (const auto& [what, shape] : wrong) EXPECT_FALSE(VirtualStatusBar::fromPicture(shape)) << what;
}

}  // namespace
