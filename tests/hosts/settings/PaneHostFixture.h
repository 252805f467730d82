#pragma once
// The test process as the settings host: it loads the built Quorva-System pane through the
// platform's host core, as quorva-settings does, with settings, data, log and system root in a
// temporary folder. Controls are found and worked as a user would (UIAutomation); what the pane did
// is read back by other processes (quorva-defaults) where that is what matters.
#include "platform/appkit/UIAutomation.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSImage;
class NSPreferencePane;
class NSTabView;
class NSView;

inline constexpr const char* kQuorvaPaneID = "com.quorva.Quorva-System";
enum PaneTab : long { kKeyboardTab = 0, kDisplayTab = 1, kSystemTab = 2, kAboutTab = 3 };

class PaneHost : public testing::Test {
protected:
    TempDir dir;
    std::string root = dir.file("root");

    PaneHost();

    // Loads (first time) and shows the pane; fails the test when it cannot.
    NSPreferencePane* showQuorvaPane();
    NSTabView* tabView();
    // The control held by the outlet, as its class; fails the test when there is none.
    template <class T>
    T* outlet(const std::string& name) {
        UILookup found = UIAutomation::findByOutlet(name);
        EXPECT_TRUE(found.ok()) << found.error;
        auto* view = dynamic_cast<T*>(found.element.view.get());
        EXPECT_NE(view, nullptr) << name;
        return view;
    }
    // The first view of that class in the tab's view (depth first), for names that several tabs use.
    template <class T>
    T* inTab(long tab) {
        T* found = dynamic_cast<T*>(firstInTab(tab, [](NSView* v) { return dynamic_cast<T*>(v) != nullptr; }));
        EXPECT_NE(found, nullptr) << "tab " << tab;
        return found;
    }
    UIElement element(const std::string& outletName);
    // The control or matrix cell with that title in the window.
    UIElement titled(const std::string& title);
    // A user's click on the tab's title in the tab strip.
    void clickTab(long index);

    // quorva-defaults read com.quorva.quorprefs KEY: the printed value, or nullopt when missing.
    std::optional<std::string> storedSetting(const std::string& key);
    void storeSetting(const std::vector<std::string>& typeAndValue, const std::string& key);
    std::vector<std::string> logLines() const;

    // True when both images hold the same pixels at 1x.
    static bool samePicture(const NSImage* shown, const std::string& resourceName);

private:
    NSView* firstInTab(long tab, bool (*matches)(NSView*));
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};
