// The live status area: each status item is a StatusNotifierItem that a watcher of the tests' own
// receives on a private session bus; its menu is read and driven through dbusmenu as a tray would.
#include "platform/appkit/NSCell.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSMenuItem.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/linux/StatusNotifierItem.h"
#include "platform/linux/StatusNotifierPresenter.h"
#include "tests/support/FakeStatusNotifierWatcher.h"
#include "tests/support/PrivateBus.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

// What the tray reads of one dbusmenu item: its id, its properties as text, its children.
struct MenuNode {
    // No id read from the bus yet; the root of a menu has id 0, so 0 could not stand for that.
    int32_t id = -1;
    std::map<std::string, std::string> properties;
    std::vector<MenuNode> children;
    // Searches the direct children only and compares the label as it was sent, with underscores
    // still doubled. The pointer leads into this node and lasts no longer than it; nullptr when no
    // child matches, as for a separator, which has no label.
    const MenuNode* child(const std::string& label) const {
        for (const auto& c : children)
            if (c.properties.count("label") && c.properties.at("label") == label) return &c;
        return nullptr;
    }
};

// A variant as text: s as it is, b as true/false, i as digits, aas as "A+B|C".
std::string readVariant(sd_bus_message* m) {
    char type = 0;
    const char* contents = nullptr;
    // Peeking leaves the read position alone and gives the signature of what the variant holds,
    // which is needed to enter it.
    sd_bus_message_peek_type(m, &type, &contents);
    std::string text;
    sd_bus_message_enter_container(m, 'v', contents);
    std::string signature = contents;
    if (signature == "s") {
        const char* s = nullptr;
        sd_bus_message_read(m, "s", &s);
        text = s;
    } else if (signature == "b") {
        // sd-bus writes a whole int for a 'b'; a bool would be too small for it.
        int b = 0;
        sd_bus_message_read(m, "b", &b);
        text = b ? "true" : "false";
    } else if (signature == "i") {
        int32_t i = 0;
        sd_bus_message_read(m, "i", &i);
        text = std::to_string(i);
    } else if (signature == "aas") {
        sd_bus_message_enter_container(m, 'a', "as");
        char** keys = nullptr;
        // Each round reads one inner array, a single key combination, until the outer array ends.
        // The strings and the vector are allocated for the caller, so both are freed. One
        // combination of Shift, Super and m becomes "Shift+Super+m"; a second would follow after
        // "|".
        while (sd_bus_message_read_strv(m, &keys) > 0) {
            if (!text.empty()) text += "|";
            for (char** k = keys; *k; ++k) {
                text += std::string(k == keys ? "" : "+") + *k;
                free(*k);
            }
            free(keys);
        }
        sd_bus_message_exit_container(m);
    } else {
        // The contents are skipped so that the container can be left and the reading can go on
        // behind it. An object path, for one, comes out as "?o".
        sd_bus_message_skip(m, contents);
        text = "?" + signature;
    }
    sd_bus_message_exit_container(m);
    return text;
}

std::map<std::string, std::string> readProperties(sd_bus_message* m) {
    std::map<std::string, std::string> properties;
    // Expects the read position at an a{sv} and leaves it just behind, so a caller can go on with
    // the next field. The loop ends at the end of the array and also on an error.
    sd_bus_message_enter_container(m, 'a', "{sv}");
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* name = nullptr;
        sd_bus_message_read(m, "s", &name);
        std::string key = name;
        properties[key] = readVariant(m);
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    return properties;
}

MenuNode readNode(sd_bus_message* m) {
    MenuNode node;
    // A node is (ia{sv}av), and each variant in its last array holds another such node, so the
    // function calls itself for each child and returns with the position behind the struct it
    // entered.
    sd_bus_message_enter_container(m, 'r', "ia{sv}av");
    sd_bus_message_read(m, "i", &node.id);
    node.properties = readProperties(m);
    sd_bus_message_enter_container(m, 'a', "v");
    while (sd_bus_message_enter_container(m, 'v', "(ia{sv}av)") > 0) {
        node.children.push_back(readNode(m));
        sd_bus_message_exit_container(m);
    }
    // Two containers are left here, the array of children and then the node itself; the variant
    // around a child is left by the loop of its parent.
    sd_bus_message_exit_container(m);
    sd_bus_message_exit_container(m);
    return node;
}

