/*
 * Renders a red square with one or more glows into an in-memory cairo canvas and checks single
 * pixels, how far the glow reaches, or the renderer's counters. Each test builds a scene, draws it
 * and reads the canvas back at points worked out from where the square stands. Tests that count
 * group renders keep one renderer across frames, because its counters add up over its life. The
 * caches belong to the scene's nodes, so a comparison with a fresh picture has to drop them first.
 */
#include <gtest/gtest.h>

#include "RenderSupport.h"
#include "stage/render/Effects.h"
#include "stage/render/Renderer.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Shape.h"

using namespace stage;
using render_support::artFrom;
using render_support::boxSvg;
using render_support::Canvas;
using render_support::Rgba;

namespace {

bool isRed(Rgba c) { return c.a > 250 && c.r > 250 && c.g < 5 && c.b < 5; }
bool isGreenish(Rgba c) { return c.a > 0 && c.g > 200 && c.r < 30 && c.b < 30; }

// Full green with strength 2, so a pixel close to the edge is easy to tell from the red art. A
// test changes the one value it is about.
Glow greenGlow(double blur = 10, bool inner = false, bool knockout = false) {
    Glow g;
    g.color = 0x00FF00;
    g.blurX = g.blurY = blur;
    g.strength = 2;
    g.quality = 2;
    g.inner = inner;
    g.knockout = knockout;
    return g;
}

// A red square of 60 units at (70, 70), inside a clip that carries the effect.
struct Scene {
    std::shared_ptr<Clip> root = std::make_shared<Clip>();
    std::shared_ptr<Shape> shape = std::make_shared<Shape>(artFrom(boxSvg(0, 0, 60, 60)));
    // With onShape the square carries the effects itself, directly under the root. Otherwise an
    // inner clip carries them and holds two squares of the same art, spanning x 70..130 and
    // 150..210 with a gap of 20.
    explicit Scene(std::vector<Glow> effects, bool onShape = true) {
        shape->setPosition(70, 70);
        if (onShape) {
            shape->setEffects(std::move(effects));
            root->addChild(shape);
        } else {
            auto clip = std::make_shared<Clip>();
            clip->addChild(shape);
            auto second = std::make_shared<Shape>(shape->art());
            second->setPosition(150, 70);
            clip->addChild(second);
            clip->setEffects(std::move(effects));
            root->addChild(clip);
        }
    }
};

// How far to the left of the square the glow is still seen, in pixels.
int reachLeft(const Canvas& c, int y, int edge) {
    // Counts glowing pixels leftwards from the one beside the edge. With edge 70 and the first
    // clear pixel at x 58, the result is 69 - 58 = 11. A glow running off the canvas is counted no
    // further than x 0.
    int x = edge - 1;
    while (x > 0 && c.at(x, y).a > 0) --x;
    return edge - 1 - x;
}

}  // namespace

TEST(RenderEffectsTest, OuterGlowIsSeenAroundTheShape) {
    Scene s({greenGlow()});
    Canvas canvas(300, 200);
    Renderer().render(canvas.cr(), *s.root, 1);
    canvas.save("glow-outer");
    EXPECT_TRUE(isRed(canvas.at(100, 100)));  // the shape is drawn over its glow
    // The square covers 70..130 both ways, so this is 4 pixels left of it and the next point 4
    // below it.
    EXPECT_TRUE(isGreenish(canvas.at(66, 100)));
    EXPECT_TRUE(isGreenish(canvas.at(100, 134)));
    EXPECT_GT(canvas.at(66, 100).a, canvas.at(60, 100).a);  // fading outwards
    EXPECT_EQ(canvas.at(40, 100).a, 0);
    EXPECT_EQ(canvas.at(200, 100).a, 0);
}

TEST(RenderEffectsTest, KnockoutLeavesOnlyTheGlow) {
    Scene s({greenGlow(10, false, true)});
    Canvas canvas(300, 200);
    Renderer().render(canvas.cr(), *s.root, 1);
    EXPECT_EQ(canvas.at(100, 100).a, 0);
    EXPECT_TRUE(isGreenish(canvas.at(66, 100)));
}

TEST(RenderEffectsTest, InnerGlowStaysInsideTheShape) {
    Scene s({greenGlow(10, true)});
    Canvas canvas(300, 200);
    Renderer().render(canvas.cr(), *s.root, 1);
    canvas.save("glow-inner");
    Rgba edge = canvas.at(72, 100), centre = canvas.at(100, 100);
    // The edge sample lies 2 pixels inside the square, the centre 30 from its sides and beyond a
    // blur of 10. Alpha must stay 255: the glow recolours the square without thinning it.
    EXPECT_GT(edge.g, 100);
    EXPECT_EQ(edge.a, 255);
    EXPECT_TRUE(isRed(centre));
    EXPECT_EQ(canvas.at(66, 100).a, 0);

    Scene knocked({greenGlow(10, true, true)});
    Canvas k(300, 200);
    Renderer().render(k.cr(), *knocked.root, 1);
    Rgba ke = k.at(72, 100);
    // With knockout the red goes too, leaving green near the edge and almost nothing in the
    // middle.
    EXPECT_GT(ke.g, 200);
    EXPECT_LT(ke.r, 30);
    EXPECT_LT(k.at(100, 100).a, 10);
}

