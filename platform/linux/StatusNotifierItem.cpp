#include "platform/linux/StatusNotifierItem.h"

#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/linux/DBusMenu.h"
#include "platform/linux/DesktopLog.h"
#include "platform/linux/MainLoopBus.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace {

int propertyOf(sd_bus*, const char*, const char*, const char* name, sd_bus_message* reply, void* item,
               sd_bus_error*) {
    return static_cast<StatusNotifierItem*>(item)->appendProperty(name, reply);
}

#define ITEM_PROPERTY(name, signature) SD_BUS_PROPERTY(name, signature, propertyOf, 0, 0)

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    ITEM_PROPERTY("Category", "s"),
    ITEM_PROPERTY("Id", "s"),
    ITEM_PROPERTY("Title", "s"),
    ITEM_PROPERTY("Status", "s"),
    ITEM_PROPERTY("WindowId", "i"),
    ITEM_PROPERTY("IconThemePath", "s"),
    ITEM_PROPERTY("IconName", "s"),
    ITEM_PROPERTY("IconPixmap", "a(iiay)"),
    ITEM_PROPERTY("OverlayIconName", "s"),
    ITEM_PROPERTY("OverlayIconPixmap", "a(iiay)"),
    ITEM_PROPERTY("AttentionIconName", "s"),
    ITEM_PROPERTY("AttentionIconPixmap", "a(iiay)"),
    ITEM_PROPERTY("AttentionMovieName", "s"),
    ITEM_PROPERTY("ToolTip", "(sa(iiay)ss)"),
    ITEM_PROPERTY("ItemIsMenu", "b"),
    ITEM_PROPERTY("Menu", "o"),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END};

#undef ITEM_PROPERTY

int appendPixmaps(sd_bus_message* m, const std::vector<StatusNotifierItem::Pixmap>& pixmaps) {
    int r = sd_bus_message_open_container(m, 'a', "(iiay)");
    for (const auto& pixmap : pixmaps) {
        if (r >= 0) r = sd_bus_message_open_container(m, 'r', "iiay");
        if (r >= 0) r = sd_bus_message_append(m, "ii", pixmap.width, pixmap.height);
        if (r >= 0) r = sd_bus_message_append_array(m, 'y', pixmap.argb.data(), pixmap.argb.size());
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    return r >= 0 ? sd_bus_message_close_container(m) : r;
}

}  // namespace

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::publish(const StatusItemSnapshot& item, std::string* error) {
    auto bus = MainLoopBus::open(MainLoopBus::Kind::Session, error);
    if (!bus) return nullptr;
    return std::unique_ptr<StatusNotifierItem>(new StatusNotifierItem(std::move(bus), item));
}

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<MainLoopBus> bus, const StatusItemSnapshot& item)
    : bus_(std::move(bus)),
      busName_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(item.identifier)),
      shown_(item) {
    sd_bus* connection = bus_->get();
    menu_ = std::make_unique<DBusMenu>(*bus_, kMenuPath, item.identifier, item.menu);
    sd_bus_add_object_vtable(connection, &vtable_, kItemPath, kInterface, kVtable, this);
    sd_bus_request_name_async(connection, nullptr, busName_.c_str(), 0, nullptr, nullptr);
    std::string match = std::string("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                    "member='NameOwnerChanged',arg0='") +
                        kWatcherName + "'";
    sd_bus_add_match_async(connection, &watcherMatch_, match.c_str(), busCallback<&StatusNotifierItem::watcherOwnerChanged>, nullptr, this);
    bus_->setLostHandler([this] { desktopLog("status item", "lost the session bus; the status item is gone"); });
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
    sd_bus_slot_unref(registration_);
    sd_bus_slot_unref(watcherMatch_);
    sd_bus_slot_unref(vtable_);
    menu_.reset();
}

void StatusNotifierItem::registerWithWatcher() {
    registration_ = sd_bus_slot_unref(registration_);
    if (registered_ == true) registered_.reset();
    sd_bus_call_method_async(bus_->get(), &registration_, kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                             "RegisterStatusNotifierItem", busCallback<&StatusNotifierItem::registrationAnswered>, this, "s", busName_.c_str());
    bus_->flush();
}

void StatusNotifierItem::registrationAnswered(sd_bus_message* reply) {
    registration_ = sd_bus_slot_unref(registration_);
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    if (!error) {
        registered_ = true;
        return;
    }
    noWatcher(error->message ? error->message : error->name);
}

void StatusNotifierItem::watcherOwnerChanged(sd_bus_message* signal) {
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) < 0) return;
    if (newOwner && *newOwner)
        registerWithWatcher();
    else
        noWatcher("the watcher left the bus");
}

