#pragma once
// An item of the menu bar's status area: its length, title, image and alternate (highlighted)
// image, highlight mode and the menu it opens. Main thread only.
#include "platform/foundation/NSObject.h"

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

    NSStatusBar* statusBar() const { return statusBar_; }
    double length() const { return length_; }
    void setLength(double length) { length_ = length; }
    long priority() const { return priority_; }

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::shared_ptr<NSImage>& image() const { return image_; }
    void setImage(std::shared_ptr<NSImage> image) { image_ = std::move(image); }
    const std::shared_ptr<NSImage>& alternateImage() const { return alternateImage_; }
    void setAlternateImage(std::shared_ptr<NSImage> image) { alternateImage_ = std::move(image); }
    bool highlightMode() const { return highlightMode_; }
    void setHighlightMode(bool highlight) { highlightMode_ = highlight; }
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string tip) { toolTip_ = std::move(tip); }

    NSMenu* menu() const { return menu_.get(); }
    const std::shared_ptr<NSMenu>& sharedMenu() const { return menu_; }
    void setMenu(std::shared_ptr<NSMenu> menu) { menu_ = std::move(menu); }

private:
    NSStatusBar* statusBar_;  // the system status bar, which lives for the process
    double length_;
    long priority_;
    std::string title_;
    std::shared_ptr<NSImage> image_;
    std::shared_ptr<NSImage> alternateImage_;
    bool highlightMode_ = false;
    std::string toolTip_;
    std::shared_ptr<NSMenu> menu_;
};