class ChoiceRecorder : public NSObject {
public:
    std::vector<std::string> chosen;
    // Relies on the sender being the menu item that was chosen; its title is what the tests
    // compare.
    void choose(NSObject* sender) { chosen.push_back(dynamic_cast<NSMenuItem*>(sender)->title()); }
    static void registerClass() {
        // Ties the selector "choose:" to the method. The fixture's entries name their action by
        // that string, so without this they would have nothing to run.
        ClassBuilder<ChoiceRecorder>("ChoiceRecorder", "NSObject").action("choose:", &ChoiceRecorder::choose);
    }
};

class Opener : public NSObject, public NSMenuDelegate {
public:
    // One delegate serves both menus, so the titles in the events tell them apart and a single
    // list shows the order across them.
    std::vector<std::string> events;
    void menuWillOpen(NSMenu* menu) override { events.push_back("open " + menu->title()); }
    void menuDidClose(NSMenu* menu) override { events.push_back("close " + menu->title()); }
};

// A 2 x 1 bitmap: opaque red, then white at half opacity (premultiplied, as cairo keeps it).
std::shared_ptr<NSImage> twoPixelImage() {
    std::shared_ptr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1),
                                             cairo_surface_destroy);
    // cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards,
    // so that it neither holds back drawing nor keeps stale contents.
    cairo_surface_flush(surface.get());
    auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface.get()));
    // A pixel is one 32-bit word in the machine's byte order, with alpha in the highest byte, then
    // red, green and blue.
    pixels[0] = 0xffff0000;
    // White times alpha: 0xff * 0x80 / 0xff is 0x80 in each colour. Divided by the alpha again it
    // is 0xff, so the tray should read the bytes 80 ff ff ff.
    pixels[1] = 0x80808080;
    cairo_surface_mark_dirty(surface.get());
    return NSImage::imageWithRepresentation({surface, 1});
}

class StatusNotifier : public testing::Test {
protected:
    void SetUp() override {
        // Installed before the status item is made, so that the presenter hears of it from the
        // start.
        StatusBarPresenter::install(&presenter);
        ChoiceRecorder::registerClass();
        // Every entry made here sends "choose:" to the recorder, so a chosen entry shows up there
        // by its title.
        auto add = [&](NSMenu& menu, const char* title) {
            auto entry = std::make_shared<NSMenuItem>(title, "choose:", "");
            entry->setTarget(recorder);
            menu.addItem(entry);
            return entry;
        };
        show = add(*menu, "Show_hide");
        // With the modifiers below this is read back as "Shift+Super+m": the command key is shown
        // to the tray as Super.
        show->setKeyEquivalent("m");
        show->setKeyEquivalentModifierMask(NSCommandKeyMask | NSShiftKeyMask);
        // The separator takes index 1, and with it the main menu has six entries; the layout test
        // counts on both.
        menu->addItem(NSMenuItem::separatorItem());
        standard = add(*menu, "Standard");
        standard->setState(NSOnState);
        function = add(*menu, "Function");
        rotate = add(*menu, "Rotate");
        rotate->setSubmenu(submenu);
        ninety = add(*submenu, "90");
        quit = add(*menu, "Quit");
        menu->setDelegate(opener);
        submenu->setDelegate(opener);
        item = NSStatusBar::systemStatusBar()->statusItemWithLength(NSSquareStatusItemLength);
        item->setImage(twoPixelImage());
        item->setMenu(menu);
        // The item is published from the run loop. busName() uses the presenter's item without
        // checking it, so no test may start before it exists.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return presenter.item(item->identifier()) != nullptr; }));
    }
    void TearDown() override {
        // Removed while the presenter is still installed, so that it learns of the removal.
        // Uninstalling comes next because the presenter is a member of the fixture and about to be
        // destroyed.
        NSStatusBar::systemStatusBar()->removeStatusItem(item);
        StatusBarPresenter::install(nullptr);
    }

