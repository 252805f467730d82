#pragma once
// A box around a group of views, or a separator line. Main thread only.
#include "platform/appkit/NSView.h"

#include <string>

enum NSBoxType : long { NSBoxPrimary = 0, NSBoxSecondary = 1, NSBoxSeparator = 2, NSBoxOldStyle = 3, NSBoxCustom = 4 };

class NSBox : public NSView {
public:
    using NSView::NSView;

    static void registerClass();

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    NSBoxType boxType() const { return boxType_; }
    void setBoxType(NSBoxType type);

    void drawRect(NSRect dirtyRect) override;

private:
    std::string title_;
    NSBoxType boxType_ = NSBoxPrimary;
};
