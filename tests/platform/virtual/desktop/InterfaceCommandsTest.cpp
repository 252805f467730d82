// The interface's control commands as the socket hands them to this process: acting on controls,
// reading them, listing and drawing the windows, and refusing requests of the wrong shape.
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NibLoader.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ControlServer.h"
#include "platform/foundation/Base64.h"
#include "platform/virtual/desktop/VirtualWindowServer.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Sends request lines to the shared ControlServer and checks both the answer and what it did to
// controls loaded from a small interface description. The fixture loads that description with a
// recorder as its owner; the recorder's action notes the tag of the sending view, so a test can
// tell which control acted, and how often. Answers are read as soon as handle returns, and tests
// of held buttons move time by advancing the shared clock. The last test checks the Base64 coding
// by itself, without the fixture.
class Recorder : public NSObject {
public:
    std::vector<long> tags;
    void act(NSObject* sender) {
        if (auto* view = dynamic_cast<NSView*>(sender)) tags.push_back(view->tag());
    }
};

// The loader fills this outlet with the object whose id is "slider", which lets a request name the
// slider as "volume" instead of by tag.
class Holder : public NSObject {
public:
    std::shared_ptr<NSView> volume;
};

// The tests rely on these values: each tag occurs once, the second window has no "visible" key and
// so stays hidden, and a maxValue of 1 keeps 0.75 within the slider's range.
const char* const kInterface = R"({
  "objects": [
    {"class": "NSWindow", "title": "Mixer", "frame": [40, 30, 240, 120], "visible": true,
     "contentView": {"class": "NSView", "subviews": [
       {"class": "NSButton", "frame": [10, 80, 80, 30], "title": "Mute", "buttonType": "pushOnPushOff", "tag": 3,
        "target": "fileOwner", "action": "act:"},
       {"class": "NSButton", "frame": [100, 80, 80, 30], "title": "Nudge", "tag": 4, "continuous": true,
        "periodicDelay": [0.5, 0.25], "target": "fileOwner", "action": "act:"},
       {"class": "NSSlider", "id": "slider", "frame": [10, 20, 200, 20], "tag": 5, "maxValue": 1,
        "target": "fileOwner", "action": "act:"}
     ]}},
    {"class": "NSWindow", "title": "Hidden", "frame": [0, 0, 60, 40],
     "contentView": {"class": "NSView", "subviews": [
       {"class": "NSButton", "frame": [0, 0, 60, 40], "title": "Later", "tag": 6, "target": "fileOwner", "action": "act:"}
     ]}},
    {"class": "InterfaceHolder", "outlets": {"volume": "slider"}}
  ]
})";

class InterfaceCommands : public testing::Test {
protected:
    void SetUp() override {
        // Both classes are registered before the description is loaded, since it names
        // InterfaceHolder and the action "act:".
        ClassBuilder<Recorder>("InterfaceRecorder", "NSObject").action("act:", &Recorder::act);
        ClassBuilder<Holder>("InterfaceHolder", "NSObject").outlet("volume", &Holder::volume);
        VirtualWindowServer::shared();  // registers the commands
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-loaded interface.
        ASSERT_TRUE(NibLoader::loadString(kInterface, "Mixer.json", nullptr, owner, &error)) << error;
    }

    // The answer to one request line.
    static json ask(const std::string& line) {
        json answer;
        // The callback writes to a local by reference, so the answer has to arrive before handle
        // returns; otherwise the result stays null and the checks on it fail.
        ControlServer::shared().handle(line, [&](json a) { answer = std::move(a); });
        return answer;
    }
    static json ask(json request) { return ask(request.dump()); }

    std::shared_ptr<Recorder> owner = std::make_shared<Recorder>();
};

TEST_F(InterfaceCommands, TapPressReleaseAndSetValueActAsTheUsersPointerWould) {
    EXPECT_EQ(ask({{"command", "tap"}, {"tag", 3}})["ok"], true);
    EXPECT_EQ(ask({{"command", "click"}, {"title", "Mute"}})["ok"], true);
    EXPECT_EQ(owner->tags, (std::vector<long>{3, 3}));
    // Two clicks on a pushOnPushOff button cancel out, so the state is 0 although the action was
    // sent twice.
    EXPECT_EQ(ask({{"command", "read"}, {"tag", 3}})["reading"]["state"], 0);  // toggled on and off again

    // A held continuous button repeats until it is released.
    owner->tags.clear();
    EXPECT_EQ(ask({{"command", "press"}, {"tag", 4}})["ok"], true);
    // Naming another control than the held one is refused and must leave the press in force: the
    // release of tag 4 below still succeeds.
    json wrongRelease = ask({{"command", "release"}, {"tag", 3}});
    EXPECT_EQ(wrongRelease["ok"], false);
    // With a periodicDelay of 0.5 and then 0.25, one second has room for repeats at 0.5, 0.75 and
    // 1.0, hence at least three recorded tags further down.
    Clock::shared().advance(1.0);
    EXPECT_EQ(ask({{"command", "release"}, {"tag", 4}})["ok"], true);
    // Time passes once before the count is taken, so the second advance shows that nothing is left
    // repeating.
    Clock::shared().advance(1.0);
    EXPECT_GE(owner->tags.size(), 3u);
    size_t afterRelease = owner->tags.size();
    Clock::shared().advance(1.0);
    EXPECT_EQ(owner->tags.size(), afterRelease);
    // A release may leave out the control; the request is well formed and fails only because no
    // button is held.
    EXPECT_EQ(ask({{"command", "release"}})["error"], "nothing is pressed");

    owner->tags.clear();
    EXPECT_EQ(ask({{"command", "set-value"}, {"outlet", "volume"}, {"value", 0.75}})["ok"], true);
    // Setting the value sends the slider's action exactly once, as a drag to that spot would.
    EXPECT_EQ(owner->tags, (std::vector<long>{5}));
    json reading = ask({{"command", "read"}, {"outlet", "volume"}})["reading"];
    EXPECT_EQ(reading["value"], 0.75);
    EXPECT_EQ(reading["window"], "Mixer");
    // The frame is the slider's own from the description; the window's origin of 40, 30 is not
    // added.
    EXPECT_EQ(reading["frame"], json({10.0, 20.0, 200.0, 20.0}));
}