    const std::string& busName() { return presenter.item(item->identifier())->busName(); }
    BusMessage callMenu(const char* member, const BusPeer::Arguments& arguments) {
        // The answer may be missing or may be a D-Bus error, which is a message as well; callers
        // that can meet either have to check for both.
        return watcher->peer().call(busName(), StatusNotifierItem::kMenuPath, "com.canonical.dbusmenu", member,
                                    arguments);
    }
    // The layout under `parent` to `depth`, with the named properties (none: all); nullopt on an error.
    std::optional<std::pair<uint32_t, MenuNode>> layout(int32_t parent = 0, int32_t depth = -1,
                                                        std::vector<const char*> names = {}) {
        BusMessage reply = callMenu("GetLayout", [&](sd_bus_message* m) {
            // GetLayout takes the parent's id, the depth and an array of property names. The array
            // is opened and closed even without names, since the signature demands it; a depth of
            // -1 sets no limit.
            sd_bus_message_append(m, "ii", parent, depth);
            sd_bus_message_open_container(m, 'a', "s");
            for (const char* name : names) sd_bus_message_append(m, "s", name);
            sd_bus_message_close_container(m);
        });
        if (!reply || sd_bus_message_is_method_error(reply.get(), nullptr)) return std::nullopt;
        uint32_t revision = 0;
        // The reply is the revision followed by the root node, so the number has to be read before
        // readNode() finds its struct.
        sd_bus_message_read(reply.get(), "u", &revision);
        return std::pair{revision, readNode(reply.get())};
    }
    bool event(const std::shared_ptr<NSMenuItem>& entry, const char* eventId) {
        // An entry's identifier is also its dbusmenu id, so the tests can address it without
        // reading the layout first.
        return eventOn(int32_t(entry->identifier()), eventId);
    }
    bool eventOn(int32_t id, const char* eventId) {
        BusMessage reply = callMenu("Event", [&](sd_bus_message* m) {
            // The arguments are the id, the event's name, a variant and a timestamp. The variant
            // takes two values here, its signature "s" and then its contents.
            sd_bus_message_append(m, "isvu", id, eventId, "s", "", 0u);
        });
        // The reply comes before the action runs, so the loop is given a turn here and callers can
        // check the effects at once.
        settle();
        return reply && !sd_bus_message_is_method_error(reply.get(), nullptr);
    }
    // The tray's reports reach the status bar on the next turn of the run loop.
    static void settle() { RunLoop::main().runUntil([] { return false; }, 0.05); }
    struct Pixmap {
        int32_t width = 0, height = 0;
        std::vector<uint8_t> argb;
        bool operator==(const Pixmap&) const = default;
    };
    // The first bitmap of the item's IconPixmap as the tray reads it; empty when there is none.
    Pixmap firstIconPixmap() {
        BusMessage reply = watcher->peer().call(busName(), StatusNotifierItem::kItemPath,
                                                "org.freedesktop.DBus.Properties", "Get", [](sd_bus_message* m) {
                                                    sd_bus_message_append(m, "ss", StatusNotifierItem::kInterface,
                                                                          "IconPixmap");
                                                });
        Pixmap pixmap;
        sd_bus_message* m = reply.get();
        const void* bytes = nullptr;
        size_t size = 0;
        // Each step relies on the one before, and the first to fail yields an empty pixmap of
        // width 0. Entering the struct returns 0 when the array has no bitmap, which is why that
        // test is <= where the others are <.
        if (!m || sd_bus_message_enter_container(m, 'v', "a(iiay)") < 0 ||
            sd_bus_message_enter_container(m, 'a', "(iiay)") < 0 ||
            sd_bus_message_enter_container(m, 'r', "iiay") <= 0 ||
            sd_bus_message_read(m, "ii", &pixmap.width, &pixmap.height) < 0 ||
            sd_bus_message_read_array(m, 'y', &bytes, &size) < 0)
            return {};
        const auto* argb = static_cast<const uint8_t*>(bytes);
        // The bytes still belong to the reply, which is released on return, so they are copied.
        pixmap.argb.assign(argb, argb + size);
        return pixmap;
    }
    std::string itemProperty(const char* name) {
        BusMessage reply = watcher->peer().call(busName(), StatusNotifierItem::kItemPath,
                                                "org.freedesktop.DBus.Properties", "Get", [&](sd_bus_message* m) {
                                                    sd_bus_message_append(m, "ss", StatusNotifierItem::kInterface, name);
                                                });
        // A missing reply and an error reply both become "error", a text that none of the expected
        // values equals.
        return reply && !sd_bus_message_is_method_error(reply.get(), nullptr) ? readVariant(reply.get()) : "error";
    }

