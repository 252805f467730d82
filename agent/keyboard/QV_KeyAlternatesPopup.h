#pragma once
// The long-press popup: the alternates a held key offers, in a row above the key inside the
// keyboard's own view, drawn as the panel and its keys are; the alternate under the pointer has the
// face of a latched key. Being part of the panel, it never takes the focus. Its superview is the
// view the keys lie in. Main thread only.
#include "agent/ZNTGhostContentView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSButton;
class NSControl;

class QV_KeyAlternatesPopup : public ZNTGhostContentView {
public:
    using ZNTGhostContentView::ZNTGhostContentView;

    // Shows the alternates above the key (a control under the superview), each as large as the key
    // and in its font, narrower where the row would not fit, never down over the key's middle where
    // the pointer went down; none is chosen.
    void showAbove(NSControl& key, const std::vector<std::string>& alternates);
    // Chooses the alternate under the pointer (a point in the window), or none.
    void pointerMoved(NSPoint inWindow);
    std::optional<std::string> chosen() const;
    void dismiss();

    const std::vector<std::shared_ptr<NSButton>>& alternates() const { return alternates_; }

private:
    std::vector<std::shared_ptr<NSButton>> alternates_;
};
