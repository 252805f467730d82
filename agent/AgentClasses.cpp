#include "agent/AgentClasses.h"

#include "agent/AppDelegate.h"
#include "agent/ZNTGhostContentView.h"
#include "agent/ZNTGhostPanel.h"
#include "agent/keyboard/QV_KeyboardButton.h"
#include "agent/keyboard/QV_KeyboardButtonCell.h"
#include "agent/keyboard/QV_KeyboardViewController.h"

void registerAgentClasses() {
    AppDelegate::registerClass();
    ZNTGhostPanel::registerClass();
    ZNTGhostContentView::registerClass();
    QV_KeyboardViewController::registerClass();
    QV_KeyboardButton::registerClass();
    QV_KeyboardButtonCell::registerClass();
}
