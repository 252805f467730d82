/*
 * Builds a keyboard panel by hand around a real controller, and gives tests the means to tap its
 * keys and see what came of it. Taps reach the controller through each button's target and action;
 * the results come back as posts in the virtual machine's HID log, as notifications gathered in
 * notified_, and as button states. takePosts() and takeNotifiedStates() empty what they return, so
 * each call covers only what happened since the last one. The virtual machine and the notification
 * center are shared, so the constructor clears the posts and the destructor removes the observer.
 */
#include "tests/agent/keyboard/KeyboardFixture.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <algorithm>
#include <map>

namespace {

constexpr long kModifierTags[] = {42, 55, 66, 67, 68, 69, 70, 72, 73};

bool isModifier(long tag) { return std::find(std::begin(kModifierTags), std::end(kModifierTags), tag) != std::end(kModifierTags); }

}  // namespace

KeyboardTest::KeyboardTest() {
    QV_KeyboardViewController::registerClass();
    // The service is set up before replaceHIDDevice() builds the poster further down, so the
    // poster finds it present.
    vm.hid().setServicePresent(true);
    vm.hid().setPostStatus(kIOReturnSuccess);

    controller = std::make_shared<QV_KeyboardViewController>();
    auto keyboard = std::make_shared<NSView>(NSRect{{0, 0}, {900, 390}});
    functionLayout = std::make_shared<NSView>(NSRect{{0, 0}, {900, 100}});
    standardLayout = std::make_shared<NSView>(NSRect{{0, 0}, {900, 390}});
    functionLayout->setHidden(true);
    keyboard->addSubview(functionLayout);
    keyboard->addSubview(standardLayout);

    auto addKey = [&](NSView& layout, long tag) {
        // Keys stand in a grid of 20 to a row, 45 points apart and 40 wide. Tag 43 lands at x = 3
        // * 45 = 135, y = 2 * 45 = 90; tag -1 lands at x = -45, y = 0, because division and
        // remainder truncate toward zero.
        auto key = std::make_shared<NSButton>(NSRect{{double(tag % 20) * 45, double(tag / 20) * 45}, {40, 40}});
        key->setTag(tag);
        key->setButtonType(isModifier(tag) ? NSPushOnPushOffButton : NSMomentaryPushInButton);
        key->setTarget(controller);
        key->setAction("keyPressed:");
        layout.addSubview(key);
        buttons.push_back(key);
    };
    for (long tag = 0; tag <= 78; ++tag) addKey(*standardLayout, tag);
    addKey(*standardLayout, -1);
    standardLayout->addSubview(std::make_shared<NSView>(NSRect{{0, 350}, {900, 40}}));  // not a key
    for (long tag = 0; tag <= 13; ++tag) addKey(*functionLayout, tag);
    for (long tag : kModifierTags) addKey(*functionLayout, tag);

    controller->setView(keyboard);
    controller->setStandardKeyContainerView(standardLayout);
    controller->setFunctionKeyContainerView(functionLayout);
    replaceHIDDevice();

    panel = std::make_shared<NSPanel>(NSRect{{100, 100}, {900, 390}}, NSBorderlessWindowMask | NSNonactivatingPanelMask,
                                      NSBackingStoreBuffered, false);
    panel->setContentView(keyboard);
    panel->orderFront(nullptr);

    // The controller is given as the object, so notices posted by another sender are not recorded.
    // The block captures this and must be removed before the fixture goes.
    observer_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        "QVModifierKeyPressed", controller.get(), [this](NSNotification* note) {
            const Value::Dictionary* info = note->userInfo();
            // Without a userInfo the iterator is a default one that must not be compared; the
            // check below tests info first for that reason.
            auto state = info ? info->find("state") : Value::Dictionary::const_iterator{};
            ASSERT_TRUE(info && state != info->end() && state->second.asInteger()) << "no integer state";
            EXPECT_EQ(info->size(), 1u);
            notified_.push_back(*state->second.asInteger());
        });
    // Drops whatever the setup itself posted, so a test's first takePosts() holds only its own
    // events.
    vm.hid().clearPosts();
    time_prev_media_key = Clock::shared().unixSeconds();  // no media-key nudge unless a test asks
}

KeyboardTest::~KeyboardTest() {
    NSNotificationCenter::defaultCenter()->removeObserver(observer_.get());
    panel->orderOut(nullptr);
}

void KeyboardTest::replaceHIDDevice() {
    // What the device prints while it is built is discarded. Only one stderr capture can be active
    // at a time in GoogleTest, so do not call this from a test that is capturing stderr itself.
    testing::internal::CaptureStderr();
    controller->setHidDevice(std::make_shared<MyHIDDevice>());
    testing::internal::GetCapturedStderr();
}

// Searches the direct subviews of one layout; the cast skips the plain view among them. An unknown
// tag fails the test and returns null, so callers must check before use.
NSButton* KeyboardTest::button(long tag, bool inFunctionLayout) const {
    const NSView& layout = inFunctionLayout ? *functionLayout : *standardLayout;
    for (const auto& view : layout.subviews()) {
        auto* key = dynamic_cast<NSButton*>(view.get());
        if (key && key->tag() == tag) return key;
    }
    ADD_FAILURE() << "no key " << tag << (inFunctionLayout ? " in the function layout" : "");
    return nullptr;
}

void KeyboardTest::tap(long tag) {
    if (NSButton* key = button(tag, standardLayout->isHidden())) key->performClick(nullptr);
}

// Only the containers' hidden flags change. The controller is not told, so its display type stays
// as it was, while tap() follows the flags.
void KeyboardTest::showFunctionLayout(bool shown) {
    functionLayout->setHidden(!shown);
    standardLayout->setHidden(shown);
}

std::vector<std::string> KeyboardTest::takePosts() {
    auto posts = vm.hid().posts();
    vm.hid().clearPosts();
    return describe(posts);
}

std::vector<int64_t> KeyboardTest::takeNotifiedStates() { return std::exchange(notified_, {}); }

std::vector<long> KeyboardTest::tagsOn() const {
    std::map<long, long> stateByTag;
    for (const auto& key : buttons) {
        // emplace() keeps the first state seen for a tag and reports later buttons with first ==
        // false. With tag 55 in both layouts, the second button's state is compared with the
        // first. The map's order also makes the result sorted.
        auto [it, first] = stateByTag.emplace(key->tag(), key->state());
        if (!first) {
            EXPECT_EQ(it->second, key->state()) << "the two buttons of tag " << key->tag() << " disagree";
        }
    }
    std::vector<long> on;
    for (auto [tag, state] : stateByTag)
        if (state != NSOffState) on.push_back(tag);
    return on;
}
