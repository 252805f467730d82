// The keys' look measured on their pixels: in high contrast every title stands at least 7:1 (WCAG
// AAA) against its key's face, plain, latched and held, at 1x and 2x and with titles 1.6 times
// larger; the look reaches the running keyboard through the pane's notification, and the kept key
// faces never outlive a theme change.
#include "agent/keyboard/QV_KeyboardButtonCell.h"
#include "platform/appkit/WindowDrawing.h"
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSAttributedString.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/foundation/RunLoop.h"
#include "tests/agent/keyboard/ShippedKeyboardFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateBus.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <tuple>

namespace {

using Pixel = ImageGraphicsContext::Pixel;

// WCAG 2 relative luminance of an sRGB pixel.
double luminance(Pixel p) {
    auto linear = [](uint8_t channel) {
        double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p.red) + 0.7152 * linear(p.green) + 0.0722 * linear(p.blue);
}

double contrastRatio(Pixel a, Pixel b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What the pixels inside a key (clear of its outline) say about its title: the face is the key's
// most frequent colour; the title is what differs from it, and its contrast is that of the pixels
// farthest from the face, where the glyphs are solid rather than blended into the face at their
// edges (the farthest tenth of the title, at least two pixels).
struct KeyPixels {
    Pixel face;
    int titlePixels = 0;
    double titleContrast = 1;
    int left = 0, right = -1, top = 0, bottom = -1;  // the title's box, in pixels; empty: none
    bool touchesEdge = false;                        // a title cut off at the key's inside
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

constexpr double kInsideOutline = 4.0;  // points: the outline's 2 and its rounded corners

KeyPixels measure(const ImageGraphicsContext& shot, NSRect keyInWindow) {
    double s = shot.backingScaleFactor();
    NSRect inside = NSInsetRect(keyInWindow, kInsideOutline, kInsideOutline);
    int x0 = int(std::ceil(NSMinX(inside) * s)), x1 = int(std::floor(NSMaxX(inside) * s));
    int y0 = shot.pixelHeight() - int(std::floor(NSMaxY(inside) * s));
    int y1 = shot.pixelHeight() - int(std::ceil(NSMinY(inside) * s));
    std::map<std::tuple<int, int, int>, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Pixel p = shot.pixel(x, y);
            ++counts[{p.red, p.green, p.blue}];
        }
    KeyPixels key;
    auto dominant = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
    if (dominant == counts.end()) return key;
    auto [r, g, b] = dominant->first;
    key.face = {uint8_t(r), uint8_t(g), uint8_t(b), 255};
    std::vector<double> distances;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Pixel p = shot.pixel(x, y);
            if (contrastRatio(p, key.face) < 1.1) continue;  // the face, give or take its blending
            distances.push_back(std::fabs(luminance(p) - luminance(key.face)));
            if (key.titlePixels++ == 0) key.left = key.right = x, key.top = key.bottom = y;
            key.left = std::min(key.left, x), key.right = std::max(key.right, x);
            key.top = std::min(key.top, y), key.bottom = std::max(key.bottom, y);
            if (x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1) key.touchesEdge = true;
        }
    if (distances.empty()) return key;
    std::sort(distances.rbegin(), distances.rend());
    size_t rank = std::min(distances.size() - 1, std::max<size_t>(1, distances.size() / 10));
    double faceL = luminance(key.face), titleL = faceL + distances[rank] * (faceL < 0.5 ? 1 : -1);
    key.titleContrast = (std::max(faceL, titleL) + 0.05) / (std::min(faceL, titleL) + 0.05);
    return key;
}

constexpr long kCapsLock = 42, kShift = 55, kFn = 67, kControl = 68, kOption = 69, kCommand = 70, kA = 43;
const long kModifiers[] = {kShift, kControl, kOption, kCommand, kFn};

class KeyContrast : public ShippedKeyboardTest {
protected:
    PrivateBus bus;  // before the keyboard, whose controller observes it from its creation

    void SetUp() override {
        ShippedKeyboardTest::SetUp();
        if (HasFatalFailure()) return;
        putOnPanelBackground();
    }

