/*
 * Runs the settings pane inside the test process, with its files under a temporary folder. The
 * constructor fills the system root and sets the environment before a test body starts, so a pane
 * shown later finds its paths already in place. Showing the pane comes first; outlet, title and
 * tab lookups then work on what the shared host displays. Stored settings take a separate path
 * through the quorva-defaults program, so they show what was really written and not what the pane
 * holds in memory.
 */
#include "tests/hosts/settings/PaneHostFixture.h"

#include "platform/appkit/NSPreferencePane.h"
#include "platform/appkit/NSTabView.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/PreferencePaneHost.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/NSBundle.h"
#include "tests/support/StandInSystemRoot.h"

#include <cairo.h>

#include <cstring>
#include <sstream>

PaneHost::PaneHost() {
    makeStandInSystemRoot(root);
    // The first element spells out std::pair so that the list gets an element type to which the
    // other braces convert. env_ is declared after dir, so its entries are destroyed before the
    // folder object is.
    for (auto [name, value] : {std::pair{"XDG_CONFIG_HOME", dir.file("config")}, {"XDG_DATA_HOME", dir.file("data")},
                               {"QUORVA_LOG", dir.file("log")}, {"QUORVA_SYSTEM_ROOT", root}})
        env_.push_back(std::make_unique<ScopedEnv>(name, value));
}

NSPreferencePane* PaneHost::showQuorvaPane() {
    std::string error;
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded and
    // execution goes on; a caller that needs the pane checks the result for null.
    EXPECT_TRUE(PreferencePaneHost::shared().showPane(kQuorvaPaneID, &error)) << error;
    return PreferencePaneHost::shared().currentPane();
}

NSTabView* PaneHost::tabView() { return outlet<NSTabView>("tabView"); }

// Searches level by level through a queue: the tab's own view is tested first, then its subviews
// in order, then theirs, so a shallow match wins over a deeper one. A missing tab view or item
// queues one null, which is skipped, and the result is null.
NSView* PaneHost::firstInTab(long tab, bool (*matches)(NSView*)) {
    NSTabView* tabs = tabView();
    NSTabViewItem* item = tabs ? tabs->tabViewItemAtIndex(tab) : nullptr;
    std::vector<NSView*> pending{item ? item->view() : nullptr};
    while (!pending.empty()) {
        NSView* view = pending.front();
        pending.erase(pending.begin());
        if (!view) continue;
        if (matches(view)) return view;
        for (const auto& sub : view->subviews()) pending.push_back(sub.get());
    }
    return nullptr;
}

UIElement PaneHost::element(const std::string& outletName) {
    UILookup found = UIAutomation::findByOutlet(outletName);
    EXPECT_TRUE(found.ok()) << found.error;
    return found.element;
}

UIElement PaneHost::titled(const std::string& title) {
    UILookup found = UIAutomation::findByTitle(title);
    EXPECT_TRUE(found.ok()) << found.error;
    return found.element;
}

void PaneHost::clickTab(long index) {
    NSTabView* tabs = tabView();
    ASSERT_NE(tabs, nullptr);
    UILookup tab = UIAutomation::findByTitle(tabs->tabViewItemAtIndex(index)->label());
    ASSERT_TRUE(tab.ok()) << tab.error;
    ASSERT_EQ(UIAutomation::click(tab.element), "");
}

// Any non-zero exit gives nullopt, so a missing key and a failed read look the same. Trailing
// newlines are dropped: output "0\n" becomes "0".
std::optional<std::string> PaneHost::storedSetting(const std::string& key) {
    ProgramResult read = runProgram({programPath("quorva-defaults"), "read", "com.quorva.quorprefs", key});
    if (read.status != 0) return std::nullopt;
    std::string value = read.out;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

void PaneHost::storeSetting(const std::vector<std::string>& typeAndValue, const std::string& key) {
    std::vector<std::string> argv{programPath("quorva-defaults"), "write", "com.quorva.quorprefs", key};
    // Type and value follow the key: {"-int", "1"} ends the command as KEY -int 1.
    argv.insert(argv.end(), typeAndValue.begin(), typeAndValue.end());
    ProgramResult write = runProgram(argv);
    ASSERT_EQ(write.status, 0) << write.err;
}

std::vector<std::string> PaneHost::logLines() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile(dir.file("log")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool PaneHost::samePicture(const NSImage* shown, const std::string& resourceName) {
    auto bundle = NSBundle::bundleWithPath(QUORVA_BUILD_DIR "/Quorva-System.prefPane");
    auto path = bundle ? bundle->pathForResource(resourceName, "png") : std::nullopt;
    auto expected = path ? NSImage::imageWithContentsOfFile(*path) : nullptr;
    if (!shown || !expected) return false;
    const auto* a = shown->bestRepresentationForScale(1);
    const auto* b = expected->bestRepresentationForScale(1);
    if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight()) return false;
    cairo_surface_t* sa = a->surface();
    cairo_surface_t* sb = b->surface();
    // Cairo requires a flush before the pixel memory is read directly, or pending drawing could be
    // missed.
    cairo_surface_flush(sa);
    cairo_surface_flush(sb);
    int stride = cairo_image_surface_get_stride(sa);
    if (stride != cairo_image_surface_get_stride(sb)) return false;
    return std::memcmp(cairo_image_surface_get_data(sa), cairo_image_surface_get_data(sb),
                       size_t(stride) * size_t(a->pixelHeight())) == 0;
}