void StatusNotifierItem::noWatcher(const std::string& why) {
    // One line each time the item is left without a watcher.
    bool said = registered_ == false;
    registered_ = false;
    if (said) return;
    desktopLog("status item", "no StatusNotifierWatcher on the session bus (" + why +
                                  "); the status item shows once a tray starts");
}

std::string StatusNotifierItem::title() const {
    return shown_.title.empty() ? NSProcessInfo::processInfo()->processName() : shown_.title;
}

void StatusNotifierItem::update(const StatusItemSnapshot& item) {
    StatusItemSnapshot before = std::exchange(shown_, item);
    menu_->update(item.menu);
    if (item.image != before.image) {
        pixmaps_.reset();
        emit("NewIcon");
    }
    if (item.title != before.title) emit("NewTitle");
    if (item.toolTip != before.toolTip) emit("NewToolTip");
}

void StatusNotifierItem::emit(const char* signal) {
    sd_bus_emit_signal(bus_->get(), kItemPath, kInterface, signal, "");
    bus_->flush();
}

int StatusNotifierItem::appendProperty(const char* name, sd_bus_message* reply) {
    auto is = [name](const char* property) { return std::strcmp(name, property) == 0; };
    if (is("Category")) return sd_bus_message_append(reply, "s", "ApplicationStatus");
    if (is("Id")) return sd_bus_message_append(reply, "s", NSProcessInfo::processInfo()->processName().c_str());
    if (is("Title")) return sd_bus_message_append(reply, "s", title().c_str());
    if (is("Status")) return sd_bus_message_append(reply, "s", "Active");
    if (is("WindowId")) return sd_bus_message_append(reply, "i", 0);
    if (is("IconName")) return sd_bus_message_append(reply, "s", kIconName);
    if (is("IconPixmap")) return appendPixmaps(reply, pixmaps());
    if (is("ItemIsMenu")) return sd_bus_message_append(reply, "b", 1);
    if (is("Menu")) return sd_bus_message_append(reply, "o", kMenuPath);
    if (is("ToolTip")) {
        int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
        if (r >= 0) r = sd_bus_message_append(reply, "s", "");
        if (r >= 0) r = appendPixmaps(reply, {});
        if (r >= 0) r = sd_bus_message_append(reply, "ss", title().c_str(), shown_.toolTip.c_str());
        return r >= 0 ? sd_bus_message_close_container(reply) : r;
    }
    if (is("OverlayIconPixmap") || is("AttentionIconPixmap")) return appendPixmaps(reply, {});
    return sd_bus_message_append(reply, "s", "");  // the theme path, overlay and attention names: none
}

const std::vector<StatusNotifierItem::Pixmap>& StatusNotifierItem::pixmaps() {
    if (!pixmaps_) pixmaps_ = pixmapsOf(shown_.image.get());
    return *pixmaps_;
}

std::vector<StatusNotifierItem::Pixmap> StatusNotifierItem::pixmapsOf(const NSImage* image) {
    std::vector<Pixmap> pixmaps;
    if (!image) return pixmaps;
    for (const auto& representation : image->representations()) {
        PixelRows pixels = representation.pixelRows();
        if (!pixels.data) continue;
        Pixmap pixmap{pixels.width, pixels.height, {}};
        pixmap.argb.reserve(size_t(pixmap.width) * size_t(pixmap.height) * 4);
        for (int y = 0; y < pixmap.height; ++y) {
            const uint32_t* row = pixels.row(y);
            for (int x = 0; x < pixmap.width; ++x) {
                uint32_t pixel = row[x];  // premultiplied, native byte order
                uint32_t alpha = pixel >> 24;
                pixmap.argb.push_back(uint8_t(alpha));
                for (int shift : {16, 8, 0}) {
                    uint32_t channel = (pixel >> shift) & 0xff;
                    pixmap.argb.push_back(uint8_t(alpha ? (channel * 255 + alpha / 2) / alpha : 0));
                }
            }
        }
        pixmaps.push_back(std::move(pixmap));
    }
    return pixmaps;
}