    // Declared first and so destroyed last: the watcher and the presenter below it are gone before
    // their bus is.
    PrivateBus bus;
    // Present from the start, but optional so that a test can take the watcher off the bus and put
    // another one on.
    std::optional<FakeStatusNotifierWatcher> watcher{std::in_place};
    StatusNotifierPresenter presenter;
    std::shared_ptr<ChoiceRecorder> recorder = std::make_shared<ChoiceRecorder>();
    std::shared_ptr<Opener> opener = std::make_shared<Opener>();
    std::shared_ptr<NSMenu> menu = std::make_shared<NSMenu>("Main");
    std::shared_ptr<NSMenu> submenu = std::make_shared<NSMenu>("Rotate");
    std::shared_ptr<NSMenuItem> show, standard, function, rotate, ninety, quit;
    std::shared_ptr<NSStatusItem> item;
};

TEST_F(StatusNotifier, TheWatcherGetsTheItemWhichShowsOurIconAndNamesItsMenu) {
    ASSERT_TRUE(watcher->waitForRegistrations(1));
    EXPECT_EQ(watcher->registrations()[0].service, busName());
    // The registration names a service but arrives from a connection's unique name. Asking the bus
    // who owns the service shows that the item registered itself.
    BusMessage owner = watcher->peer().call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                            "GetNameOwner",
                                            [&](sd_bus_message* m) { sd_bus_message_append(m, "s", busName().c_str()); });
    const char* ownerName = nullptr;
    ASSERT_GE(sd_bus_message_read(owner.get(), "s", &ownerName), 0);
    EXPECT_EQ(watcher->registrations()[0].sender, ownerName);

    EXPECT_EQ(itemProperty("ItemIsMenu"), "true");
    EXPECT_EQ(itemProperty("IconName"), "input-keyboard");
    EXPECT_EQ(itemProperty("Status"), "Active");
    EXPECT_EQ(itemProperty("Title"), NSProcessInfo::processInfo()->processName());

    // Read by hand because an object path is none of the types that readVariant() turns into text.
    BusMessage menuPath = watcher->peer().call(busName(), StatusNotifierItem::kItemPath,
                                               "org.freedesktop.DBus.Properties", "Get", [](sd_bus_message* m) {
                                                   sd_bus_message_append(m, "ss", StatusNotifierItem::kInterface, "Menu");
                                               });
    const char* path = nullptr;
    ASSERT_GE(sd_bus_message_read(menuPath.get(), "v", "o", &path), 0);
    EXPECT_STREQ(path, "/MenuBar");

    // Network byte order, colours no longer multiplied by their alpha.
    EXPECT_EQ(firstIconPixmap(), (Pixmap{2, 1, {0xff, 0xff, 0x00, 0x00, 0x80, 0xff, 0xff, 0xff}}));
}

