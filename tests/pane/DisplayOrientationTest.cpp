// The Display tab's two tables: the quarter turns and the tablet picture of each orientation.
#include "pane/DisplayPrefPaneView.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayPrefPaneView, QuarterTurnsAndPicturesFollowTheOrientationTable) {
    struct Row {
        int32_t current, clockwise, counterClockwise;
        std::optional<std::string_view> picture;
    };
    const Row rows[] = {
        {0, 270, 90, "QVP_PREFPANE_Landscape-Standard"},
        {90, 0, 180, "QVP_PREFPANE_Portrait-OpticalDriveDown"},
        {180, 90, 270, "QVP_PREFPANE_Landscape-FansDown"},
        {270, 180, 0, "QVP_PREFPANE_Portrait-PortsDown"},
        {45, 45, 45, std::nullopt},  // no orientation: asked for as it is, and no picture
        {360, 360, 360, std::nullopt},
        {-90, -90, -90, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.current);
        EXPECT_EQ(DisplayPrefPaneView::clockwiseOf(row.current), row.clockwise);
        EXPECT_EQ(DisplayPrefPaneView::counterClockwiseOf(row.current), row.counterClockwise);
        EXPECT_EQ(DisplayPrefPaneView::tabletImageName(row.current), row.picture);
    }
}

}  // namespace