    // As the Keyboard tab does it, from another process: stored, then announced; returns once
    // every key has the new look.
    void setAppearance(int theme, double titleScale) {
        auto run = [](std::vector<std::string> argv) {
            ProgramResult result = runProgram(argv);
            ASSERT_EQ(result.status, 0) << result.err;
        };
        std::ostringstream scale;
        scale << titleScale;
        run({programPath("quorva-defaults"), "write", "com.quorva.quorprefs", "KeyboardTheme", "-int",
             std::to_string(theme)});
        run({programPath("quorva-defaults"), "write", "com.quorva.quorprefs", "KeyboardTitleScale", "-float",
             scale.str()});
        run({programPath("quorva-notify"), "post", "com.quorva.quorprefs.keyboard.window.appearance"});
        QV_KeyboardAppearance want{theme == 1, double(float(titleScale))};
        EXPECT_TRUE(RunLoop::main().runUntil([&] {
            for (auto* button : allKeys())
                if (button->keyboardCell()->appearance() != want) return false;
            return true;
        })) << "the keys never took theme " << theme << " and title scale " << titleScale;
    }

    std::shared_ptr<ImageGraphicsContext> shot(double scale) const { return WindowDrawing::image(*panel, scale); }
    NSRect frameOf(const NSButton& button) const { return button.convertRectToView(button.bounds(), nullptr); }
    // The keys of the layout that shows whose title shows (no picture, not the blank space bar).
    std::vector<QV_KeyboardButton*> titledKeys() const {
        std::vector<QV_KeyboardButton*> titled;
        for (auto* button : keys(controller->keyboardDisplayType() == kFunctionKeyboard)) {
            std::string title = button->title();
            if (!title.empty() && title != " ") titled.push_back(button);
        }
        return titled;
    }
    void highlightAll(bool held) {
        for (auto* button : allKeys()) button->buttonCell()->setHighlighted(held);
    }

    // Every titled key at least 7:1 in this state at both scales; the measures by tag at 2x.
    std::map<long, KeyPixels> expectAAA(const std::string& state) {
        std::map<long, KeyPixels> measured;
        for (double scale : {1.0, 2.0}) {
            auto picture = shot(scale);
            for (auto* button : titledKeys()) {
                KeyPixels key = measure(*picture, frameOf(*button));
                EXPECT_GT(key.titlePixels, 0) << state << ": key " << button->tag() << " shows no title at " << scale;
                EXPECT_GE(key.titleContrast, 7.0) << state << ": key " << button->tag() << " \"" << button->title()
                                                  << "\" at " << scale << "x";
                if (scale == 2.0) measured[button->tag()] = key;
            }
        }
        return measured;
    }

