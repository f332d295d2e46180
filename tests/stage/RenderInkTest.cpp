/*
 * Draws lines with a shape's pen calls and checks the pixels and the renderer's ink counters.
 * Finished strokes are kept between frames, so most tests reuse one renderer and watch what a new
 * segment, a clear, a move or a new scale makes it draw again. Where the cached result must equal
 * a full redraw, the node caches are dropped and a new renderer draws the same board for a pixel
 * by pixel comparison.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RenderSupport.h"
#include "stage/render/Renderer.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Shape.h"

using namespace stage;
using render_support::Canvas;
using render_support::Rgba;

namespace {

// The ink colour 0x1020C0 is red 16, green 32, blue 192, so these limits leave room for rounding
// while the orange 0xE04000, with red 224, fails.
bool isInk(Rgba c) { return c.a > 250 && c.r < 40 && c.g < 40 && c.b > 120; }

struct Board {
    std::shared_ptr<Clip> root = std::make_shared<Clip>();
    std::shared_ptr<Shape> shape = std::make_shared<Shape>();
    Board() { root->addChild(shape); }
};

void scribble(Shape& s, int from, int to) {
    for (int i = from; i < to; ++i) s.lineTo(20 + (i * 37) % 560, 20 + (i * 53) % 360);
}

}  // namespace

TEST(RenderInkTest, LinesHaveRoundCapsAndThickness) {
    Board b;
    b.shape->setLineStyle(20, 0x1020C0);
    b.shape->moveTo(50, 100);
    b.shape->lineTo(150, 100);
    Canvas canvas(200, 200);
    Renderer().render(canvas.cr(), *b.root, 1);
    canvas.save("ink-caps");
    EXPECT_TRUE(isInk(canvas.at(100, 100)));
    // Thickness 20 reaches 10 to each side of y 100, so row 91 is inked and row 85 is clear.
    EXPECT_TRUE(isInk(canvas.at(100, 91)));
    EXPECT_TRUE(isInk(canvas.at(43, 100)));  // the cap reaches half the thickness past the end
    EXPECT_TRUE(isInk(canvas.at(156, 100)));
    EXPECT_EQ(canvas.at(100, 85).a, 0);
    EXPECT_EQ(canvas.at(37, 100).a, 0);
    // Round, not square: the corner of where a square cap would reach stays clear.
    EXPECT_EQ(canvas.at(41, 91).a, 0);
    // The pixel's centre is 8.5 across and 9.5 down from the line's end, about 12.7 away and so
    // outside a cap of radius 10. A square cap would have covered it.
    EXPECT_EQ(canvas.at(158, 109).a, 0);
}

TEST(RenderInkTest, ADotIsDrawnAndThinOrHiddenLinesAreNot) {
    Board b;
    b.shape->setLineStyle(12, 0x1020C0);
    b.shape->moveTo(40, 40);
    // A line of no length still leaves its round caps, a dot 12 wide.
    b.shape->lineTo(40, 40);
    b.shape->setLineStyle(0, 0x1020C0);  // no line style: moves without drawing
    b.shape->lineTo(120, 40);
    Canvas canvas(160, 80);
    Renderer().render(canvas.cr(), *b.root, 1);
    EXPECT_TRUE(isInk(canvas.at(40, 40)));
    EXPECT_EQ(canvas.at(80, 40).a, 0);
}

TEST(RenderInkTest, ClearRemovesTheLinesAndDrawingGoesOnAfter) {
    Board b;
    b.shape->setLineStyle(10, 0x1020C0);
    b.shape->moveTo(20, 20);
    b.shape->lineTo(180, 20);
    Renderer renderer;
    Canvas first(200, 100);
    renderer.render(first.cr(), *b.root, 1);
    EXPECT_TRUE(isInk(first.at(100, 20)));

    b.shape->clear();
    Canvas cleared(200, 100);
    // The same renderer goes on, so this fails if the strokes it kept from the first frame outlive
    // the clear.
    renderer.render(cleared.cr(), *b.root, 1);
    EXPECT_EQ(cleared.count([](int, int, Rgba c) { return c.a > 0; }), 0);

    // Style and pen position are set anew, so the test does not depend on what clear leaves of
    // them.
    b.shape->setLineStyle(10, 0x1020C0);
    b.shape->moveTo(20, 70);
    b.shape->lineTo(180, 70);
    Canvas again(200, 100);
    renderer.render(again.cr(), *b.root, 1);
    EXPECT_TRUE(isInk(again.at(100, 70)));
    EXPECT_EQ(again.at(100, 20).a, 0);
}

TEST(RenderInkTest, EachFrameDrawsOnlyTheNewSegments) {
    Board b;
    b.shape->setLineStyle(6, 0x1020C0);
    b.shape->moveTo(20, 20);
    scribble(*b.shape, 0, 2000);
    Renderer renderer;
    Canvas canvas(600, 400);
    renderer.render(canvas.cr(), *b.root, 1);
    // One segment for each lineTo of the scribble.
    EXPECT_EQ(renderer.stats().inkSegments, 2000u);
    for (int frame = 0; frame < 5; ++frame) {
        std::uint64_t before = renderer.stats().inkSegments;
        // Adds the single point after the last one, so exactly one segment is new in each frame.
        scribble(*b.shape, 2000 + frame, 2001 + frame);
        renderer.render(canvas.cr(), *b.root, 1);
        EXPECT_EQ(renderer.stats().inkSegments - before, 1u);
    }
    // Growing a drawing at an unchanged scale must not cause a rebuild.
    EXPECT_EQ(renderer.stats().inkRebuilds, 0u);
    std::uint64_t before = renderer.stats().inkSegments;
    renderer.render(canvas.cr(), *b.root, 1);  // nothing new
    EXPECT_EQ(renderer.stats().inkSegments, before);
}

TEST(RenderInkTest, DrawingBitByBitGivesTheSamePixelsAsAllAtOnce) {
    Board b;
    b.shape->setLineStyle(9, 0x1020C0);
    b.shape->moveTo(10, 200);
    Renderer renderer;
    Canvas growing(600, 400);
    for (int part = 0; part < 10; ++part) {
        scribble(*b.shape, part * 30, part * 30 + 30);
        // Set after part 5 has been drawn, so parts 6 to 9 are thinner and translucent. The
        // comparison thus covers a change of style in mid-drawing.
        if (part == 5) b.shape->setLineStyle(4, 0xE04000, 0.6);
        // Each frame starts from a clear canvas, so it must show all the lines so far and not just
        // the latest ones.
        Canvas frame(600, 400);
        renderer.render(frame.cr(), *b.root, 1);
        if (part == 9) {
            render_support::dropRenderCaches(*b.root);
            // With the caches dropped, this draws all 300 segments in one go.
            Renderer().render(growing.cr(), *b.root, 1);
            frame.save("ink-growing");
            EXPECT_EQ(frame.differences(growing), 0);
        }
    }
}

TEST(RenderInkTest, LinesCrossTilesWithoutSeams) {
    // Tiles are 256 device pixels; at scale 1.5 this line crosses several.
    Board b;
    // At scale 1.5 the line at y 170 lies on 255 and is 6 pixels thick, covering 252..258 and so
    // both sides of the tile border at 256. The upright one at 170.5 lands on 255.75 and straddles
    // the border in the same way.
    b.shape->setLineStyle(4, 0x1020C0);
    b.shape->moveTo(0, 170);
    b.shape->lineTo(600, 170);
    b.shape->moveTo(170.5, 0);
    b.shape->lineTo(170.5, 400);
    Canvas canvas(900, 600);
    Renderer().render(canvas.cr(), *b.root, 1.5);
    int gaps = 0;
    for (int x = 2; x < 898; ++x)
        if (!isInk(canvas.at(x, 255))) ++gaps;
    for (int y = 2; y < 598; ++y)
        if (!isInk(canvas.at(256, y))) ++gaps;
    EXPECT_EQ(gaps, 0);
}

TEST(RenderInkTest, ANewScaleDrawsTheLinesAgainSharp) {
    Board b;
    b.shape->setLineStyle(10, 0x1020C0);
    b.shape->moveTo(20, 50);
    b.shape->lineTo(180, 50);
    Renderer renderer;
    Canvas small(200, 100);
    renderer.render(small.cr(), *b.root, 1);
    Canvas big(400, 200);
    renderer.render(big.cr(), *b.root, 2);  // out of range for the old tiles: drawn again
    EXPECT_EQ(renderer.stats().inkRebuilds, 1u);
    // At scale 2 the line's middle is at y 100 and it is 20 thick, so 91 and 109 are just inside
    // and 88 is outside. A stretched small raster would be blurred there.
    EXPECT_TRUE(isInk(big.at(200, 91)));
    EXPECT_TRUE(isInk(big.at(200, 109)));
    EXPECT_EQ(big.at(200, 88).a, 0);
    render_support::dropRenderCaches(*b.root);
    Canvas fresh(400, 200);
    Renderer().render(fresh.cr(), *b.root, 2);
    EXPECT_EQ(big.differences(fresh), 0);
}

TEST(RenderInkTest, MovedAndTurnedBoardsKeepTheirLines) {
    Board b;
    b.shape->setLineStyle(8, 0x1020C0);
    b.shape->moveTo(0, 0);
    b.shape->lineTo(300, 0);
    Renderer renderer;
    Canvas canvas(400, 400);
    renderer.render(canvas.cr(), *b.root, 1);
    b.shape->setPosition(50, 60);
    Canvas moved(400, 400);
    renderer.render(moved.cr(), *b.root, 1);
    EXPECT_TRUE(isInk(moved.at(200, 60)));
    b.shape->setRotation(90);
    Canvas turned(400, 400);
    renderer.render(turned.cr(), *b.root, 1);
    turned.save("ink-turned");
    // The turn is clockwise about the shape's own origin at (50, 60), so the line now runs down x
    // 50 from y 60 to 360.
    for (int y = 70; y < 350; y += 7) EXPECT_TRUE(isInk(turned.at(50, y))) << y;
    EXPECT_EQ(turned.at(200, 60).a, 0);
}

TEST(RenderInkTest, AlphaAndTintOfTheBoard) {
    Board b;
    b.shape->setLineStyle(10, 0x1020C0);
    b.shape->moveTo(20, 20);
    b.shape->lineTo(180, 20);
    b.shape->setAlpha(0.5);
    Canvas faded(200, 40);
    Renderer().render(faded.cr(), *b.root, 1);
    EXPECT_NEAR(faded.at(100, 20).a, 128, 2);

    ColorSetting tint;
    // Multiplying by 0 removes the ink's colour and adding 255 makes it pure red; the alpha of 0.5
    // set earlier must survive.
    tint.multiply.red = tint.multiply.green = tint.multiply.blue = 0;
    tint.add.red = 255;
    b.shape->setColorSetting(tint);
    Canvas tinted(200, 40);
    Renderer().render(tinted.cr(), *b.root, 1);
    Rgba c = tinted.at(100, 20);
    EXPECT_NEAR(c.a, 128, 2);
    EXPECT_GT(c.r, 250);
    EXPECT_LT(c.b, 5);
}

TEST(RenderInkTest, ChangedBoundsOfANewSegmentCoverOnlyIt) {
    Board b;
    b.shape->setLineStyle(6, 0x1020C0);
    b.shape->moveTo(20, 20);
    scribble(*b.shape, 0, 500);
    Renderer renderer;
    Canvas screen(600, 400);
    screen.fill(1, 1, 1);
    renderer.render(screen.cr(), *b.root, 1);

    b.shape->moveTo(300, 300);
    b.shape->lineTo(310, 305);
    // The pen is 6 thick, so the stroke spans about 297..313 by 297..308. The size limits allow a
    // few pixels of margin but not the scribble. The bounds are taken before the render, which
    // would count the change as shown.
    Rect damage = renderer.changedBounds(*b.root, 1);
    EXPECT_TRUE(damage.contains(Point{296, 298}));
    EXPECT_TRUE(damage.contains(Point{313, 307}));
    EXPECT_LT(damage.width, 24);
    EXPECT_LT(damage.height, 20);
    screen.fillRect(damage, 1, 1, 1);
    renderer.render(screen.cr(), *b.root, 1, damage);

    // Redrawing only that region gave the whole picture.
    render_support::dropRenderCaches(*b.root);
    Canvas full(600, 400);
    full.fill(1, 1, 1);
    Renderer().render(full.cr(), *b.root, 1);
    EXPECT_EQ(screen.differences(full), 0);

    // Moving the drawing or clearing it changes all of it.
    renderer.render(screen.cr(), *b.root, 1);
    b.shape->setX(5);
    EXPECT_GT(renderer.changedBounds(*b.root, 1).width, 500);
    renderer.render(screen.cr(), *b.root, 1);
    b.shape->clear();
    b.shape->setLineStyle(6, 0x1020C0);
    b.shape->moveTo(300, 300);
    b.shape->lineTo(310, 305);
    // The new drawing is tiny, but the scribble on screen has to be wiped, so the bounds must
    // still span it.
    EXPECT_GT(renderer.changedBounds(*b.root, 1).width, 500);
}

TEST(RenderInkTest, TranslucentLinesDoNotDarkenWhereTheirSegmentsMeet) {
    Board b;
    b.shape->setLineStyle(10, 0x1020C0, 0.5);
    b.shape->moveTo(20, 30);
    // Fifty segments, each with caps over its neighbour. Blended one by one, an overlap would be
    // 0.5 over 0.5, which is 0.75 or alpha 191; the stroke must be laid down as one shape and stay
    // at 128.
    for (int x = 24; x <= 220; x += 4) b.shape->lineTo(x, 30);  // many short segments
    b.shape->moveTo(120, 10);
    b.shape->lineTo(120, 50);  // crossing itself: still one stroke of one style
    Renderer renderer;
    Canvas canvas(240, 80);
    renderer.render(canvas.cr(), *b.root, 1);
    canvas.save("ink-translucent");
    for (int x = 20; x <= 220; ++x) EXPECT_NEAR(canvas.at(x, 30).a, 128, 2) << x;
    EXPECT_NEAR(canvas.at(120, 15).a, 128, 2);

    // A new style ends the stroke; what it drew looks the same afterwards.
    b.shape->setLineStyle(6, 0xE04000);
    b.shape->moveTo(20, 70);
    b.shape->lineTo(220, 70);
    Canvas after(240, 80);
    renderer.render(after.cr(), *b.root, 1);
    int changed = 0;
    // The new line at y 70 is 6 thick and starts at row 67, so rows 0..59 hold the first stroke
    // alone.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 240; ++x)
            if (std::abs(after.at(x, y).a - canvas.at(x, y).a) > 1) ++changed;
    EXPECT_EQ(changed, 0);
    // Another translucent stroke over the first one does darken it, as two strokes should.
    b.shape->setLineStyle(10, 0x1020C0, 0.5);
    b.shape->moveTo(60, 10);
    b.shape->lineTo(60, 50);
    Canvas crossed(240, 80);
    renderer.render(crossed.cr(), *b.root, 1);
    // Half over half covers 1 - 0.5 * 0.5 = 0.75, and 0.75 * 255 is about 191.
    EXPECT_NEAR(crossed.at(60, 30).a, 191, 3);
}
