#pragma once
// One status item of this process as the desktop's tray sees it: a StatusNotifierItem
// (org.kde.StatusNotifierItem at /StatusNotifierItem) whose menu is a DBusMenu at /MenuBar, on a
// session-bus connection of its own that owns org.kde.StatusNotifierItem-<pid>-<item>. The icon is
// the item's image as pixmaps (every bitmap of it) and an icon name for themes. The item registers
// with the StatusNotifierWatcher, and again whenever a watcher appears on the bus; while there is
// none it waits, and one log line says so. Main thread only.
#include "platform/appkit/StatusBarPresenter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DBusMenu;
class MainLoopBus;
struct sd_bus_message;
struct sd_bus_slot;

class StatusNotifierItem {
public:
    static constexpr const char* kInterface = "org.kde.StatusNotifierItem";
    static constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
    static constexpr const char* kItemPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";
    // The themes' name for a keyboard, shown by trays that prefer a themed icon to our pixmaps.
    static constexpr const char* kIconName = "input-keyboard";

    // The item on the session bus, or nullptr with the reason when there is no session bus.
    static std::unique_ptr<StatusNotifierItem> publish(const StatusItemSnapshot& item, std::string* error);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // The item shows this from now on; the tray hears what changed.
    void update(const StatusItemSnapshot& item);
    const std::string& busName() const { return busName_; }
    // True once a watcher took the item, false while there is none, nullopt while it is asked.
    std::optional<bool> isRegistered() const { return registered_; }

    // One ARGB32 bitmap as the tray reads it: pixels in network byte order, not premultiplied.
    struct Pixmap {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> argb;
    };
    static std::vector<Pixmap> pixmapsOf(const NSImage* image);

    // Called by sd-bus.
    int appendProperty(const char* name, sd_bus_message* reply);
    void watcherOwnerChanged(sd_bus_message* signal);
    void registrationAnswered(sd_bus_message* reply);

private:
    StatusNotifierItem(std::unique_ptr<MainLoopBus> bus, const StatusItemSnapshot& item);
    void registerWithWatcher();
    void emit(const char* signal);
    void noWatcher(const std::string& why);
    std::string title() const;
    const std::vector<Pixmap>& pixmaps();

    std::unique_ptr<MainLoopBus> bus_;
    std::unique_ptr<DBusMenu> menu_;
    std::string busName_;
    StatusItemSnapshot shown_;
    // Made when a tray first asks for them: decoding the image loads the drawing libraries, which
    // the agent's start would otherwise wait for even where no tray runs.
    std::optional<std::vector<Pixmap>> pixmaps_;
    sd_bus_slot* vtable_ = nullptr;
    sd_bus_slot* watcherMatch_ = nullptr;
    sd_bus_slot* registration_ = nullptr;
    std::optional<bool> registered_;
};
