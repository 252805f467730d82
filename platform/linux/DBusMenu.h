#pragma once
// The menu of one status item, exported as com.canonical.dbusmenu at an object path of the item's
// bus connection. Its layout and item properties come from the status bar's snapshot of the menu:
// an entry's identifier is its dbusmenu id, 0 is the root. A changed layout is announced with
// LayoutUpdated, changed properties alone with ItemsPropertiesUpdated. What the tray reports
// (AboutToShow, the events "opened", "closed" and "clicked") reaches NSStatusBar on the next turn
// of the run loop, after the reply has gone. Main thread only.
#include "platform/appkit/StatusBarPresenter.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

class MainLoopBus;
struct sd_bus_message;
struct sd_bus_slot;

class DBusMenu {
public:
    static constexpr const char* kInterface = "com.canonical.dbusmenu";

    DBusMenu(MainLoopBus& bus, std::string path, uint32_t statusItem, const std::vector<StatusMenuEntry>& entries);
    ~DBusMenu();
    DBusMenu(const DBusMenu&) = delete;
    DBusMenu& operator=(const DBusMenu&) = delete;

    const std::string& path() const { return path_; }
    // The menu shows these entries from now on; the tray hears what changed.
    void update(const std::vector<StatusMenuEntry>& entries);

    // A dbusmenu property value: s, b, i or aas.
    using Property = std::variant<std::string, bool, int32_t, std::vector<std::vector<std::string>>>;
    using Properties = std::map<std::string, Property>;
    struct Node {
        Properties properties;
        std::vector<int32_t> children;
        bool operator==(const Node&) const = default;
    };

    // The method handlers, called by sd-bus.
    int getLayout(sd_bus_message* call);
    int getGroupProperties(sd_bus_message* call);
    int getProperty(sd_bus_message* call);
    int event(sd_bus_message* call);
    int eventGroup(sd_bus_message* call);
    int aboutToShow(sd_bus_message* call);
    int aboutToShowGroup(sd_bus_message* call);

private:
    // Hands one report of the tray to the status bar on the next turn; false for an unknown id.
    bool report(int32_t id, const std::string& eventId);
    bool reopen(int32_t id);
    void announce(const std::map<int32_t, Node>& before);

    MainLoopBus& bus_;
    std::string path_;
    uint32_t statusItem_;
    sd_bus_slot* slot_ = nullptr;
    uint32_t revision_ = 1;
    std::map<int32_t, Node> nodes_;
};
