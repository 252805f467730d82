/*
 * Runs the built keyboard bundle in a panel over a simulated HID system, so that tests can click
 * real buttons and read what they post. The constructor prepares the classes and the HID service,
 * and SetUp then loads the controller and shows its view. After that a test finds buttons by tag
 * in either layout, clicks them and collects the posts. The controller, the panel and the
 * simulated machine are shared by all the helpers, so the helpers that look up keys work only once
 * SetUp has succeeded.
 */
#include "tests/agent/keyboard/ShippedKeyboardFixture.h"

#include "agent/AgentClasses.h"
#include "agent/ZNTGhostContentView.h"
#include "platform/appkit/graphics/NSColor.h"
#include "agent/hid/MyHIDDevice.h"
#include "platform/corefoundation/CFPreferences.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"

ShippedKeyboardTest::ShippedKeyboardTest() {
    registerAgentClasses();
    // Has to come before SetUp, because the HID system is looked for while the controller loads.
    vm.hid().setServicePresent(true);
    vm.hid().setPostStatus(kIOReturnSuccess);
}

void ShippedKeyboardTest::SetUp() {
    auto bundle = NSBundle::bundleWithPath(std::string(QUORVA_BUILD_DIR) + "/Clavora.app");
    ASSERT_TRUE(bundle) << "the agent bundle is not built";
    controller = std::make_shared<QV_KeyboardViewController>();
    testing::internal::CaptureStderr();  // the HID poster says whether it found the HID system
    bool made = controller->initWithNibName("QV_KeyboardViewController", bundle);
    // The capture ends before the assertions, since a failed one leaves SetUp at once and would
    // leave stderr captured. The text is kept to explain a missing view.
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(made);
    ASSERT_TRUE(controller->view()) << said;
    ASSERT_TRUE(controller->standardKeyContainerView() && controller->functionKeyContainerView());

    // As the application controller does: the keyboard goes into the panel's content view.
    panel = std::make_shared<NSPanel>(NSRect{{100, 100}, {900, 390}}, NSBorderlessWindowMask | NSNonactivatingPanelMask,
                                      NSBackingStoreBuffered, false);
    panel->contentView()->addSubview(controller->sharedView());
    controller->setKeyboardDisplayType(kStandardKeyboard);
    panel->orderFront(nullptr);
    // Posts made while loading must not count as the test's own.
    vm.hid().clearPosts();
    time_prev_media_key = Clock::shared().unixSeconds();  // no media-key nudge
}

void ShippedKeyboardTest::putOnPanelBackground() {
    // Takes the old content view's frame before that view is replaced. Adding the keyboard below
    // moves it out of its former parent.
    auto background = std::make_shared<ZNTGhostContentView>(panel->contentView()->frame());
    panel->setContentView(background);
    panel->setBackgroundColor(NSColor::clearColor());
    panel->setOpaque(false);
    background->addSubview(controller->sharedView());
}

void ShippedKeyboardTest::TearDown() {
    // There is no panel if SetUp stopped early.
    if (panel) panel->orderOut(nullptr);
}

// The pointers do not own the buttons, and other kinds of subview are skipped.
std::vector<QV_KeyboardButton*> ShippedKeyboardTest::keys(bool functionLayout) const {
    const auto& container =
        functionLayout ? controller->functionKeyContainerView() : controller->standardKeyContainerView();
    std::vector<QV_KeyboardButton*> found;
    for (const auto& view : container->subviews())
        if (auto* button = dynamic_cast<QV_KeyboardButton*>(view.get())) found.push_back(button);
    return found;
}

// Standard keys come first, then function keys, in a fixed order, so two lists can be compared by
// index.
std::vector<QV_KeyboardButton*> ShippedKeyboardTest::allKeys() const {
    std::vector<QV_KeyboardButton*> all = keys(false);
    for (QV_KeyboardButton* button : keys(true)) all.push_back(button);
    return all;
}

QV_KeyboardButton* ShippedKeyboardTest::key(long tag, bool functionLayout) const {
    for (QV_KeyboardButton* button : keys(functionLayout))
        if (button->tag() == tag) return button;
    ADD_FAILURE() << "no key " << tag << (functionLayout ? " in the function layout" : " in the standard layout");
    // The failure is recorded but the test runs on, so a caller must expect null.
    return nullptr;
}

void ShippedKeyboardTest::tap(long tag) {
    // Both layouts can hold the same tag; the click goes to the one that is showing.
    bool functionShown = controller->standardKeyContainerView()->isHidden();
    if (QV_KeyboardButton* button = key(tag, functionShown)) button->performClick(nullptr);
}

void ShippedKeyboardTest::writeSetting(std::string_view key, std::optional<Value> value) {
    CFPreferencesSetAppValue(std::string(key), std::move(value), "com.quorva.quorprefs");
    CFPreferencesAppSynchronize("com.quorva.quorprefs");
}

std::vector<std::string> ShippedKeyboardTest::takePosts() {
    auto posts = vm.hid().posts();
    vm.hid().clearPosts();
    return describe(posts);
}
