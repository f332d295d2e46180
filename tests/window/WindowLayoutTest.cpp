#include <gtest/gtest.h>

#include "stage/host/WindowLayout.h"

namespace {

using stage::WindowLayout;
using stage::render::IRect;

struct FitCase {
    int width, height;
    double scale;
    IRect stageRect;
};

class WindowLayoutFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(WindowLayoutFit, ScalesToFitAndCentresOnWholePixels) {
    const FitCase& c = GetParam();
    const WindowLayout layout = WindowLayout::fit(c.width, c.height, 1280, 720);
    ASSERT_TRUE(layout.valid());
    EXPECT_DOUBLE_EQ(layout.scale, c.scale);
    EXPECT_EQ(layout.stageRect.x0, c.stageRect.x0);
    EXPECT_EQ(layout.stageRect.y0, c.stageRect.y0);
    EXPECT_EQ(layout.stageRect.x1, c.stageRect.x1);
    EXPECT_EQ(layout.stageRect.y1, c.stageRect.y1);
}

INSTANTIATE_TEST_SUITE_P(Displays, WindowLayoutFit,
                         ::testing::Values(FitCase{1280, 720, 1.0, {0, 0, 1280, 720}},
                                           FitCase{1920, 1080, 1.5, {0, 0, 1920, 1080}},
                                           // 4:3 and 16:10 screens get bars above and below.
                                           FitCase{1024, 768, 0.8, {0, 96, 1024, 672}},
                                           FitCase{1680, 1050, 1.3125, {0, 52, 1680, 997}},
                                           // A wide window gets bars left and right.
                                           FitCase{2560, 720, 1.0, {640, 0, 1920, 720}},
                                           // 1366 x 768: the stage is 1365.33 wide; it
                                           // is rounded, and centred on a whole pixel.
                                           FitCase{1366, 768, 768.0 / 720, {0, 0, 1365, 768}}));

TEST(WindowLayout, MapsWindowPixelsBackToTheStage) {
    const WindowLayout layout = WindowLayout::fit(1024, 768, 1280, 720);
    const stage::Point topLeft = layout.toStage(0, 96);
    EXPECT_DOUBLE_EQ(topLeft.x, 0);
    EXPECT_DOUBLE_EQ(topLeft.y, 0);
    const stage::Point middle = layout.toStage(512, 384);
    EXPECT_DOUBLE_EQ(middle.x, 640);
    EXPECT_DOUBLE_EQ(middle.y, 360);
    // The bar above the stage lies above the stage's top edge.
    EXPECT_LT(layout.toStage(10, 20).y, 0);
}

TEST(WindowLayout, StageRectanglesCoverWholePixelsInsideTheStage) {
    const WindowLayout layout = WindowLayout::fit(1920, 1080, 1280, 720);
    const IRect r = layout.toPixels(stage::Rect::make(10.2, 20.5, 3, 4));
    EXPECT_EQ(r.x0, 15);  // 15.3 rounded out
    EXPECT_EQ(r.y0, 30);  // 30.75
    EXPECT_EQ(r.x1, 20);  // 19.8
    EXPECT_EQ(r.y1, 37);  // 36.75
    // Nothing outside the stage is drawn, whatever changed there.
    const IRect off = layout.toPixels(stage::Rect::make(-100, -100, 5000, 5000));
    EXPECT_EQ(off.x0, 0);
    EXPECT_EQ(off.y0, 0);
    EXPECT_EQ(off.x1, 1920);
    EXPECT_EQ(off.y1, 1080);
    EXPECT_TRUE(layout.toPixels(stage::Rect{}).empty());
    // Back to stage units, a pixel rectangle still covers the same pixels.
    const IRect again = layout.toPixels(layout.toStageRect(r));
    EXPECT_EQ(again.x0, r.x0);
    EXPECT_EQ(again.y1, r.y1);
}

TEST(WindowLayout, NoUsableWindowGivesNoLayout) {
    EXPECT_FALSE(WindowLayout::fit(0, 720, 1280, 720).valid());
    EXPECT_FALSE(WindowLayout::fit(1280, -5, 1280, 720).valid());
    EXPECT_FALSE(WindowLayout::fit(1280, 720, 0, 720).valid());
    EXPECT_FALSE(WindowLayout::fit(1280, 720, 1280, std::numeric_limits<double>::quiet_NaN()).valid());
    // A window one pixel high still shows a stage of one pixel.
    EXPECT_TRUE(WindowLayout::fit(1280, 1, 1280, 720).valid());
}

}  // namespace