TEST(RenderEffectsTest, GlowOfAClipSurroundsAllItsChildren) {
    Scene s({greenGlow()}, false);
    Canvas canvas(300, 200);
    Renderer().render(canvas.cr(), *s.root, 1);
    // 66 is left of the first square, 214 right of the second, and 180 inside the second, which
    // must stay red.
    EXPECT_TRUE(isGreenish(canvas.at(66, 100)));
    EXPECT_TRUE(isGreenish(canvas.at(214, 100)));
    EXPECT_TRUE(isRed(canvas.at(180, 100)));
}

TEST(RenderEffectsTest, GlowReachGrowsWithBlurAndOutputScale) {
    Canvas a(300, 200), b(300, 200), c(600, 400);
    Scene narrow({greenGlow(6)}), wide({greenGlow(20)});
    Renderer().render(a.cr(), *narrow.root, 1);
    Renderer().render(b.cr(), *wide.root, 1);
    Renderer().render(c.cr(), *narrow.root, 2);
    // At scale 2 the square's left edge is at 140 and the row through it at 200, so the third
    // reach is measured there and should be about twice the first.
    int ra = reachLeft(a, 100, 70), rb = reachLeft(b, 100, 70), rc = reachLeft(c, 200, 140);
    EXPECT_GT(rb, ra * 2);
    EXPECT_NEAR(rc, ra * 2, 3);
}

TEST(RenderEffectsTest, StrengthAlphaAndSeveralGlows) {
    Glow weak = greenGlow(10);
    weak.strength = 0.5;
    Glow strong = greenGlow(10);
    strong.strength = 4;
    Glow faint = strong;
    faint.alpha = 0.25;
    auto alphaAt = [](std::vector<Glow> g) {
        Scene s(std::move(g));
        Canvas canvas(300, 200);
        Renderer().render(canvas.cr(), *s.root, 1);
        // Samples the glow 6 pixels left of the square, where strength and alpha both show.
        return canvas.at(64, 100).a;
    };
    int w = alphaAt({weak}), st = alphaAt({strong}), f = alphaAt({faint});
    EXPECT_LT(w, st);
    EXPECT_NEAR(f, st * 0.25, 3);

    Glow blue = greenGlow(30);
    blue.color = 0x0000FF;
    Scene twice({greenGlow(6), blue});
    Canvas canvas(300, 200);
    Renderer().render(canvas.cr(), *twice.root, 1);
    // 20 pixels out, past the narrow green glow but within the wide blue one.
    Rgba far = canvas.at(50, 100);
    EXPECT_GT(far.b, far.g);  // the second glow surrounds the first
    EXPECT_GT(far.a, 0);
}

TEST(RenderEffectsTest, AGlowingShapeIsMadeOnceAndFollowsMoves) {
    Scene s({greenGlow()});
    Renderer renderer;
    Canvas first(300, 200);
    renderer.render(first.cr(), *s.root, 1);
    s.shape->setPosition(90, 70);
    s.shape->setAlpha(0.5);
    Canvas moved(300, 200);
    renderer.render(moved.cr(), *s.root, 1);
    EXPECT_EQ(renderer.stats().groupRenders, 1u);
    // The square moved 20 to the right, so x 86 shows the same part of the glow as x 66 did.
    // Halving the alpha halves the pixel without a second group render.
    EXPECT_NEAR(moved.at(86, 100).a, first.at(66, 100).a * 0.5, 2);
    // New effects do make the cached picture stale, so the count goes up by one.
    s.shape->setEffects({greenGlow(20)});
    renderer.render(moved.cr(), *s.root, 1);
    EXPECT_EQ(renderer.stats().groupRenders, 2u);
}

TEST(RenderEffectsTest, OutOfRangeEffectValuesAreBounded) {
    Glow wild = greenGlow(1e9);
    wild.quality = 1000;
    wild.strength = -4;
    wild.alpha = 7;
    Glow nan = greenGlow(std::nan(""));
    nan.strength = std::nan("");
    Scene s({wild, nan});
    Canvas canvas(300, 200);
    // No pixel is checked here: huge, negative and NaN values just have to come through a render.
    Renderer().render(canvas.cr(), *s.root, 0.25);
    // A glow set by code spreads no further than one read from a movie may.
    Glow widest = greenGlow(255);
    widest.quality = 15;
    EXPECT_EQ(render::glowReach(widest, 2), render::glowReach(withinGlowSpread(widest), 2));
    EXPECT_LE(render::glowReach(widest, 2), static_cast<int>(MaxGlowSpread) + 1);
}

TEST(RenderEffectsTest, AGroupThatStopsGrowingSettlesOnExactPixels) {
    Scene s({greenGlow()}, false);
    auto clip = s.root->childAt(0);
    Renderer renderer;
    Canvas canvas(300, 200);
    renderer.render(canvas.cr(), *s.root, 1);
    for (double k = 1.02; k <= 1.1; k += 0.02) {  // grows a little: its shapes' rasters are stretched
        clip->setScaleX(k);
        clip->setScaleY(k);
        renderer.render(canvas.cr(), *s.root, 1);
    }
    Canvas still(300, 200);
    // Two frames at an unchanged scale let the stretched rasters be replaced by exact ones; the
    // second goes to a clean canvas for comparison.
    renderer.render(canvas.cr(), *s.root, 1);
    renderer.render(still.cr(), *s.root, 1);
    render_support::dropRenderCaches(*s.root);
    Canvas fresh(300, 200);
    Renderer().render(fresh.cr(), *s.root, 1);
    EXPECT_EQ(still.differences(fresh), 0);
}
