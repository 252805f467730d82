// How the host loads a pane and calls it, and what it does with a pane that does not load.
#include "platform/appkit/NSPreferencePane.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/PreferencePaneHost.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PropertyList.h"
#include "tests/hosts/settings/PaneHostFixture.h"

#include <dlfcn.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Notes each call with what the pane can see at that moment.
class RecordingPane : public NSPreferencePane {
public:
    // One list serves all panes of this class, and nothing here clears it: calls recorded earlier
    // in the same process stay in front of later ones, which matters to an exact comparison.
    static std::vector<std::string>& calls() {
        static std::vector<std::string> all;
        return all;
    }
    bool initWithBundle(std::shared_ptr<NSBundle> bundle) override {
        // The bundle is tested before the next line moves it away; afterwards the pointer may be
        // empty.
        calls().push_back(std::string("initWithBundle:") + (bundle ? "" : " without a bundle"));
        return NSPreferencePane::initWithBundle(std::move(bundle));
    }
    void mainViewDidLoad() override { calls().push_back(mainView() ? "mainViewDidLoad" : "mainViewDidLoad before the view"); }
    // The text depends on the window at the moment of the call, so the recorded list proves both
    // the order of the calls and that the view is on screen by didSelect but not yet at the first
    // willSelect.
    void willSelect() override { calls().push_back(shownInWindow() ? "willSelect, already shown" : "willSelect"); }
    void didSelect() override { calls().push_back(shownInWindow() ? "didSelect" : "didSelect, not shown"); }

private:
    bool shownInWindow() const { return mainView() && mainView()->window() && mainView()->window()->isVisible(); }
};

// Asks the dynamic loader which file holds a known platform function. The path is made canonical
// because makeBundle uses it as a symlink target, and a relative target would be resolved from the
// link's own folder.
std::string platformLibrary() {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&NSBundle::mainBundle), &info);
    return fs::canonical(info.dli_fname).string();
}

// The outlet "mainView" refers to the object whose id is "view". Its 300 by 200 frame is the size
// that the first test expects of the window.
constexpr const char* kRecordingNib =
    R"({"fileOwner": {"outlets": {"mainView": "view"}}, "objects": [{"class": "NSView", "id": "view", "frame": [0, 0, 300, 200]}]})";

class PaneLoading : public PaneHost {
protected:
    // X.prefPane in the user's pane folder. `code`: the file the executable links to (none: no
    // executable); `nib`: Resources/Main.json (none: no file).
    std::string makeBundle(const std::string& name, const std::string& principalClass, const std::string& code,
                           const std::string& nib = kRecordingNib) {
        // The base fixture sets XDG_DATA_HOME to this data folder, so the host finds the bundle by
        // the identifier returned below.
        std::string path = dir.file("data") + "/quorva/panes/" + name + ".prefPane";
        fs::create_directories(path + "/Contents/MacOS");
        fs::create_directories(path + "/Contents/Resources");
        // The executable and nib names must match the files created below: the link is called NAME
        // and the nib Main.json. The executable is named even when no link is made, which is how
        // the NoCode case gets its missing file.
        Value::Dictionary info{{"CFBundleIdentifier", "com.quorva.test." + name},
                               {"CFBundleExecutable", name},
                               {"NSMainNibFile", "Main"},
                               {"NSPrincipalClass", principalClass}};
        writeFile(path + "/Contents/Info.plist", PropertyList::serialize(Value(info)).value());
        if (!code.empty()) fs::create_symlink(code, path + "/Contents/MacOS/" + name);
        if (!nib.empty()) writeFile(path + "/Contents/Resources/Main.json", nib);
        return "com.quorva.test." + name;
    }
};

TEST_F(PaneLoading, CallsThePaneInThePlatformsOrderEachTimeItIsShown) {
    // The class is registered by name from the test itself; the bundle's executable is just the
    // platform library. This must come before showPane, which looks up the principal class by that
    // name.
    ClassBuilder<RecordingPane>("RecordingPane", "NSPreferencePane");
    std::string id = makeBundle("Recording", "RecordingPane", platformLibrary());
    auto& host = PreferencePaneHost::shared();

    ASSERT_TRUE(host.showPane(id));
    ASSERT_TRUE(host.showPane(id));  // shown again: loaded once, selected twice
    // Four calls come from the first show and two from the second, six in all. A second load would
    // add another initWithBundle: and mainViewDidLoad.
    EXPECT_EQ(RecordingPane::calls(), (std::vector<std::string>{"initWithBundle:", "mainViewDidLoad", "willSelect",
                                                                "didSelect", "willSelect, already shown", "didSelect"}));
    ASSERT_NE(host.currentPane(), nullptr);
    EXPECT_EQ(host.currentPane()->bundle()->bundleIdentifier(), id);
    EXPECT_EQ(host.loadedPanes().size(), 1u);
    EXPECT_EQ(host.window().frame().size, NSMakeSize(300, 200));  // the window takes the main view's size
}

TEST_F(PaneLoading, APaneThatDoesNotLoadLeavesOneLineInTheWindowAndTheLogAndTheHostGoesOn) {
    struct Case {
        std::string id;
        std::string reason;  // a part of the line
    };
    // Each case gets one step further: no bundle, no executable, code that does not link, an
    // unregistered class, a class of the wrong kind, and a nib without a main view. The bundles
    // are made while this array is initialised, before the host is asked for them.
    const Case cases[] = {
        {"com.quorva.test.Nowhere", "No settings pane \"com.quorva.test.Nowhere\" was found"},
        {makeBundle("NoCode", "RecordingPane", ""), "No such file or directory"},
        {makeBundle("Unresolved", "RecordingPane", QUORVA_BUILD_DIR "/test-fixtures/Unresolved"),
         "undefined symbol: quorvaFunctionThatNothingDefines"},
        {makeBundle("UnknownClass", "NoSuchPaneClass", platformLibrary()), "unknown principal class \"NoSuchPaneClass\""},
        {makeBundle("NotAPane", "NSObject", platformLibrary()), "\"NSObject\" is no NSPreferencePane"},
        {makeBundle("NoView", "RecordingPane", platformLibrary(), R"({"objects": []})"),
         "Main.json: sets no \"mainView\" outlet"},
    };
    // Without the registration the NoView case would stop at an unknown class and never reach its
    // nib.
    ClassBuilder<RecordingPane>("RecordingPane", "NSPreferencePane");
    auto& host = PreferencePaneHost::shared();
    // Counting from the lines already present lets each case demand exactly one new line, whatever
    // was logged before.
    size_t logged = logLines().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::string error;
        EXPECT_FALSE(host.showPane(c.id, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The same text fills a one-line label and one log entry, so a line break would split it
        // and upset the count below.
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(host.currentPane(), nullptr);

        // The window shows the line, and only the line.
        ASSERT_TRUE(host.window().isVisible());
        const auto& shown = host.window().contentView()->subviews();
        ASSERT_EQ(shown.size(), 1u);
        auto* line = dynamic_cast<NSTextField*>(shown[0].get());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->stringValue(), error);

        auto lines = logLines();
        ASSERT_EQ(lines.size(), logged + 1);
        EXPECT_EQ(lines.back(), "3 " + error);
        logged = lines.size();
    }
    // The host goes on: a good pane still loads and replaces the line.
    ASSERT_NE(showQuorvaPane(), nullptr);
    EXPECT_EQ(host.window().contentView()->subviews().size(), 1u);
    // Being the one subview and also the pane's main view, it proves that the text of the last
    // failure is gone.
    EXPECT_EQ(host.window().contentView()->subviews()[0].get(), host.currentPane()->mainView());
}

}  // namespace
