#pragma once
// The settings host's core: finds preference pane bundles, loads each one once through NSBundle
// (never unloaded) and shows one pane at a time in the host's one window, calling the pane in the
// platform's order (NSPreferencePane.h). A pane that cannot be found or loaded leaves one line in
// the window and in the system log; the host goes on. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NSBundle;
class NSPreferencePane;
class NSTextField;
class NSWindow;

class PreferencePaneHost {
public:
    static PreferencePaneHost& shared();

    // Where X.prefPane bundles are looked for, in this order: the bundles' folder of the tree that
    // holds the platform library (ProductLayout.h), and ${XDG_DATA_HOME:-$HOME/.local/share}/quorva/panes.
    static std::vector<std::string> searchDirectories();
    // The X.prefPane bundles of the search folders, folder by folder.
    static std::vector<std::shared_ptr<NSBundle>> availablePanes();
    // The pane whose CFBundleIdentifier is `identifier` (the first found), or the bundle at that
    // path when it holds a '/'; nullptr when there is none.
    static std::shared_ptr<NSBundle> findPane(std::string_view identifierOrPath);

    // The one window (made on first use, not yet shown).
    NSWindow& window();

    // Shows the pane, loading it the first time: willSelect, its main view in the window,
    // didSelect, and the window is made key and ordered front. False, with the reason, when the
    // pane cannot be found or loaded: the window then shows that reason in one line, which also
    // goes to the system log and standard error.
    bool showPane(std::string_view identifierOrPath, std::string* error = nullptr);

    // The pane shown now, or nullptr.
    NSPreferencePane* currentPane() const { return current_.get(); }
    // The panes loaded so far, by bundle path.
    const std::map<std::string, std::shared_ptr<NSPreferencePane>>& loadedPanes() const { return panes_; }

    static constexpr const char* kWindowTitle = "Settings";

private:
    PreferencePaneHost() = default;
    std::shared_ptr<NSPreferencePane> load(const std::shared_ptr<NSBundle>& bundle, std::string* error);
    void showMessage(const std::string& line);

    std::shared_ptr<NSWindow> window_;
    std::shared_ptr<NSTextField> message_;
    std::map<std::string, std::shared_ptr<NSPreferencePane>> panes_;
    std::shared_ptr<NSPreferencePane> current_;
};
