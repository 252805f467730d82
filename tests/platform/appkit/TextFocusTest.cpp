// The text focus front over a stand-in backend: following starts and stops the backend, each
// change is posted once, and what a notification says is read back whatever it carries.
#include "platform/appkit/TextFocus.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class StandInFocus : public TextFocusBackend {
public:
    void setTextFocusHandler(Changed handler) override { this->handler = std::move(handler); }
    Changed handler;
};

class TextFocusFront : public testing::Test {
protected:
    void SetUp() override {
        TextFocusBackend::install(&backend);
        token = NSNotificationCenter::defaultCenter()->addObserverForName(
            std::string(TextFocusDidChangeNotification), nullptr,
            [this](NSNotification* n) { posted.push_back(TextFocus::stateOf(*n)); });
    }
    void TearDown() override {
        // Following outlasts a test unless it is stopped, and it is stopped while the backend that
        // holds the handler is still installed.
        TextFocus::setFollowing(false);
        // The observer captures the fixture, so it must be gone before the fixture is.
        NSNotificationCenter::defaultCenter()->removeObserver(token.get());
        TextFocusBackend::install(nullptr);
    }

    StandInFocus backend;
    std::shared_ptr<NSObject> token;
    // An empty entry would mean that a notification arrived but could not be read.
    std::vector<std::optional<TextFocusState>> posted;
};

}  // namespace

TEST_F(TextFocusFront, FollowingPostsEachChangeOnce) {
    EXPECT_FALSE(backend.handler) << "nothing is followed until asked";
    TextFocus::setFollowing(true);
    ASSERT_TRUE(backend.handler);
    const TextFocusState field{true, NSMakeRect(10, 20, 300, 24)};
    const TextFocusState otherField{true, NSMakeRect(10, 60, 300, 24)};
    const TextFocusState button{false, std::nullopt};
    // A report is dropped when it equals the one before it, so five reports give three posts. The
    // two fields differ only in their frame, 20 against 60 for y, and that alone counts as a
    // change.
    for (const auto& state : {field, field, otherField, button, button}) backend.handler(state);
    EXPECT_EQ(posted, (std::vector<std::optional<TextFocusState>>{field, otherField, button}));

    TextFocus::setFollowing(false);
    EXPECT_FALSE(backend.handler);
    EXPECT_FALSE(TextFocus::isFollowing());
    // Following again starts afresh: the first report is news, even the one heard last before.
    TextFocus::setFollowing(true);
    backend.handler(button);
    // The fourth post repeats the third, which shows that stopping forgets the last state heard.
    EXPECT_EQ(posted.size(), 4u);
}

TEST_F(TextFocusFront, ANotificationIsReadForWhatItCarries) {
    auto frame = [](Value::Array numbers) { return Value(std::move(numbers)); };
    struct Case {
        const char* name;
        std::optional<Value::Dictionary> userInfo;
        // Empty when nothing can be read at all, which is not the same as a state without a frame.
        std::optional<TextFocusState> read;
    };
    // The editable entry decides whether there is a state: it must be present and a boolean, so
    // the number 1 does not do. A bad frame costs only the frame, and the rest of the state is
    // still read.
    const Case cases[] = {
        {"a field and its frame", Value::Dictionary{{"editable", Value(true)}, {"frame", frame({1, 2.5, 3, 4})}},
         TextFocusState{true, NSMakeRect(1, 2.5, 3, 4)}},
        {"something else", Value::Dictionary{{"editable", Value(false)}}, TextFocusState{false, std::nullopt}},
        {"no user information", std::nullopt, std::nullopt},
        {"no editable", Value::Dictionary{{"frame", frame({1, 2, 3, 4})}}, std::nullopt},
        {"editable as a number", Value::Dictionary{{"editable", Value(1)}}, std::nullopt},
        {"three numbers", Value::Dictionary{{"editable", Value(true)}, {"frame", frame({1, 2, 3})}},
         TextFocusState{true, std::nullopt}},
        {"no width", Value::Dictionary{{"editable", Value(true)}, {"frame", frame({1, 2, 0, 4})}},
         TextFocusState{true, std::nullopt}},
        {"not a number", Value::Dictionary{{"editable", Value(true)}, {"frame", frame({1, 2, std::nan(""), 4})}},
         TextFocusState{true, std::nullopt}},
        {"a string", Value::Dictionary{{"editable", Value(true)}, {"frame", frame({1, 2, "wide", 4})}},
         TextFocusState{true, std::nullopt}},
        {"a frame that is no list", Value::Dictionary{{"editable", Value(true)}, {"frame", Value("1,2,3,4")}},
         TextFocusState{true, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built directly and never posted, so neither the observer nor following plays a part.
        NSNotification notification(std::string(TextFocusDidChangeNotification), nullptr, c.userInfo);
        EXPECT_EQ(TextFocus::stateOf(notification), c.read);
    }
}