TEST_F(StatusNotifier, ANewImageIsAnnouncedAndTheTrayReadsItsPixels) {
    // The first image has been read by now, so a bitmap kept from that reading would be noticed
    // after the change.
    ASSERT_EQ(firstIconPixmap().width, 2);  // the first image, read once
    // Listening starts before the image is replaced; the signal would be missed otherwise.
    watcher->peer().listen(StatusNotifierItem::kInterface, "NewIcon");
    std::shared_ptr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1),
                                             cairo_surface_destroy);
    cairo_surface_flush(surface.get());
    *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface.get())) = 0xff0000ff;
    cairo_surface_mark_dirty(surface.get());
    item->setImage(NSImage::imageWithRepresentation({surface, 1}));

    ASSERT_TRUE(watcher->peer().waitForSignals(1));
    EXPECT_STREQ(sd_bus_message_get_member(watcher->peer().heard()[0].get()), "NewIcon");
    // The word 0xff0000ff is opaque blue, sent as alpha, red, green, blue; with full alpha the
    // colours stay as they are.
    EXPECT_EQ(firstIconPixmap(), (Pixmap{1, 1, {0xff, 0x00, 0x00, 0xff}}));
}

TEST_F(StatusNotifier, TheLayoutShowsTitlesMarksSeparatorsShortcutsAndSubmenus) {
    auto read = layout();
    ASSERT_TRUE(read);
    const MenuNode& root = read->second;
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.at("children-display"), "submenu");
    ASSERT_EQ(root.children.size(), 6u);

    const MenuNode* shown = root.child("Show__hide");  // an underscore of the title is no mnemonic
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->id, int32_t(show->identifier()));
    EXPECT_EQ(shown->properties.at("shortcut"), "Shift+Super+m");
    // An entry that is off has no toggle properties at all, rather than a state of 0.
    EXPECT_EQ(shown->properties.count("toggle-type"), 0u);
    // Taken by index, since a separator has no label to look it up by.
    EXPECT_EQ(root.children[1].properties.at("type"), "separator");
    EXPECT_EQ(root.child("Standard")->properties.at("toggle-type"), "checkmark");
    EXPECT_EQ(root.child("Standard")->properties.at("toggle-state"), "1");
    EXPECT_EQ(root.child("Function")->properties.count("toggle-state"), 0u);
    EXPECT_EQ(root.child("Function")->properties.at("enabled"), "true");
    const MenuNode* rotation = root.child("Rotate");
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->properties.at("children-display"), "submenu");
    ASSERT_EQ(rotation->children.size(), 1u);
    EXPECT_EQ(rotation->children[0].id, int32_t(ninety->identifier()));

    auto shallow = layout(0, 1, {"label"});
    ASSERT_TRUE(shallow);
    EXPECT_TRUE(shallow->second.child("Rotate")->children.empty()) << "depth 1 stops below the root's children";
    EXPECT_EQ(shallow->second.child("Standard")->properties.size(), 1u) << "only the property asked for";
    // Depth 0 gives the entry itself without its children, and the id of a submenu's holder works
    // as a parent.
    auto sub = layout(rotation->id, 0);
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->second.children.empty());
    EXPECT_EQ(sub->second.properties.at("label"), "Rotate");
    // Quit was the last entry made, so an id 1000 beyond its own is taken to belong to none.
    EXPECT_FALSE(layout(int32_t(quit->identifier()) + 1000)) << "an unknown parent is an error";
}

