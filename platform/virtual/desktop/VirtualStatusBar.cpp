/*
 * Keeps the latest snapshot of each status item and lets control commands list the items and open
 * or close the first one's menu. Opening and closing only tell NSStatusBar what the user did; the
 * stored snapshots change when the presenter methods statusItemChanged and statusItemRemoved are
 * called. The commands are registered when shared() first builds the object. Separately, picture
 * and fromPicture turn an item into JSON with its images and back, and must agree on the keys that
 * describeMenu and menuFrom use.
 */
#include "platform/virtual/desktop/VirtualStatusBar.h"

#include "platform/appkit/NSStatusBar.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/ControlServer.h"
#include "platform/foundation/Base64.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using nlohmann::json;

namespace {

// Deeper menus than this in a picture are refused rather than followed.
constexpr size_t kMaximumMenuDepth = 16;

// Title, state and enabled are written for every entry, the rest only when it applies, and
// menuFrom fills in the defaults. Identifiers are left out, so an item read back can be drawn but
// its entries cannot be named to NSStatusBar.
json describeMenu(const std::vector<StatusMenuEntry>& entries) {
    json list = json::array();
    for (const auto& entry : entries) {
        json shown = {{"title", entry.title}, {"state", entry.state}, {"enabled", entry.enabled}};
        if (entry.separator) shown["separator"] = true;
        if (!entry.keyEquivalent.empty()) {
            shown["keyEquivalent"] = entry.keyEquivalent;
            shown["keyEquivalentModifierMask"] = entry.keyEquivalentModifierMask;
        }
        if (entry.submenu) {
            shown["submenu"] = describeMenu(*entry.submenu);
            shown["submenuOpen"] = entry.submenuOpen;
        }
        list.push_back(std::move(shown));
    }
    return list;
}

// Throws for a menu of the wrong shape.
std::vector<StatusMenuEntry> menuFrom(const json& list, size_t depth) {
    // The top menu has depth 0, so depth 16 is still read and 17 throws. The limit ends the
    // recursion for input that nests without measure.
    if (!list.is_array() || depth > kMaximumMenuDepth) throw std::invalid_argument("not a menu");
    std::vector<StatusMenuEntry> entries;
    for (const auto& shown : list) {
        StatusMenuEntry entry;
        // A missing required key or a value of the wrong type throws here, which ends in nullopt
        // from fromPicture.
        entry.title = shown.at("title").get<std::string>();
        entry.state = shown.at("state").get<long>();
        entry.enabled = shown.at("enabled").get<bool>();
        entry.separator = shown.value("separator", false);
        entry.keyEquivalent = shown.value("keyEquivalent", std::string());
        entry.keyEquivalentModifierMask = shown.value("keyEquivalentModifierMask", 0ul);
        // The open flag is read only together with a submenu; on an entry without one it is
        // ignored.
        if (shown.contains("submenu")) {
            entry.submenu = menuFrom(shown["submenu"], depth + 1);
            entry.submenuOpen = shown.value("submenuOpen", false);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

json imagePicture(const std::shared_ptr<NSImage>& image, double scale) {
    // A missing or invalid image becomes JSON null, which imageFrom turns back into no image.
    if (!image || !image->isValid()) return nullptr;
    NSSize size = image->size();
    auto context = ImageGraphicsContext::create(size, scale);
    {
        // The inner braces end this scope before the PNG is read, so the context is current only
        // while the image is drawn.
        NSGraphicsContext::CurrentScope scope(context);
        image->drawInRect({{0, 0}, size});
    }
    std::vector<uint8_t> png = context->pngData();
    if (png.empty()) return nullptr;
    // The size is kept in points beside the PNG, because the pixels depend on the scale and would
    // not give it back alone.
    return {{"png", base64Encode(png)}, {"size", {size.width, size.height}}};
}

// Throws for a picture of the wrong shape.
std::shared_ptr<NSImage> imageFrom(const json& picture) {
    if (picture.is_null()) return nullptr;
    auto png = base64Decode(picture.at("png").get<std::string>());
    const json& size = picture.at("size");
    auto image = png ? NSImage::imageWithData(*png) : nullptr;
    // Base64 that does not decode and data that is no image both arrive here as a null image and
    // are refused alike.
    if (!image || !size.is_array() || size.size() != 2) throw std::invalid_argument("not an image");
    NSSize points{size[0].get<double>(), size[1].get<double>()};
    // Zero, negative, infinite and NaN sizes are all refused before the image is given the size.
    if (!(std::isfinite(points.width) && std::isfinite(points.height) && points.width > 0 && points.height > 0))
        throw std::invalid_argument("not an image size");
    // Restores the size in points, so an image drawn at a larger scale still takes its original
    // room in the bar.
    image->setSize(points);
    return image;
}

// Every way from the top menu to an entry of that title: the entries on it, the entry last.
void findEntries(const std::vector<StatusMenuEntry>& entries, const std::string& title,
                 std::vector<const StatusMenuEntry*>& way, std::vector<std::vector<const StatusMenuEntry*>>& found) {
    for (const auto& entry : entries) {
        // `way` is the path to the current entry: pushed here and popped after its submenu, so it
        // returns to the caller as it came. For "Recent" inside "File" the stored copy is File,
        // Recent.
        way.push_back(&entry);
        if (!entry.separator && entry.title == title) found.push_back(way);
        // The search goes on below a match too, so a second entry of that title is found wherever
        // it is. The pointers refer into `entries` and last only as long as it is unchanged.
        if (entry.submenu) findEntries(*entry.submenu, title, way, found);
        way.pop_back();
    }
}

// Closes the submenus below these entries, the deepest first, except those of `kept` entries.
// Closing one that is not open does nothing, so a snapshot a turn old serves as well.
void closeSubmenus(uint32_t item, const std::vector<StatusMenuEntry>& entries, const std::vector<uint32_t>& kept) {
    for (const auto& entry : entries) {
        if (!entry.submenu) continue;
        // The submenus of a kept entry are searched as well, since one inside it may be open that
        // is not on the way.
        closeSubmenus(item, *entry.submenu, kept);
        if (std::find(kept.begin(), kept.end(), entry.identifier) == kept.end())
            NSStatusBar::systemStatusBar()->menuDidClose(item, entry.identifier);
    }
}

}  // namespace

VirtualStatusBar& VirtualStatusBar::shared() {
    static auto* bar = new VirtualStatusBar;  // never destroyed: status items live for the process
    return *bar;
}

// The handlers capture `this`, which stays valid because the one object is never destroyed.
VirtualStatusBar::VirtualStatusBar() {
    ControlServer& server = ControlServer::shared();
    server.registerCommand("statusItems", [this](const json&) {
        json list = json::array();
        for (const auto& item : items()) list.push_back(describe(item));
        return json{{"statusItems", list}};
    });
    server.registerCommand("menu", [this](const json& request) {
        // A missing or non-boolean "open" throws before any menu is touched.
        bool open = request.at("open").get<bool>();
        std::optional<std::string> submenu;
        if (request.contains("submenu")) submenu = request.at("submenu").get<std::string>();
        if (open) {
            openMenu(submenu);
        } else {
            // Closing takes down every open submenu along with the menu, so naming one is refused.
            if (submenu) throw std::invalid_argument("'submenu' only opens");
            closeMenu();
        }
        return json::object();
    });
}

// The whole snapshot is replaced, or added when the identifier is new.
void VirtualStatusBar::statusItemChanged(const StatusItemSnapshot& item) { items_[item.identifier] = item; }

void VirtualStatusBar::statusItemRemoved(uint32_t identifier) { items_.erase(identifier); }

void VirtualStatusBar::showMenu(uint32_t identifier) {
    // The desktop opens the menu as a user's click would; the item then shows it open.
    NSStatusBar::systemStatusBar()->menuWillOpen(identifier);
}

std::vector<StatusItemSnapshot> VirtualStatusBar::items() const {
    std::vector<StatusItemSnapshot> out;
    for (const auto& [identifier, item] : items_) out.push_back(item);
    return out;
}

// The lowest identifier is the first item. The reference points into the map, so it ends when that
// item is removed and shows new contents when it changes.
const StatusItemSnapshot& VirtualStatusBar::firstItem() const {
    if (items_.empty()) throw ControlError("the process shows no status item");
    return items_.begin()->second;
}

void VirtualStatusBar::openMenu(const std::optional<std::string>& submenu) {
    const StatusItemSnapshot& item = firstItem();
    std::vector<uint32_t> way;  // the entries whose submenus open, the top menu's first
    if (submenu) {
        std::vector<const StatusMenuEntry*> path;
        std::vector<std::vector<const StatusMenuEntry*>> found;
        findEntries(item.menu, *submenu, path, found);
        // All the checks come before the first call to NSStatusBar, so a refused request leaves
        // the menus as they were.
        if (found.empty()) throw ControlError("no entry of the menu is titled \"" + *submenu + "\"");
        if (found.size() > 1)
            throw ControlError(std::to_string(found.size()) + " entries of the menu are titled \"" + *submenu + "\"");
        if (!found.front().back()->submenu) throw ControlError("the entry \"" + *submenu + "\" has no submenu");
        // Identifiers are taken out here because the pointers refer into the stored menu, which
        // may be replaced once menus open.
        for (const StatusMenuEntry* entry : found.front()) way.push_back(entry->identifier);
    }
    uint32_t identifier = item.identifier;
    // Copied: the application may change its status items while its menus open.
    std::vector<StatusMenuEntry> entries = item.menu;
    // Submenus off the way close before the new ones open, so that two never stand open side by
    // side. Without a title `way` is empty and every submenu closes.
    closeSubmenus(identifier, entries, way);
    NSStatusBar* bar = NSStatusBar::systemStatusBar();
    bar->menuWillOpen(identifier);
    // Goes from the top down, each menu opening before the submenu inside it: for "Recent" inside
    // "File", first File, then Recent.
    for (uint32_t entry : way) bar->menuWillOpen(identifier, entry);
}

void VirtualStatusBar::closeMenu() {
    const StatusItemSnapshot& item = firstItem();
    uint32_t identifier = item.identifier;
    // Copied for the same reason as in openMenu: closing may bring a new snapshot while the
    // entries are still being walked.
    std::vector<StatusMenuEntry> entries = item.menu;
    closeSubmenus(identifier, entries, {});
    NSStatusBar::systemStatusBar()->menuDidClose(identifier);
}

json VirtualStatusBar::describe(const StatusItemSnapshot& item) {
    return {{"title", item.title}, {"menuOpen", item.menuOpen}, {"menu", describeMenu(item.menu)}};
}

json VirtualStatusBar::picture(const StatusItemSnapshot& item, double scale) {
    json shown = describe(item);
    // Both keys are present in every picture, with null for an image the item lacks.
    shown["image"] = imagePicture(item.image, scale);
    shown["alternateImage"] = imagePicture(item.alternateImage, scale);
    return shown;
}

std::optional<StatusItemSnapshot> VirtualStatusBar::fromPicture(const json& picture) {
    try {
        StatusItemSnapshot item;
        item.title = picture.at("title").get<std::string>();
        item.menuOpen = picture.at("menuOpen").get<bool>();
        item.menu = menuFrom(picture.at("menu"), 0);
        // An absent image is accepted like a null one, but a broken image makes the whole item
        // nullopt.
        item.image = imageFrom(picture.value("image", json()));
        item.alternateImage = imageFrom(picture.value("alternateImage", json()));
        return item;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
