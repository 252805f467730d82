#include "platform/appkit/NSStatusItem.h"

NSStatusItem::NSStatusItem(NSStatusBar* statusBar, double length, long priority)
    : statusBar_(statusBar), length_(length), priority_(priority) {}
