// QV_KeyboardViewController's part in the keys' appearance: the theme and title scale of the
// settings, handed to every key's cell whenever the pane announces a change.
#include "agent/keyboard/QV_KeyboardAppearance.h"
#include "agent/keyboard/QV_KeyboardButton.h"
#include "agent/keyboard/QV_KeyboardButtonCell.h"
#include "agent/keyboard/QV_KeyboardViewController.h"

#include "platform/appkit/NSView.h"

void QV_KeyboardViewController::keyboardAppearancePrefChanged() {
    QV_KeyboardAppearance appearance = QV_KeyboardAppearance::fromSettings();
    // Both layouts: the hidden one shows the same look when the layout switches.
    for (NSView* container : {standardKeyContainerView_.get(), functionKeyContainerView_.get()}) {
        if (!container) continue;
        for (const auto& subview : container->subviews())
            if (auto* key = dynamic_cast<QV_KeyboardButton*>(subview.get()))
                if (QV_KeyboardButtonCell* cell = key->keyboardCell()) cell->setAppearance(appearance);
    }
}
