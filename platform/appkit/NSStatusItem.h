#pragma once
// An item of the menu bar's status area: its length, title, image and alternate (highlighted)
// image, highlight mode and the menu it opens. Every change the desktop shows goes to the status
// bar's presenter. Main thread only.
#include "platform/foundation/NSObject.h"

#include <cstdint>
#include <memory>
#include <string>

class NSImage;
class NSMenu;
class NSStatusBar;

inline constexpr double NSVariableStatusItemLength = -1.0;
inline constexpr double NSSquareStatusItemLength = -2.0;

class NSStatusItem : public NSObject {
public:
    NSStatusItem(NSStatusBar* statusBar, double length, long priority);
    ~NSStatusItem() override;

    NSStatusBar* statusBar() const { return statusBar_; }
    // Tells the process's status items apart for the desktop.
    uint32_t identifier() const { return identifier_; }
    double length() const { return length_; }
    void setLength(double length) { length_ = length; }
    long priority() const { return priority_; }

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<NSImage>& image() const { return image_; }
    void setImage(std::shared_ptr<NSImage> image);
    const std::shared_ptr<NSImage>& alternateImage() const { return alternateImage_; }
    void setAlternateImage(std::shared_ptr<NSImage> image);
    bool highlightMode() const { return highlightMode_; }
    void setHighlightMode(bool highlight) { highlightMode_ = highlight; }
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string tip);

    NSMenu* menu() const { return menu_.get(); }
    const std::shared_ptr<NSMenu>& sharedMenu() const { return menu_; }
    // The status bar follows what the menu shows from now on.
    void setMenu(std::shared_ptr<NSMenu> menu);
    // popUpStatusItemMenu:: the desktop shows the item's menu now.
    void popUpStatusItemMenu(const std::shared_ptr<NSMenu>& menu);

private:
    void changed();

    NSStatusBar* statusBar_;  // the system status bar, which lives for the process
    uint32_t identifier_;
    double length_;
    long priority_;
    std::string title_;
    std::shared_ptr<NSImage> image_;
    std::shared_ptr<NSImage> alternateImage_;
    bool highlightMode_ = false;
    std::string toolTip_;
    std::shared_ptr<NSMenu> menu_;
};
