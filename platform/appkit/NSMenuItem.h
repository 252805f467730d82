#pragma once
// One entry of a menu: title, tag, state (check mark), target/action, key equivalent, enabled
// flag and an optional submenu. Setting a property to its present value changes nothing; a change
// of what the menu shows is told to the menu (NSMenu::menuChanged). Main thread only.
#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSObject.h"

#include <cstdint>
#include <memory>
#include <string>

class NSImage;
class NSMenu;

class NSMenuItem : public NSObject {
public:
    NSMenuItem();
    // initWithTitle:action:keyEquivalent:
    NSMenuItem(std::string title, std::string action, std::string keyEquivalent);
    static std::shared_ptr<NSMenuItem> separatorItem();

    static void registerClass();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { change(title_, std::move(title)); }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    // NSOnState shows the check mark; any value other than 0 is on.
    long state() const { return state_; }
    void setState(long state);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { change(enabled_, enabled); }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { change(hidden_, hidden); }
    bool isSeparatorItem() const { return separator_; }
    // Tells this item apart from every other of the process for as long as it exists (a desktop's
    // menu speaks of items by it).
    uint32_t identifier() const { return identifier_; }

    // Not retained.
    std::shared_ptr<NSObject> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<NSObject>& target) { target_ = target; }
    const std::string& action() const { return action_; }
    void setAction(std::string selector) { action_ = std::move(selector); }

    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string key) { change(keyEquivalent_, std::move(key)); }
    unsigned long keyEquivalentModifierMask() const { return keyEquivalentModifierMask_; }
    void setKeyEquivalentModifierMask(unsigned long mask) { change(keyEquivalentModifierMask_, mask); }

    const std::shared_ptr<NSImage>& image() const { return image_; }
    void setImage(std::shared_ptr<NSImage> image) { change(image_, std::move(image)); }

    NSMenu* submenu() const { return submenu_.get(); }
    const std::shared_ptr<NSMenu>& sharedSubmenu() const { return submenu_; }
    void setSubmenu(std::shared_ptr<NSMenu> submenu);
    bool hasSubmenu() const { return submenu_ != nullptr; }
    // The menu that holds the item (not owned), or nullptr.
    NSMenu* menu() const { return menu_; }
    void setMenu(NSMenu* menu);

    // What a user's choice of the item does: sends the action (sender: the item) to the target,
    // or along the responder chain. False for a disabled, separator or action-less item.
    bool performAction();

private:
    template <class T, class U>
    void change(T& field, U&& value) {
        if (field == value) return;
        field = std::forward<U>(value);
        noteChanged();
    }
    void noteChanged();

    uint32_t identifier_;
    std::string title_;
    long tag_ = 0;
    long state_ = 0;
    bool enabled_ = true;
    bool hidden_ = false;
    bool separator_ = false;
    std::weak_ptr<NSObject> target_;
    std::string action_;
    std::string keyEquivalent_;
    unsigned long keyEquivalentModifierMask_ = NSCommandKeyMask;
    std::shared_ptr<NSImage> image_;
    std::shared_ptr<NSMenu> submenu_;
    NSMenu* menu_ = nullptr;
};
