#include "platform/appkit/graphics/NSAttributedString.h"
#include "platform/appkit/graphics/NSFont.h"
#include "platform/appkit/graphics/TextContext.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
NSSize measureOnThreadOfItsOwn(std::string_view text, const NSStringAttributes& attributes) {
    NSSize size{};
    std::thread([&] { size = sizeWithAttributes(text, attributes); }).join();
    return size;
}
}  // namespace

// The context made ahead of time lays text out exactly as one made where it is needed: same
// options, so the same advances and line heights, whichever thread takes it over.
TEST(TextContext, PreparedContextMeasuresAsOneMadeOnTheSpot) {
    const NSStringAttributes small{{std::string(NSFontAttributeName), NSFont::systemFontOfSize(11)}};
    const NSStringAttributes bold{{std::string(NSFontAttributeName), NSFont::boldSystemFontOfSize(16)}};
    const char* text = "Caps Lock ⇪ fij";
    NSSize smallOnTheSpot = measureOnThreadOfItsOwn(text, small), boldOnTheSpot = measureOnThreadOfItsOwn(text, bold);

    TextContext::prepareInBackground();
    TextContext::prepareInBackground();  // once per process
    EXPECT_EQ(sizeWithAttributes(text, small), smallOnTheSpot);
    EXPECT_EQ(sizeWithAttributes(text, bold), boldOnTheSpot);
    EXPECT_EQ(measureOnThreadOfItsOwn(text, small), smallOnTheSpot);
}