    // Every state a key has, each in both layouts' titles: plain; latched (the modifiers, then caps
    // lock alone, whose titles are shift's); held; held while latched.
    std::map<std::string, std::map<long, KeyPixels>> expectAAAInEveryState() {
        std::map<std::string, std::map<long, KeyPixels>> states;
        states["plain"] = expectAAA("plain");
        for (long tag : kModifiers) tap(tag);
        states["latched"] = expectAAA("latched");
        highlightAll(true);
        states["held and latched"] = expectAAA("held and latched");
        highlightAll(false);
        for (long tag : kModifiers) tap(tag);
        tap(kCapsLock);
        states["caps lock"] = expectAAA("caps lock");
        tap(kCapsLock);
        highlightAll(true);
        states["held"] = expectAAA("held");
        highlightAll(false);
        controller->setKeyboardDisplayType(kFunctionKeyboard);
        states["function layout"] = expectAAA("function layout");
        highlightAll(true);
        expectAAA("function layout held");
        highlightAll(false);
        controller->setKeyboardDisplayType(kStandardKeyboard);
        return states;
    }
};

TEST(KeyContrastMeasure, TellsALightTitleOnADarkKeyFromADarkOne) {
    struct Case {
        const char* name;
        double titleWhite;
        bool passes;
    };
    const Case cases[] = {{"white on near-black", 1.0, true}, {"dark grey on near-black", 0.3, false},
                          {"mid grey on near-black", 0.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = ImageGraphicsContext::create({60, 40}, 2);
        NSGraphicsContext::CurrentScope current(context);
        NSColor::colorWithDeviceWhite(0.05, 1)->setFill();
        NSBezierPath::bezierPathWithRoundedRect({{0, 0}, {60, 40}}, 3, 3)->fill();
        drawInRectWithAttributes("A", {{20, 8}, {30, 24}},
                                 {{std::string(NSFontAttributeName), NSFont::systemFontOfSize(16)},
                                  {std::string(NSForegroundColorAttributeName), NSColor::colorWithDeviceWhite(c.titleWhite, 1)}});
        KeyPixels key = measure(*context, {{0, 0}, {60, 40}});
        EXPECT_GT(key.titlePixels, 20);
        EXPECT_EQ(key.titleContrast >= 7.0, c.passes) << key.titleContrast;
    }
}

TEST_F(KeyContrast, HighContrastTitlesStandAtLeastSevenToOneInEveryState) {
    setAppearance(1, 1.0);
    auto states = expectAAAInEveryState();
    // Each state shows its own face: the measure saw what a user sees in it.
    Pixel plainFace = states["plain"][kA].face;
    EXPECT_LT(luminance(plainFace), 0.01) << "near-black keys";
    EXPECT_NE(states["latched"][kShift].face, plainFace);
    EXPECT_NE(states["caps lock"][kCapsLock].face, plainFace);
    EXPECT_NE(states["held"][kA].face, plainFace);
    EXPECT_NE(states["held and latched"][kShift].face, states["latched"][kShift].face) << "held outweighs latched";
    EXPECT_GT(luminance(states["held"][kA].face), 0.9) << "a held key is inverted";
    Pixel latched = states["latched"][kShift].face;
    EXPECT_GE(std::max({latched.red, latched.green, latched.blue}) - std::min({latched.red, latched.green, latched.blue}),
              128)
        << "a saturated colour";
}

TEST_F(KeyContrast, TitlesAtTheLargestScaleGrowWholeOnOneLineAndKeepTheirContrast) {
    setAppearance(1, 1.0);
    auto normal = expectAAA("plain at 1.0");
    setAppearance(1, 1.6);
    auto states = expectAAAInEveryState();
    for (const auto& [tag, large] : states["plain"]) {
        const KeyPixels& before = normal.at(tag);
        EXPECT_FALSE(large.touchesEdge) << "key " << tag << ": the title is cut off";
        // Never narrower (a wrapped title shows only its first line) nor lower than at 1.0.
        EXPECT_GE(large.width(), before.width() - 1) << "key " << tag;
        EXPECT_GE(large.height(), before.height()) << "key " << tag;
    }
    EXPECT_GE(double(states["plain"][kA].height()), 1.4 * normal[kA].height()) << "a letter grows about 1.6 times";
}

// The key faces are kept per size and state (LayerCache): a theme change must reach the pixels of
// every key at once, and going back must show the first look again, not a face kept from either.
TEST_F(KeyContrast, AThemeChangeRedrawsEveryKeyAndNoKeptFaceOutlivesIt) {
    shot(2);  // the first draw makes each title white, which marks its key once more
    auto standard = shot(2);
    // Of the layout that shows: the hidden one is not drawn and stays marked since its creation.
    auto shown = keys();
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](auto* b) { return b->needsDisplay(); }));
    setAppearance(1, 1.0);
    for (auto* button : keys()) EXPECT_TRUE(button->needsDisplay()) << "key " << button->tag() << " not redrawn";
    auto contrast = shot(2);
    for (auto* button : keys()) {
        KeyPixels was = measure(*standard, frameOf(*button)), is = measure(*contrast, frameOf(*button));
        EXPECT_NE(was.face, is.face) << "key " << button->tag() << " kept its standard face";
    }
    setAppearance(0, 1.0);
    EXPECT_EQ(shot(2)->pngData(), standard->pngData());
    setAppearance(1, 1.0);
    EXPECT_EQ(shot(2)->pngData(), contrast->pngData());
}

}  // namespace