TEST_F(InterfaceCommands, WindowsAndScreenshotsComeFromTheDesktop) {
    json windows = ask({{"command", "windows"}})["windows"];
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1]["title"], "Mixer");  // the shown one is in front
    EXPECT_EQ(windows[1]["frame"], json({40, 30, 240, 120}));
    EXPECT_EQ(windows[0]["visible"], false);

    json shown = ask({{"command", "screenshot"}})["windows"];
    // Without a title only visible windows are drawn, so one of the two comes back.
    ASSERT_EQ(shown.size(), 1u);
    auto png = base64Decode(shown[0]["png"].get<std::string>());
    ASSERT_TRUE(png);
    auto picture = NSImage::imageWithData(*png);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), NSMakeSize(240, 120));
    EXPECT_TRUE(shown[0]["order"].is_number_unsigned());
    json sharp = ask({{"command", "screenshot"}, {"scale", 2}})["windows"];
    ASSERT_EQ(sharp.size(), 1u);
    // A failed decode is passed on as empty bytes, so an empty optional is never dereferenced.
    auto sharpPicture = NSImage::imageWithData(base64Decode(sharp[0]["png"].get<std::string>()).value_or(std::vector<uint8_t>{}));
    ASSERT_TRUE(sharpPicture);
    EXPECT_EQ(sharpPicture->size(), NSMakeSize(480, 240));  // pixels, read back as 1x

    // By title, a window that is not shown is drawn too.
    json hidden = ask({{"command", "screenshot"}, {"title", "Hidden"}})["windows"];
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0]["visible"], false);
}

TEST_F(InterfaceCommands, AControlThatCannotBeFoundOrActedOnIsAnErrorForTheUser) {
    struct Case {
        json request;
        const char* error;
    };
    // These requests all have the right shape, so the answer must give the specific reason, word
    // for word, and not call them malformed. Tag 6 does exist, and the error names the window that
    // hides it.
    const Case cases[] = {
        {{{"command", "tap"}, {"tag", 9999}}, "nothing matches tag 9999"},
        {{{"command", "tap"}, {"title", "Nowhere"}}, "nothing matches the title \"Nowhere\""},
        {{{"command", "set-value"}, {"tag", 3}, {"value", 1}}, "only a slider takes a value"},
        {{{"command", "release"}, {"tag", 3}}, "nothing is pressed"},
        {{{"command", "tap"}, {"tag", 6}}, "the window is hidden: \"Hidden\" holds tag 6"},
        {{{"command", "read"}, {"tag", 6}}, "the window is hidden: \"Hidden\" holds tag 6"},
        {{{"command", "tap"}, {"title", "Later"}}, "the window is hidden: \"Hidden\" holds the title \"Later\""},
    };
    for (const auto& c : cases) {
        json answer = ask(c.request);
        EXPECT_EQ(answer["ok"], false) << c.request;
        EXPECT_EQ(answer["error"], c.error) << c.request;
    }
    // A refused request must not have sent an action on its way to the error.
    EXPECT_TRUE(owner->tags.empty());
}

TEST_F(InterfaceCommands, RequestsOfTheWrongShapeAreRefusedAsMalformed) {
    // A control is named by exactly one selector of the right type: none, two at once, a string
    // tag and a fractional tag are each refused. A scale of 0 is a number but still out of range.
    for (const char* line : {R"({"command": "tap"})", R"({"command": "tap", "tag": 3, "title": "Mute"})",
                             R"({"command": "tap", "tag": "3"})", R"({"command": "tap", "tag": 3.5})",
                             R"({"command": "read", "outlet": 7})", R"({"command": "set-value", "tag": 5})",
                             R"({"command": "set-value", "tag": 5, "value": "high"})",
                             R"({"command": "screenshot", "title": ["Mixer"]})", R"({"command": "screenshot", "scale": 0})",
                             R"({"command": "screenshot", "scale": "2"})"}) {
        // The explicit string picks the overload that sends the text as it stands; a bare const
        // char* would convert equally well to json.
        json answer = ask(std::string(line));
        EXPECT_EQ(answer["ok"], false) << line;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; a missing error reads as "" and fails it.
        EXPECT_EQ(answer.value("error", "").rfind("malformed '", 0), 0u) << line << ": " << answer;
    }
    EXPECT_TRUE(owner->tags.empty());
}

TEST(Base64, RoundTripsAndRefusesWhatIsNotBase64) {
    // One, two and three bytes give two, one and no padding signs; the four-byte row also yields
    // "/" and "+", the two signs outside letters and digits.
    const std::pair<std::vector<uint8_t>, const char*> table[] = {
        {{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"}, {{0xff, 0x00, 0xfe, 0x7f}, "/wD+fw=="},
    };
    for (const auto& [bytes, text] : table) {
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Decode(text), bytes) << text;
    }
    // In order: a length that is no multiple of four, a letter after padding, a single letter (six
    // bits, less than a byte), a foreign character, padding in front, and more data after the
    // padding.
    for (const char* bad : {"Zg=", "Zg=a", "Z===", "Zm9v!A==", "=Zm9", "Zg==Zm9v"}) EXPECT_FALSE(base64Decode(bad)) << bad;
}

}  // namespace
