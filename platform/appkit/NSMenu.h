#pragma once
// A menu: a title and items (which may hold submenus), and a delegate told when the menu opens
// and closes. Opening and choosing as a user does goes through open(), performActionForItemAtIndex
// and close(). A change of what the menu or any of its submenus shows reaches the change handler of
// the top menu (the status bar watches its items' menus so). Main thread only.
#include "platform/appkit/NSMenuItem.h"
#include "platform/foundation/NSObject.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NSMenu;

// What a menu delegate may implement; a delegate class derives from NSObject and this.
class NSMenuDelegate {
public:
    virtual ~NSMenuDelegate() = default;
    virtual void menuWillOpen(NSMenu*) {}
    virtual void menuDidClose(NSMenu*) {}
};

class NSMenu : public NSObject {
public:
    NSMenu();
    explicit NSMenu(std::string title);  // initWithTitle:

    static void registerClass();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    const std::vector<std::shared_ptr<NSMenuItem>>& itemArray() const { return items_; }
    long numberOfItems() const { return long(items_.size()); }
    // The item leaves any menu it was in.
    void addItem(std::shared_ptr<NSMenuItem> item);
    void insertItem(std::shared_ptr<NSMenuItem> item, long index);
    void removeItem(NSMenuItem* item);
    void removeAllItems();
    // nullptr when out of range or not found.
    NSMenuItem* itemAtIndex(long index) const;
    NSMenuItem* itemWithTag(long tag) const;
    NSMenuItem* itemWithTitle(std::string_view title) const;
    long indexOfItem(const NSMenuItem* item) const;  // -1 when not in this menu

    // The menu whose item holds this one as its submenu (not owned), or nullptr.
    NSMenu* supermenu() const { return supermenu_; }
    void setSupermenu(NSMenu* menu) { supermenu_ = menu; }

    // Not retained.
    std::shared_ptr<NSObject> delegate() const { return delegate_.lock(); }
    void setDelegate(std::shared_ptr<NSObject> delegate) { delegate_ = delegate; }
    NSMenuDelegate* menuDelegate() const;

    // A user opens the menu (the delegate's menuWillOpen:) and closes it (menuDidClose:).
    void open();
    void close();
    bool isOpen() const { return open_; }
    // performActionForItemAtIndex:: the item's action, as if chosen; false when nothing was sent.
    bool performActionForItemAtIndex(long index);

    // An item was added, removed or changed here or below; told to the top menu's handler.
    void menuChanged();
    void setChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }

private:
    std::string title_;
    std::vector<std::shared_ptr<NSMenuItem>> items_;
    NSMenu* supermenu_ = nullptr;
    std::weak_ptr<NSObject> delegate_;
    bool open_ = false;
    std::function<void()> changeHandler_;
};