TEST_F(StatusNotifier, ChangedMarksArePropertyUpdatesAndANewEntryIsANewLayout) {
    watcher->peer().listen("com.canonical.dbusmenu", "ItemsPropertiesUpdated");
    watcher->peer().listen("com.canonical.dbusmenu", "LayoutUpdated");
    uint32_t revision = layout()->first;

    // The run loop does not turn between these three changes, so they must be gathered into one
    // signal.
    standard->setState(NSOffState);
    function->setState(NSOnState);
    quit->setEnabled(false);
    ASSERT_TRUE(watcher->peer().waitForSignals(1));
    // waitForSignals() is content with the first signal; this gives a second one time to arrive
    // before the count is checked.
    settle();
    ASSERT_EQ(watcher->peer().heard().size(), 1u) << "one announcement for the turn's changes";
    sd_bus_message* m = watcher->peer().heard()[0].get();
    EXPECT_STREQ(sd_bus_message_get_member(m), "ItemsPropertiesUpdated");
    std::map<int32_t, std::map<std::string, std::string>> updated;
    // The signal carries two arrays, which have to be read in this order: the properties with new
    // values, then the names of those that went back to their defaults.
    sd_bus_message_enter_container(m, 'a', "(ia{sv})");
    while (sd_bus_message_enter_container(m, 'r', "ia{sv}") > 0) {
        int32_t id = 0;
        sd_bus_message_read(m, "i", &id);
        updated[id] = readProperties(m);
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    std::map<int32_t, std::vector<std::string>> removed;
    sd_bus_message_enter_container(m, 'a', "(ias)");
    while (sd_bus_message_enter_container(m, 'r', "ias") > 0) {
        int32_t id = 0;
        char** names = nullptr;
        sd_bus_message_read(m, "i", &id);
        sd_bus_message_read_strv(m, &names);
        // An empty list may be read as a null vector, hence the check of n itself.
        for (char** n = names; n && *n; ++n) {
            removed[id].push_back(*n);
            free(*n);
        }
        free(names);
        sd_bus_message_exit_container(m);
    }
    using Properties = std::map<std::string, std::string>;
    // Function went from off to on and gains both toggle properties; Quit reports its enabled
    // state alone, not its unchanged label.
    EXPECT_EQ(updated, (std::map<int32_t, Properties>{
                           {int32_t(function->identifier()), {{"toggle-state", "1"}, {"toggle-type", "checkmark"}}},
                           {int32_t(quit->identifier()), {{"enabled", "false"}}}}));
    // Standard went from on to off. Unmarked entries have no toggle properties, so the two are
    // listed as removed instead of being sent with a value.
    EXPECT_EQ(removed, (std::map<int32_t, std::vector<std::string>>{
                           {int32_t(standard->identifier()), {"toggle-state", "toggle-type"}}}));
    EXPECT_EQ(layout()->first, revision) << "the layout itself is unchanged";

    auto about = std::make_shared<NSMenuItem>("About", "choose:", "");
    menu->addItem(about);
    // The number is the total heard, so 2 means one signal more than the update of the marks, and
    // it is found at index 1.
    ASSERT_TRUE(watcher->peer().waitForSignals(2));
    sd_bus_message* update = watcher->peer().heard()[1].get();
    EXPECT_STREQ(sd_bus_message_get_member(update), "LayoutUpdated");
    uint32_t announced = 0;
    int32_t parent = -1;
    sd_bus_message_read(update, "ui", &announced, &parent);
    // One new entry raises the revision by one, and the parent 0 says that the root's children
    // changed. The layout fetched next has to carry the same number.
    EXPECT_EQ(announced, revision + 1);
    EXPECT_EQ(parent, 0);
    auto after = layout();
    EXPECT_EQ(after->first, announced);
    EXPECT_TRUE(after->second.child("About"));
}

TEST_F(StatusNotifier, TheTraysEventsRunActionsAndOpenAndCloseMenusAfterTheReply) {
    EXPECT_TRUE(event(ninety, "clicked"));
    // Hovering is answered like a click but chooses nothing, so the list below holds "90" alone.
    EXPECT_TRUE(event(show, "hovered"));
    EXPECT_EQ(recorder->chosen, (std::vector<std::string>{"90"}));

    BusMessage shown = callMenu("AboutToShow", [](sd_bus_message* m) { sd_bus_message_append(m, "i", 0); });
    // Starts as true, so the check below passes only if the reply really said false.
    int needUpdate = 1;
    ASSERT_GE(sd_bus_message_read(shown.get(), "b", &needUpdate), 0);
    EXPECT_FALSE(needUpdate) << "what the opening changes is announced by itself";
    settle();
    EXPECT_TRUE(eventOn(0, "opened")) << "opened after AboutToShow: the menu is open already";
    // The submenu's holder opens the submenu; a second AboutToShow is a showing of its own.
    EXPECT_TRUE(event(rotate, "opened"));
    EXPECT_TRUE(event(rotate, "closed"));
    // The root has not been reported closed, so this showing first ends the one before: "close
    // Main" and "open Main" follow each other in the list, and the closing event afterwards adds
    // the last "close Main".
    callMenu("AboutToShow", [](sd_bus_message* m) { sd_bus_message_append(m, "i", 0); });
    settle();
    EXPECT_TRUE(eventOn(0, "closed"));
    EXPECT_EQ(opener->events, (std::vector<std::string>{"open Main", "open Rotate", "close Rotate", "close Main",
                                                        "open Main", "close Main"}));

    quit->setEnabled(false);
    EXPECT_TRUE(event(quit, "clicked")) << "a disabled entry answers and does nothing";
    EXPECT_FALSE(eventOn(int32_t(quit->identifier()) + 1000, "clicked")) << "an unknown id is an error";
    // One known id and one unknown: the known entry must still be run, and the reply lists the ids
    // that were not found.
    BusMessage group = callMenu("EventGroup", [&](sd_bus_message* m) {
        sd_bus_message_open_container(m, 'a', "(isvu)");
        sd_bus_message_append(m, "(isvu)", int32_t(standard->identifier()), "clicked", "s", "", 0u);
        sd_bus_message_append(m, "(isvu)", int32_t(quit->identifier()) + 1000, "clicked", "s", "", 0u);
        sd_bus_message_close_container(m);
    });
    settle();
    const void* errors = nullptr;
    size_t size = 0;
    // The size is in bytes, so one unknown id makes 4. The pointer leads into the reply, which has
    // to be kept while it is read.
    ASSERT_GE(sd_bus_message_read_array(group.get(), 'i', &errors, &size), 0);
    ASSERT_EQ(size, sizeof(int32_t));
    EXPECT_EQ(*static_cast<const int32_t*>(errors), int32_t(quit->identifier()) + 1000);
    // Only the two clicks on enabled entries were recorded; the disabled Quit and the unknown ids
    // left nothing.
    EXPECT_EQ(recorder->chosen, (std::vector<std::string>{"90", "Standard"}));
}

TEST_F(StatusNotifier, AWatcherThatComesLaterGetsTheItemAndEachAbsenceIsOneLine) {
    // The item from SetUp goes first and capturing starts after that, so the log covers only the
    // new item, which is published with no watcher on the bus. TearDown removes the new one.
    NSStatusBar::systemStatusBar()->removeStatusItem(item);
    watcher.reset();
    testing::internal::CaptureStderr();
    item = NSStatusBar::systemStatusBar()->statusItemWithLength(NSSquareStatusItemLength);
    // Looks up whatever item holds at the time of the call; it is null until the presenter has
    // published it, so the first wait tests it before using it.
    auto published = [&] { return presenter.item(item->identifier()); };
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return published() && published()->isRegistered() == false; }));
    item->setTitle("changed");  // more changes while no watcher is there
    settle();

    watcher.emplace();
    ASSERT_TRUE(watcher->waitForRegistrations(1));
    EXPECT_EQ(watcher->registrations()[0].service, busName());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return published()->isRegistered() == true; }));
    watcher.reset();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return published()->isRegistered() == false; }));
    watcher.emplace();
    // This is a new watcher whose count starts from nothing, so 1 means that the item registered
    // again by itself.
    ASSERT_TRUE(watcher->waitForRegistrations(1));
    std::string log = testing::internal::GetCapturedStderr();
    // The two lines belong to two absences, the one at the start and the one after the first
    // watcher left. The title changed during the first adds none.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find("status item: no StatusNotifierWatcher on the session bus"), std::string::npos) << log;
}

TEST(StatusNotifierWithoutABus, OneLineSaysSoAndNothingIsShown) {
    StatusNotifierPresenter presenter;
    testing::internal::CaptureStderr();
    StatusItemSnapshot snapshot;
    snapshot.identifier = 7;
    presenter.statusItemChanged(snapshot);
    // The same change again: the missing bus was reported the first time, so the log must still
    // hold a single line.
    presenter.statusItemChanged(snapshot);
    std::string log = testing::internal::GetCapturedStderr();
    // Without a bus no item is kept, not even one that is unregistered.
    EXPECT_EQ(presenter.item(7), nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("status item: no session bus"), std::string::npos) << log;
}

}  // namespace
