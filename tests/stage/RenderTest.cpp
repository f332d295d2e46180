/*
 * Covers the renderer from reading SVG art to writing a PNG: where art lands, how alpha and colour
 * settings combine, what is cached, which regions count as changed and how a pressed button looks.
 * A test builds a tree of clips and shapes, renders it into a canvas and checks pixels, or checks
 * the renderer's counters to see what was made again. Partial redraws follow a fixed order: ask
 * for the changed area, repaint its background, render with that area as the limit. The result is
 * then held against a full render.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "RenderSupport.h"
#include "TestSupport.h"
#include "stage/movie/MovieLoader.h"
#include "stage/render/Fonts.h"
#include "stage/render/Renderer.h"
#include "stage/render/ShapeArt.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Shape.h"

using namespace stage;
using render_support::artFrom;
using render_support::boxSvg;
using render_support::Canvas;
using render_support::Rgba;

namespace {

// Fontconfig, pango and cairo keep process-wide caches; releasing them once at
// the end lets leak-checked runs of the suite finish clean.
class FontReset : public ::testing::Environment {
public:
    // GoogleTest calls this once, after the last test, so no test runs with the font caches
    // already gone.
    void TearDown() override { Fonts::resetAtExit(); }
};
// Registered while statics are set up, before the tests run. GoogleTest takes ownership of the
// object, so nothing here deletes it.
const ::testing::Environment* const fontReset = ::testing::AddGlobalTestEnvironment(new FontReset);

// The margins absorb rounding when premultiplied colours are divided back.
bool isRed(Rgba c) { return c.a > 250 && c.r > 250 && c.g < 5 && c.b < 5; }
bool isClear(Rgba c) { return c.a == 0; }

std::shared_ptr<Shape> shapeAt(const std::shared_ptr<const ShapeArt>& art, double x, double y) {
    auto s = std::make_shared<Shape>(art);
    s->setPosition(x, y);
    return s;
}

}  // namespace

// ---------------------------------------------------------------- SVG art

TEST(ShapeArtTest, RefusesDocumentsItCannotUse) {
    // Each case breaks one thing. The oversized one is otherwise good SVG, padded with a comment
    // of MaxSvgBytes characters so that the markup around it takes it over the limit.
    struct Case {
        const char* what;
        std::string svg;
    } cases[] = {
        {"empty", ""},
        {"not markup", "hello, world"},
        {"truncated", render_support::fixture("truncated.svg")},
        {"no size at all",
         "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>"},
        {"relative size only", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50%\" height=\"50%\"/>"},
        {"empty viewBox", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 0 10\"/>"},
        {"zero size", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"10\"/>"},
        {"not svg", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>"},
        {"too large", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><!--" +
                          std::string(limits::MaxSvgBytes, 'x') + "--></svg>"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ShapeArt::fromSvg(c.svg, &error), nullptr) << c.what;
        // Searching backwards from position 0 can match at the very start alone, so this tests for
        // the prefix.
        EXPECT_EQ(error.rfind("svg: ", 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(ShapeArt::fromSvg(c.svg, nullptr), nullptr) << c.what;  // no reason wanted: still no crash
    }
}

TEST(ShapeArtTest, BoundsAreTheViewBoxOrTheSize) {
    // Document size and viewBox disagree on purpose: the bounds must come from the viewBox,
    // negative origin included. The second document has a size alone, so its bounds start at 0.
    auto withViewBox = artFrom(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500\" height=\"500\" "
        "viewBox=\"-20 -10 40 20\"/>");
    auto withSize = artFrom("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"15\"/>");
    // Stops here on null, since the lines below dereference both.
    ASSERT_TRUE(withViewBox && withSize);
    EXPECT_DOUBLE_EQ(withViewBox->bounds().x, -20);
    EXPECT_DOUBLE_EQ(withViewBox->bounds().y, -10);
    EXPECT_DOUBLE_EQ(withViewBox->bounds().width, 40);
    EXPECT_DOUBLE_EQ(withViewBox->bounds().height, 20);
    EXPECT_DOUBLE_EQ(withSize->bounds().x, 0);
    EXPECT_DOUBLE_EQ(withSize->bounds().width, 30);
    EXPECT_DOUBLE_EQ(withSize->bounds().height, 15);
}

TEST(ShapeArtTest, HitMaskAgreesWithDrawnPixelsOfAShapeWithAHole) {
    auto ring = artFrom(render_support::fixture("ring.svg"));
    ASSERT_TRUE(ring);
    auto shape = shapeAt(ring, 100, 100);
    auto root = std::make_shared<Clip>();
    root->addChild(shape);
    Canvas canvas(200, 200);
    Renderer renderer;
    renderer.render(canvas.cr(), *root, 1);
    canvas.save("hit-ring");

    int decided = 0, disagreements = 0;
    for (int y = 50; y < 150; ++y) {
        for (int x = 50; x < 150; ++x) {
            int a = canvas.at(x, y).a;
            // Alpha 4..199 means a partly covered edge, where drawing and hit test may round
            // differently. The rest must agree: 200 and up is a hit, 3 and below a miss.
            if (a > 3 && a < 200) continue;  // edge pixels may go either way
            ++decided;
            // Tests the pixel's centre, moved into the art's own units by taking off the shape's
            // position of 100.
            bool hit = ring->hitTest(Point{x + 0.5 - 100, y + 0.5 - 100});
            if (hit != (a >= 200)) ++disagreements;
        }
    }
    // Of the 10000 pixels looked at, more than 9000 must have been judged, or having no
    // disagreements would prove little.
    EXPECT_GT(decided, 9000);
    EXPECT_EQ(disagreements, 0);
    // The tree's own shape test sees the same hole.
    EXPECT_FALSE(root->hitTest(Point{100, 100}, true));
    EXPECT_TRUE(root->hitTest(Point{130, 100}, true));
    EXPECT_FALSE(root->hitTest(Point{145, 145}, true));
    // The same corner that misses by shape hits here, because false asks for the bounding box.
    EXPECT_TRUE(root->hitTest(Point{145, 145}, false));
}

// ---------------------------------------------------------------- placement

TEST(RendererTest, ArtLandsWhereItIsPlaced) {
    struct Case {
        double x, y, scale;
    } cases[] = {{100, 50, 1}, {10, 120, 1}, {100, 50, 1.5}, {60, 20, 2}};
    // Position and size both scale: at (100, 50) and scale 1.5 the 40 unit square should start at
    // (150, 75) and be 60 wide.
    auto square = artFrom(boxSvg(0, 0, 40, 40));
    for (const auto& c : cases) {
        auto root = std::make_shared<Clip>();
        root->addChild(shapeAt(square, c.x, c.y));
        Canvas canvas(400, 400);
        Renderer renderer;
        renderer.render(canvas.cr(), *root, c.scale);
        // A threshold of 128 leaves out faint edge pixels, which would otherwise widen the box by
        // a pixel on a side.
        Rect box = canvas.inkBox(128);
        EXPECT_NEAR(box.x, c.x * c.scale, 1) << c.x << "," << c.y << " x" << c.scale;
        EXPECT_NEAR(box.y, c.y * c.scale, 1);
        EXPECT_NEAR(box.width, 40 * c.scale, 1);
        EXPECT_NEAR(box.height, 40 * c.scale, 1);
        EXPECT_TRUE(
            isRed(canvas.at(static_cast<int>((c.x + 20) * c.scale), static_cast<int>((c.y + 20) * c.scale))));
    }
}

TEST(RendererTest, RegistrationPointIsTheArtOrigin) {
    auto centred = artFrom(boxSvg(-20, -20, 40, 40));
    auto root = std::make_shared<Clip>();
    root->addChild(shapeAt(centred, 100, 100));
    Canvas canvas(200, 200);
    Renderer().render(canvas.cr(), *root, 1);
    // The viewBox starts at -20, so at position 100 the art covers 80..120; 80 is its first pixel
    // and 119 its last.
    EXPECT_TRUE(isRed(canvas.at(80, 80)));
    EXPECT_TRUE(isRed(canvas.at(119, 119)));
    EXPECT_TRUE(isClear(canvas.at(78, 100)));
    EXPECT_TRUE(isClear(canvas.at(121, 100)));
}

TEST(RendererTest, ArtUnitsAreViewBoxUnitsWhateverTheDocumentSize) {
    // A document size of another shape than its viewBox changes nothing.
    auto art = artFrom(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500\" height=\"500\" viewBox=\"-20 -10 40 20\">"
        "<rect x=\"-20\" y=\"-10\" width=\"40\" height=\"20\" fill=\"#ff0000\"/></svg>");
    auto root = std::make_shared<Clip>();
    root->addChild(shapeAt(art, 100, 100));
    Canvas canvas(200, 200);
    Renderer().render(canvas.cr(), *root, 1);
    Rect box = canvas.inkBox(128);
    // Expected is the viewBox moved by 100: -20 becomes 80, -10 becomes 90, with a size of 40 by
    // 20. Stretching to the 500 by 500 document size would give a far larger box.
    EXPECT_NEAR(box.x, 80, 0.5);
    EXPECT_NEAR(box.y, 90, 0.5);
    EXPECT_NEAR(box.width, 40, 0.5);
    EXPECT_NEAR(box.height, 20, 0.5);
}

TEST(RendererTest, ScaleAndRotation) {
    auto bar = artFrom(boxSvg(0, 0, 40, 10));
    // The points follow from the bar's corners around (100, 100). Stretched 2 wide it covers x
    // 100..180; after a quarter turn it covers x 90..100 and y 100..140. In the eighth turn
    // (110.6, 117.7) is the bar's centre (20, 5) rotated by 45 degrees.
    struct Case {
        const char* what;
        double sx, sy, rotation;
        Point inside[2];
        Point outside[2];
    } cases[] = {
        {"plain", 1, 1, 0, {{120, 105}, {139, 109}}, {{95, 120}, {142, 105}}},
        {"wider", 2, 1, 0, {{170, 105}, {178, 108}}, {{182, 105}, {120, 113}}},
        {"taller", 1, 3, 0, {{120, 125}, {138, 128}}, {{120, 132}, {142, 110}}},
        // Clockwise on screen: the bar turns to point down, its thickness to the left.
        {"quarter turn", 1, 1, 90, {{95, 120}, {91, 138}}, {{120, 105}, {105, 120}}},
        {"half turn", 1, 1, 180, {{80, 95}, {62, 91}}, {{120, 105}, {80, 105}}},
        {"eighth turn", 1, 1, 45, {{110.6, 117.7}, {125, 128}}, {{120, 100}, {100, 120}}},
    };
    for (const auto& c : cases) {
        auto shape = shapeAt(bar, 100, 100);
        shape->setScaleX(c.sx);
        shape->setScaleY(c.sy);
        shape->setRotation(c.rotation);
        auto root = std::make_shared<Clip>();
        root->addChild(shape);
        Canvas canvas(240, 240);
        Renderer().render(canvas.cr(), *root, 1);
        canvas.save(std::string("transform-") + c.what);
        // Casting to int picks the pixel that contains the point.
        for (Point p : c.inside)
            EXPECT_TRUE(isRed(canvas.at(static_cast<int>(p.x), static_cast<int>(p.y))))
                << c.what << " " << p.x << "," << p.y;
        for (Point p : c.outside)
            EXPECT_TRUE(isClear(canvas.at(static_cast<int>(p.x), static_cast<int>(p.y))))
                << c.what << " " << p.x << "," << p.y;
    }
}

TEST(RendererTest, NestedTransformsCompose) {
    auto square = artFrom(boxSvg(0, 0, 10, 10));
    auto outer = std::make_shared<Clip>();
    outer->setPosition(50, 50);
    outer->setScaleX(2);
    outer->setScaleY(2);
    auto inner = std::make_shared<Clip>();
    inner->setPosition(10, 0);
    inner->setRotation(90);
    inner->addChild(shapeAt(square, 0, 0));
    outer->addChild(inner);
    auto root = std::make_shared<Clip>();
    root->addChild(outer);
    Canvas canvas(200, 200);
    Renderer().render(canvas.cr(), *root, 1);
    // The square spans inner x -10..0, y 0..10 after the turn; the outer clip doubles and moves it.
    Rect box = canvas.inkBox(128);
    // The inner clip's offset of 10 moves the square to 0..10 both ways, doubling gives 0..20, and
    // the outer position makes it 50..70. Applying the transforms in another order would land
    // elsewhere.
    EXPECT_NEAR(box.x, 50, 1);
    EXPECT_NEAR(box.y, 50, 1);
    EXPECT_NEAR(box.width, 20, 1);
    EXPECT_NEAR(box.height, 20, 1);
}

TEST(RendererTest, HiddenNodesAndStackingOrder) {
    auto red = artFrom(boxSvg(0, 0, 40, 40, "#ff0000"));
    auto blue = artFrom(boxSvg(0, 0, 40, 40, "#0000ff"));
    auto root = std::make_shared<Clip>();
    // Red covers x 10..50 and blue x 30..70, so the sample at x 40 lies in both and shows which
    // was drawn last.
    root->addChild(shapeAt(red, 10, 10));
    root->addChild(shapeAt(blue, 30, 10));  // on top of the red one where they overlap
    // Three ways of not being seen are tried: invisible, alpha 0, and a visible child of an
    // invisible parent.
    auto hidden = shapeAt(red, 100, 10);
    hidden->setVisible(false);
    root->addChild(hidden);
    auto clear = shapeAt(red, 150, 10);
    clear->setAlpha(0);
    root->addChild(clear);
    auto hiddenParent = std::make_shared<Clip>();
    hiddenParent->addChild(shapeAt(red, 10, 100));
    hiddenParent->setVisible(false);
    root->addChild(hiddenParent);

    Canvas canvas(220, 160);
    Renderer().render(canvas.cr(), *root, 1);
    EXPECT_TRUE(isRed(canvas.at(20, 20)));
    Rgba overlap = canvas.at(40, 20);
    EXPECT_EQ(overlap.b, 255);
    EXPECT_EQ(overlap.r, 0);
    EXPECT_TRUE(isClear(canvas.at(120, 30)));
    EXPECT_TRUE(isClear(canvas.at(170, 30)));
    EXPECT_TRUE(isClear(canvas.at(30, 120)));

    // Reordering changes what is on top.
    root->swapAt(0, 1);
    Canvas again(220, 160);
    Renderer().render(again.cr(), *root, 1);
    EXPECT_TRUE(isRed(again.at(40, 20)));
}

TEST(RendererTest, LoadersDrawTheirContent) {
    auto stage = testing_support::makeStage();
    auto loader = std::make_shared<MovieLoader>(*stage);
    loader->setPosition(20, 20);
    // The child is added by hand, without loading a movie, so this checks that a loader draws its
    // children and applies its own position.
    loader->addChild(shapeAt(artFrom(boxSvg(0, 0, 30, 30)), 0, 0));
    stage->root()->addChild(loader);
    Canvas canvas(100, 100);
    Renderer().render(canvas.cr(), *stage->root(), 1);
    EXPECT_TRUE(isRed(canvas.at(35, 35)));
    EXPECT_TRUE(isClear(canvas.at(10, 10)));
}

// ---------------------------------------------------------------- alpha and colour

TEST(RendererTest, AlphaScalesCoverage) {
    auto square = artFrom(boxSvg(0, 0, 40, 40));
    auto shape = shapeAt(square, 10, 10);
    shape->setAlpha(0.5);
    auto root = std::make_shared<Clip>();
    root->addChild(shape);
    Canvas canvas(80, 80);
    Renderer().render(canvas.cr(), *root, 1);
    Rgba c = canvas.at(30, 30);
    EXPECT_NEAR(c.a, 128, 2);
    // The colour is read with alpha divided out, so fading must leave the red at full strength.
    EXPECT_GT(c.r, 250);
}

TEST(RendererTest, TintMakesASolidColourAndKeepsAlpha) {
    // A circle, so that its edge has partly covered pixels.
    auto circle = artFrom(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-30 -30 60 60\">"
        "<circle r=\"25\" fill=\"#ff0000\"/><circle r=\"10\" fill=\"#00ff00\"/></svg>");
    ColorSetting tint;
    // With the multipliers at 0 the art's own colours drop out, and the offsets alone give (20,
    // 128, 255) for both the red and the green circle.
    tint.multiply.red = tint.multiply.green = tint.multiply.blue = 0;
    tint.add.red = 20;
    tint.add.green = 128;
    tint.add.blue = 255;

    auto plainRoot = std::make_shared<Clip>();
    plainRoot->addChild(shapeAt(circle, 40, 40));
    // An untinted render supplies the alpha that each tinted pixel should have.
    Canvas plain(80, 80);
    Renderer().render(plain.cr(), *plainRoot, 1);

    struct Case {
        const char* what;
        bool onParent;
        double alpha;
    } cases[] = {{"on the shape", false, 1}, {"on its parent", true, 1}, {"with alpha", false, 0.5}};
    for (const auto& c : cases) {
        auto shape = shapeAt(circle, 40, 40);
        auto parent = std::make_shared<Clip>();
        parent->addChild(shape);
        (c.onParent ? static_cast<Node&>(*parent) : static_cast<Node&>(*shape)).setColorSetting(tint);
        // The tint goes on the shape or its parent, but the alpha always goes on the shape; in the
        // parent case it is 1.
        shape->setAlpha(c.alpha);
        auto root = std::make_shared<Clip>();
        root->addChild(parent);
        Canvas canvas(80, 80);
        Renderer().render(canvas.cr(), *root, 1);
        canvas.save(std::string("tint-") + c.what);
        int wrongColour = 0, wrongAlpha = 0, drawn = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 80; ++x) {
                Rgba t = canvas.at(x, y), p = plain.at(x, y);
                // The plain alpha times the case's alpha is expected, so at 0.5 a full pixel
                // should be about 128.
                if (std::abs(t.a - p.a * c.alpha) > 2) ++wrongAlpha;
                // At low alpha the stored colour is too coarse to divide back: at alpha 10 one
                // step is worth about 25 levels. Such pixels are checked for alpha but not for
                // colour.
                if (t.a < 64) continue;
                ++drawn;
                if (std::abs(t.r - 20) > 3 || std::abs(t.g - 128) > 3 || std::abs(t.b - 255) > 3)
                    ++wrongColour;
            }
        }
        // A circle of radius 25 covers about 1963 pixels, so this guards against a picture too
        // empty to prove anything.
        EXPECT_GT(drawn, 1500) << c.what;
        EXPECT_EQ(wrongColour, 0) << c.what;
        EXPECT_EQ(wrongAlpha, 0) << c.what;
    }
}

TEST(RendererTest, ColourMultipliersAndOffsetsPerChannel) {
    auto grey = artFrom(boxSvg(0, 0, 20, 20, "#808080"));
    ColorSetting ct;
    ct.multiply.red = 2;
    ct.multiply.green = 0.5;
    ct.add.blue = 100;
    auto shape = shapeAt(grey, 0, 0);
    shape->setColorSetting(ct);
    auto root = std::make_shared<Clip>();
    root->addChild(shape);
    Canvas canvas(20, 20);
    Renderer().render(canvas.cr(), *root, 1);
    Rgba c = canvas.at(10, 10);
    EXPECT_NEAR(c.r, 255, 1);  // 128 * 2, clamped
    // Multipliers come before offsets: green is 128 * 0.5 = 64 and blue is 128 + 100 = 228. Alpha
    // has no setting here and stays full.
    EXPECT_NEAR(c.g, 64, 1);
    EXPECT_NEAR(c.b, 228, 1);
    EXPECT_EQ(c.a, 255);
}

TEST(RendererTest, AlphaOfAClipAppliesToItsChildrenAsOne) {
    // Two overlapping opaque squares in a half-transparent clip: where they
    // overlap only the upper one shows, at half alpha, like anywhere else.
    auto red = artFrom(boxSvg(0, 0, 40, 40, "#ff0000"));
    auto blue = artFrom(boxSvg(0, 0, 40, 40, "#0000ff"));
    auto clip = std::make_shared<Clip>();
    clip->addChild(shapeAt(red, 10, 10));
    clip->addChild(shapeAt(blue, 30, 10));
    // Fading each square by itself would give about 191 alpha at the overlap, with red showing
    // through the blue. The clip has to be composed first and faded afterwards.
    clip->setAlpha(0.5);
    auto root = std::make_shared<Clip>();
    root->addChild(clip);
    Canvas canvas(100, 60);
    Renderer().render(canvas.cr(), *root, 1);
    Rgba overlap = canvas.at(40, 30);
    EXPECT_NEAR(overlap.a, 128, 2);
    EXPECT_LT(overlap.r, 3);
    EXPECT_GT(overlap.b, 250);
    EXPECT_NEAR(canvas.at(20, 30).a, 128, 2);
}

TEST(RendererTest, TintOfAClipColoursEveryChild) {
    auto red = artFrom(boxSvg(0, 0, 20, 20, "#ff0000"));
    auto green = artFrom(boxSvg(0, 0, 20, 20, "#00ff00"));
    ColorSetting tint;
    tint.multiply.red = tint.multiply.green = tint.multiply.blue = 0;
    tint.add.blue = 200;
    auto clip = std::make_shared<Clip>();
    clip->addChild(shapeAt(red, 0, 0));
    clip->addChild(shapeAt(green, 40, 0));
    clip->setColorSetting(tint);
    // The alpha sits on an outer clip and the tint on an inner one, so the two must combine on the
    // way down the tree.
    auto faded = std::make_shared<Clip>();
    faded->setAlpha(0.5);
    faded->addChild(clip);
    auto root = std::make_shared<Clip>();
    root->addChild(faded);
    Canvas canvas(60, 20);
    Renderer().render(canvas.cr(), *root, 1);
    // One sample in each square: the first covers x 0..20, the second x 40..60.
    for (int x : {10, 50}) {
        Rgba c = canvas.at(x, 10);
        EXPECT_NEAR(c.b, 200, 2) << x;
        EXPECT_LT(c.r + c.g, 4) << x;
        EXPECT_NEAR(c.a, 128, 2) << x;
    }
}

// ---------------------------------------------------------------- caches

TEST(RenderCacheTest, SecondFrameFromTheCacheMatchesAFreshRender) {
    auto flower = artFrom(render_support::fixture("flower.svg"));
    auto root = std::make_shared<Clip>();
    // Fractional positions, turns and scales are mixed, so the cached rasters have to hold up away
    // from whole pixels.
    for (int i = 0; i < 6; ++i) {
        auto s = shapeAt(flower, 70 + i * 90.3, 80 + (i % 2) * 7.6);
        s->setRotation(i * 17);
        s->setScaleX(0.5 + i * 0.1);
        s->setScaleY(0.5 + i * 0.1);
        root->addChild(s);
    }
    // This shape, the glowing clip and the ink after it bring in colour settings, group renders
    // and ink tiles, so that the counters below all have something to count.
    auto tinted = shapeAt(flower, 80, 200);
    ColorSetting ct;
    ct.multiply.red = 0;
    ct.add.green = 90;
    tinted->setColorSetting(ct);
    root->addChild(tinted);
    auto glowing = std::make_shared<Clip>();
    glowing->setPosition(220, 200);
    glowing->addChild(shapeAt(flower, 0, 0));
    Glow glow;
    glow.color = 0x22aa22;
    glowing->setEffects({glow});
    root->addChild(glowing);
    auto ink = std::make_shared<Shape>();
    ink->setLineStyle(8, 0x224488);
    ink->moveTo(300, 200);
    for (int i = 0; i < 40; ++i) ink->lineTo(300 + i * 6, 200 + 30 * std::sin(i * 0.4));
    root->addChild(ink);

    Renderer renderer;
    Canvas first(640, 300), second(640, 300), fresh(640, 300);
    renderer.render(first.cr(), *root, 1);
    // A copy, because the renderer goes on adding to its own counters.
    Renderer::Stats afterFirst = renderer.stats();
    renderer.render(second.cr(), *root, 1);
    // If any of these three rises, the second frame made something again that it should have taken
    // from a cache.
    EXPECT_EQ(renderer.stats().artRasters, afterFirst.artRasters);
    EXPECT_EQ(renderer.stats().groupRenders, afterFirst.groupRenders);
    EXPECT_EQ(renderer.stats().inkSegments, afterFirst.inkSegments);
    EXPECT_EQ(second.differences(first), 0);

    // Needed even with a new renderer, since the rasters are held by the nodes.
    render_support::dropRenderCaches(*root);
    Renderer().render(fresh.cr(), *root, 1);
    second.save("cache-second");
    EXPECT_EQ(second.differences(fresh), 0);
}

TEST(RenderCacheTest, PureMovesReuseTheRasterAtWholePixels) {
    auto flower = artFrom(render_support::fixture("flower.svg"));
    auto shape = shapeAt(flower, 70, 70);
    auto root = std::make_shared<Clip>();
    root->addChild(shape);
    Renderer renderer;
    Canvas before(240, 160);
    renderer.render(before.cr(), *root, 1);
    shape->setPosition(100.2, 75.4);  // lands on whole pixels: 30 right, 5 down
    Canvas after(240, 160);
    renderer.render(after.cr(), *root, 1);
    EXPECT_EQ(renderer.stats().artRasters, 1u);
    int differ = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            Rgba a = before.at(x, y), b = after.at(x + 30, y + 5);
            if (a.a != b.a || a.r != b.r || a.g != b.g || a.b != b.b) ++differ;
        }
    EXPECT_EQ(differ, 0);
}

TEST(RenderCacheTest, RotatedAndScaledShapesSettleOnAnExactRaster) {
    auto flower = artFrom(render_support::fixture("flower.svg"));
    auto shape = shapeAt(flower, 100, 100);
    auto root = std::make_shared<Clip>();
    root->addChild(shape);
    Renderer renderer;
    Canvas canvas(200, 200);
    // Frames are drawn over one another, as most steps look at the counter alone. The pixel
    // comparison at the end uses clean canvases.
    auto frame = [&] { renderer.render(canvas.cr(), *root, 1); };

    shape->setRotation(30);
    frame();
    frame();
    EXPECT_EQ(renderer.stats().artRasters, 1u) << "a shape that stays rotated is rasterised once";
    for (int deg = 31; deg <= 60; ++deg) {  // turning: the raster is turned, not made again
        shape->setRotation(deg);
        frame();
    }
    EXPECT_EQ(renderer.stats().artRasters, 1u);
    frame();  // shown at 60 degrees a second time: the turning point of a loop, not yet holding still
    EXPECT_EQ(renderer.stats().artRasters, 1u);
    frame();  // a third time: it stopped there, and is made once at that angle
    frame();
    EXPECT_EQ(renderer.stats().artRasters, 2u);

    // The steps run from 1.02 to about 1.18, and all of them may be drawn by stretching the raster
    // already made.
    for (double s = 1.02; s < 1.2; s += 0.02) {  // a small zoom keeps the raster
        shape->setScaleX(s);
        shape->setScaleY(s);
        frame();
    }
    EXPECT_EQ(renderer.stats().artRasters, 2u);
    shape->setScaleX(3);  // a large jump is made again at once
    shape->setScaleY(3);
    frame();
    EXPECT_EQ(renderer.stats().artRasters, 3u);

    // A small step is drawn from the raster it has; once it settles there, the
    // raster is made again and the picture is the same as a fresh render.
    shape->setScaleX(2.8);
    shape->setScaleY(2.8);
    // Two frames at 2.8 still use the raster made at 3. The third, drawn into its own canvas
    // below, is the one that counts as settled and makes the fourth raster.
    frame();
    frame();
    EXPECT_EQ(renderer.stats().artRasters, 3u);
    Canvas settled(200, 200);
    renderer.render(settled.cr(), *root, 1);
    EXPECT_EQ(renderer.stats().artRasters, 4u);
    // Without this the new renderer would reuse the settled raster and the comparison would prove
    // nothing.
    render_support::dropRenderCaches(*root);
    Canvas fresh(200, 200);
    Renderer().render(fresh.cr(), *root, 1);
    EXPECT_EQ(settled.differences(fresh), 0);
}

TEST(RenderCacheTest, ShapesShowingTheSameArtShareARaster) {
    auto flower = artFrom(render_support::fixture("flower.svg"));
    auto root = std::make_shared<Clip>();
    for (int i = 0; i < 20; ++i) root->addChild(shapeAt(flower, 30 + i * 20, 60));
    auto bigger = shapeAt(flower, 200, 150);
    bigger->setScaleX(1.5);
    bigger->setScaleY(1.5);
    root->addChild(bigger);
    Renderer renderer;
    Canvas canvas(480, 240);
    renderer.render(canvas.cr(), *root, 1);
    // One raster serves the twenty shapes at scale 1 and one the shape at 1.5, so sharing is by
    // art and scale and not by node.
    EXPECT_EQ(renderer.stats().artRasters, 2u);
}

TEST(RenderCacheTest, ArtMadeSideBySideIsTheArtMadeInTurn) {
    // A screen coming in: much new art, some of it shared at two scales, some
    // of it in a group drawn for the first time, one with text (kept on this
    // thread), and a frame's pixels beyond what is made side by side.
    auto flower = artFrom(render_support::fixture("flower.svg"));
    auto ring = artFrom(render_support::fixture("ring.svg"));
    auto worded = artFrom(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 80\"><rect width=\"200\" "
        "height=\"80\" fill=\"#ffd400\"/><text x=\"10\" y=\"50\" font-size=\"30\">Hi</text></svg>");
    ASSERT_TRUE(flower && ring && worded);
    EXPECT_TRUE(flower->drawsOnAnyThread());
    EXPECT_FALSE(worded->drawsOnAnyThread());
    // Called once for each renderer. Both trees are laid out alike and show the same flower, ring
    // and text art, while the boxes are parsed anew each time.
    const auto scene = [&] {
        auto root = std::make_shared<Clip>();
        for (int i = 0; i < 8; ++i) {
            // Parsing inside the loop gives every box an art object of its own, so no two of them
            // can share a raster.
            auto s = shapeAt(artFrom(boxSvg(0, 0, 150, 150, i % 2 ? "#2d63fa" : "#94dd2f")), 10 + i * 140,
                             10 + (i % 3) * 40);
            s->setRotation(i * 11);
            root->addChild(s);
        }
        for (int i = 0; i < 3; ++i) {
            auto s = shapeAt(i == 2 ? ring : flower, 200 + i * 300, 420);
            // Scales 2, 3 and 4: the flower appears at the first two and the ring at the last,
            // which calls for a separate raster each time.
            s->setScaleX(2 + i);
            s->setScaleY(2 + i);
            root->addChild(s);
        }
        root->addChild(shapeAt(flower, 900, 600));
        root->addChild(shapeAt(worded, 40, 600));
        root->addChild(shapeAt(artFrom(boxSvg(0, 0, 90, 60, "#3a2e39")), 640, 820));  // not drawn: not made
        auto glowing = std::make_shared<Clip>();
        glowing->setPosition(600, 600);
        glowing->addChild(shapeAt(ring, 0, 0));
        glowing->addChild(shapeAt(artFrom(boxSvg(0, 0, 120, 60, "#e4572e")), 40, 10));
        Glow glow;
        glow.color = 0x22aa22;
        glowing->setEffects({glow});
        root->addChild(glowing);
        return root;
    };
    // Rasters stay with the nodes that showed them: a scene for each renderer.
    auto one = scene(), other = scene();
    Renderer inTurn, sideBySide;
    // The other renderer keeps its default setting and serves as the reference.
    sideBySide.setRasterThreads(4);
    // The area ends at y 780, above the box placed at 820, so neither renderer should spend a
    // raster on it.
    const Rect drawn = Rect::make(0, 0, 1280, 780);
    Canvas a(1280, 900), b(1280, 900);
    inTurn.render(a.cr(), *one, 1, drawn);
    sideBySide.render(b.cr(), *other, 1, drawn);
    EXPECT_GT(inTurn.stats().artRasters, 10u);
    EXPECT_EQ(b.differences(a), 0);
    // A higher count would mean that two threads made the same raster; a lower one, that some art
    // was missed.
    EXPECT_EQ(sideBySide.stats().artRasters, inTurn.stats().artRasters) << "each raster made once";
    // The next frame uses them all.
    Canvas again(1280, 900);
    sideBySide.render(again.cr(), *other, 1, drawn);
    EXPECT_EQ(again.differences(a), 0);
    // The second frame adds nothing, so rasters made on other threads are kept for later frames
    // like the rest.
    EXPECT_EQ(sideBySide.stats().artRasters, inTurn.stats().artRasters);
}

TEST(RenderCacheTest, NewArtReplacesTheRaster) {
    auto shape = shapeAt(artFrom(boxSvg(0, 0, 20, 20, "#ff0000")), 0, 0);
    auto root = std::make_shared<Clip>();
    root->addChild(shape);
    Renderer renderer;
    Canvas a(20, 20), b(20, 20);
    renderer.render(a.cr(), *root, 1);
    // Same size and place with other art: a cache that compared the geometry alone would go on
    // showing red.
    shape->setArt(artFrom(boxSvg(0, 0, 20, 20, "#0000ff")));
    renderer.render(b.cr(), *root, 1);
    EXPECT_TRUE(isRed(a.at(10, 10)));
    EXPECT_EQ(b.at(10, 10).b, 255);
    EXPECT_EQ(b.at(10, 10).r, 0);
}

TEST(RenderCacheTest, AFadingGroupIsNotDrawnAgain) {
    auto red = artFrom(boxSvg(0, 0, 40, 40));
    auto clip = std::make_shared<Clip>();
    clip->addChild(shapeAt(red, 0, 0));
    clip->addChild(shapeAt(red, 20, 20));
    auto root = std::make_shared<Clip>();
    root->addChild(clip);
    Renderer renderer;
    Canvas canvas(100, 100);
    for (int i = 1; i <= 10; ++i) {
        // Alpha and position change in each of the ten frames, but they belong to the group as a
        // whole, so its composed picture stays good and is laid down differently.
        clip->setAlpha(1 - i * 0.05);
        clip->setX(i * 3);
        renderer.render(canvas.cr(), *root, 1);
    }
    EXPECT_EQ(renderer.stats().groupRenders, 1u);
    // Moving a child from 20 to 25 changes the picture inside the group, which therefore has to be
    // composed again.
    clip->childAt(1)->setX(25);  // its content changed
    renderer.render(canvas.cr(), *root, 1);
    EXPECT_EQ(renderer.stats().groupRenders, 2u);
}

// ---------------------------------------------------------------- dirty regions

TEST(RendererTest, ChangedBoundsCoverWhatMovedAndNothingElse) {
    auto red = artFrom(boxSvg(0, 0, 20, 20));
    auto mover = shapeAt(red, 20, 20);
    auto still = shapeAt(red, 300, 200);
    auto root = std::make_shared<Clip>();
    root->addChild(mover);
    root->addChild(still);
    Renderer renderer;
    // Nothing has been rendered yet, so both shapes count as changed.
    Rect all = renderer.changedBounds(*root, 1);
    EXPECT_TRUE(all.contains(Point{25, 25}));
    EXPECT_TRUE(all.contains(Point{310, 210}));

    Canvas canvas(400, 300);
    renderer.render(canvas.cr(), *root, 1);
    // Rendering records what is now on screen, and with no change since there is nothing to
    // redraw.
    EXPECT_TRUE(renderer.changedBounds(*root, 1).empty());

    mover->setPosition(120, 40);
    Rect moved = renderer.changedBounds(*root, 1);
    EXPECT_TRUE(moved.contains(Point{21, 21}));     // where it was
    EXPECT_TRUE(moved.contains(Point{139, 59}));    // where it is
    EXPECT_FALSE(moved.contains(Point{310, 210}));  // the still shape
    // The old place starts at x 20 and the new one ends at 140, so the union is 120 wide, leaving
    // less than 10 for margins.
    EXPECT_LT(moved.width, 130);

    renderer.render(canvas.cr(), *root, 1);
    root->removeChild(still.get());
    Rect removed = renderer.changedBounds(*root, 1);
    // The shape has left the tree, so its area must come from what the last render recorded.
    EXPECT_TRUE(removed.contains(Point{310, 210}));
    // The mover has been rendered at its new place, so its earlier move no longer counts.
    EXPECT_FALSE(removed.contains(Point{130, 50}));
}

TEST(RendererTest, RedrawingOnlyTheChangedRegionGivesTheFullPicture) {
    auto flower = artFrom(render_support::fixture("flower.svg"));
    auto root = std::make_shared<Clip>();
    std::vector<std::shared_ptr<Shape>> shapes;
    for (int i = 0; i < 8; ++i) {
        shapes.push_back(shapeAt(flower, 60 + i * 60, 80 + (i % 3) * 50));
        root->addChild(shapes.back());
    }
    Renderer renderer;
    Canvas screen(560, 260);
    screen.fill(1, 1, 1);
    renderer.render(screen.cr(), *root, 1);

    ColorSetting tint;
    tint.multiply.blue = 0;
    for (int step = 0; step < 5; ++step) {
        // Each step mixes several kinds of change: a move, hiding and showing (shown in steps 1
        // and 3), a fade from 1 down to 0.4, a growing red offset and, in step 3, a removal.
        shapes[2]->setPosition(shapes[2]->x() + 13, shapes[2]->y() + 4);
        shapes[5]->setVisible(step % 2 == 1);
        shapes[6]->setAlpha(1 - step * 0.15);
        tint.add.red = step * 30;
        shapes[7]->setColorSetting(tint);
        if (step == 3) root->removeChild(shapes[0].get());
        // Must come before the render, which marks the changes as shown. The background is then
        // repainted, or the old translucent pixels would stay under the new ones.
        Rect damage = renderer.changedBounds(*root, 1);
        ASSERT_FALSE(damage.empty());
        screen.fillRect(damage, 1, 1, 1);
        renderer.render(screen.cr(), *root, 1, damage);
    }
    Canvas full(560, 260);
    full.fill(1, 1, 1);
    Renderer().render(full.cr(), *root, 1);
    screen.save("dirty-screen");
    // Any change left out of the damage in one of the five steps stays on the screen canvas and
    // shows up here.
    EXPECT_EQ(screen.differences(full), 0);
}

TEST(RendererTest, ChangesFarApartGiveSeparateRectangles) {
    auto flower = artFrom(render_support::fixture("flower.svg"));
    auto left = shapeAt(flower, 80, 80), right = shapeAt(flower, 560, 300), still = shapeAt(flower, 320, 190);
    auto root = std::make_shared<Clip>();
    for (auto& s : {left, right, still}) root->addChild(s);
    Renderer renderer;
    Canvas screen(640, 400);
    screen.fill(1, 1, 1);
    renderer.render(screen.cr(), *root, 1);

    left->setPosition(90, 85);
    right->setAlpha(0.6);
    std::vector<Rect> rects = renderer.changedRects(*root, 1);
    // The two changed shapes are far apart, so joining them would also redraw the unchanged one
    // between them.
    ASSERT_EQ(rects.size(), 2u);
    auto covered = [&](Point p) {
        for (const Rect& r : rects)
            if (r.contains(p)) return true;
        return false;
    };
    // Points around the left shape's old and new places, then one in the faded shape. The middle
    // of the still shape must stay uncovered.
    EXPECT_TRUE(covered(Point{30, 30}));
    EXPECT_TRUE(covered(Point{140, 140}));
    EXPECT_TRUE(covered(Point{560, 250}));
    EXPECT_FALSE(covered(Point{320, 190}));
    // The last argument caps the number of rectangles, so with 1 everything is joined into one.
    EXPECT_EQ(renderer.changedRects(*root, 1, 1).size(), 1u);

    // Every rectangle gets its background back before the single render call that takes them all.
    for (const Rect& r : rects) screen.fillRect(r, 1, 1, 1);
    renderer.render(screen.cr(), *root, 1, rects);
    render_support::dropRenderCaches(*root);
    Canvas full(640, 400);
    full.fill(1, 1, 1);
    Renderer().render(full.cr(), *root, 1);
    EXPECT_EQ(screen.differences(full), 0);
}

// More changes than are weighed pair by pair (a ring of small squares, all
// moving) still give rectangles round them, not one round the whole ring.
TEST(RendererTest, ManyChangesFarApartStayApart) {
    constexpr int Side = 800, Count = 120;
    auto square = artFrom(boxSvg(0, 0, 8, 8));
    auto root = std::make_shared<Clip>();
    std::vector<std::shared_ptr<Shape>> squares;
    for (int i = 0; i < Count; ++i) {
        // Squares stand about 19 units apart on a circle of radius 360. The centre of 396 plus
        // half a square's 8 puts the ring in the middle of the 800 wide canvas.
        const double a = i * 2 * M_PI / Count;
        squares.push_back(shapeAt(square, 396 + 360 * std::cos(a), 396 + 360 * std::sin(a)));
        root->addChild(squares.back());
    }
    Renderer renderer;
    Canvas screen(Side, Side);
    screen.fill(1, 1, 1);
    renderer.render(screen.cr(), *root, 1);

    for (auto& s : squares) s->setPosition(s->x() + 3, s->y() + 2);
    const std::vector<Rect> rects = renderer.changedRects(*root, 1, 24);
    ASSERT_FALSE(rects.empty());
    EXPECT_LE(rects.size(), 24u);
    double area = 0;
    for (const Rect& r : rects) area += r.width * r.height;
    // One box round the ring would cover about 730 by 730, over 530000 pixels; the limit here is
    // 0.2 * 640000 = 128000.
    EXPECT_LT(area, 0.2 * Side * Side);
    // The positions read here are the new ones. The first point lies half a unit inside the old
    // top left corner, since each square moved by (3, 2); the second is half a unit inside the new
    // bottom right corner.
    for (auto& s : squares)
        for (const Point corner : {Point{s->x() - 2.5, s->y() - 1.5}, Point{s->x() + 7.5, s->y() + 7.5}})
            EXPECT_TRUE(
                std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.contains(corner); }));

    for (const Rect& r : rects) screen.fillRect(r, 1, 1, 1);
    renderer.render(screen.cr(), *root, 1, rects);
    render_support::dropRenderCaches(*root);
    Canvas full(Side, Side);
    full.fill(1, 1, 1);
    Renderer().render(full.cr(), *root, 1);
    EXPECT_EQ(screen.differences(full), 0);
}

TEST(RendererTest, AClipRectangleLimitsWhatIsTouched) {
    auto root = std::make_shared<Clip>();
    root->addChild(shapeAt(artFrom(boxSvg(0, 0, 200, 100)), 0, 0));
    Canvas canvas(200, 100);
    // The blue ground shows where the render left the canvas alone.
    canvas.fill(0, 0, 1);
    Renderer().render(canvas.cr(), *root, 2, Rect::make(10, 10, 20, 10));  // 20..60, 20..40 on the canvas
    EXPECT_TRUE(isRed(canvas.at(20, 20)));
    EXPECT_TRUE(isRed(canvas.at(59, 39)));
    // The limit is exact to the pixel: 59 and 39 are the last ones drawn, while 60, 19 and row 40
    // keep the blue.
    EXPECT_EQ(canvas.at(60, 30).b, 255);
    EXPECT_EQ(canvas.at(19, 30).b, 255);
    EXPECT_EQ(canvas.at(30, 40).b, 255);
}

// ---------------------------------------------------------------- PNG output

TEST(RendererTest, WritesAReadablePng) {
    auto stage = testing_support::makeStage();
    // The square covers 200..300 by 100..200 on the stage. In the 640 by 360 picture that halves
    // to 100..150 by 50..100, around the pixel checked below.
    stage->root()->addChild(shapeAt(artFrom(boxSvg(0, 0, 100, 100)), 200, 100));
    std::string file = (std::filesystem::temp_directory_path() / "artroom-render-test.png").string();
    std::string error;
    ASSERT_TRUE(renderToPng(*stage, 640, 360, file, error)) << error;
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 640);
    EXPECT_EQ(cairo_image_surface_get_height(png), 360);
    // Returns the stored word as alpha, red, green, blue. The checked pixels are opaque, so
    // premultiplying does not alter them.
    auto pixel = [&](int x, int y) {
        cairo_surface_flush(png);
        return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(png) +
                                                      y * cairo_image_surface_get_stride(png))[x];
    };
    EXPECT_EQ(pixel(125, 75), 0xFFFF0000u);  // the square, at half size
    EXPECT_EQ(pixel(10, 10), 0xFFFFFFFFu);   // the white stage
    cairo_surface_destroy(png);
    // Removed now so that the last check can tell that the refused call wrote no file.
    std::filesystem::remove(file);

    EXPECT_FALSE(renderToPng(*stage, 640, 360, "/nonexistent-folder/x.png", error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos) << error;
    // Emptied so that the message of the previous failure cannot pass for one from the next call.
    error.clear();
    EXPECT_FALSE(renderToPng(*stage->root(), 0, 360, file, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(RendererTest, BadInputDrawsNothingAndDoesNotCrash) {
    auto root = std::make_shared<Clip>();
    auto shape = shapeAt(artFrom(boxSvg(0, 0, 20, 20)), 10, 10);
    // A zero scale flattens the shape to a line and gives a transform that cannot be inverted.
    shape->setScaleX(0);  // nothing to see
    root->addChild(shape);
    // It runs from -100000 to 1900000 both ways, so the small canvas lies wholly inside it.
    auto huge = shapeAt(artFrom(boxSvg(0, 0, 20, 20)), -1e5, -1e5);
    huge->setScaleX(1e5);  // a raster that would be enormous is made coarser
    huge->setScaleY(1e5);
    root->addChild(huge);
    Canvas canvas(50, 50);
    Renderer renderer;
    renderer.render(canvas.cr(), *root, 1);
    EXPECT_TRUE(isRed(canvas.at(25, 25)));  // inside the huge square
    // Scale 0, a NaN scale and a null context have no expectation of their own; the calls just
    // have to return.
    renderer.render(canvas.cr(), *root, 0);
    renderer.render(canvas.cr(), *root, std::nan(""));
    renderer.render(nullptr, *root, 1);
    EXPECT_TRUE(renderer.changedBounds(*root, -1).empty());
}

// A press shows at once: the clip that listens for clicks is drawn smaller and
// darker from the next frame, its hit tests stay as they were, and the release
// (or sliding off it) gives the exact picture back.
TEST(RendererTest, APressedButtonLooksPressedUntilTheReleaseOrTheSlideOff) {
    auto st = testing_support::makeStage();
    auto button = std::make_shared<Clip>();
    button->setName("btn");
    button->addChild(testing_support::square("face", 0, 0, 80));
    button->setPosition(200, 200);
    int clicks = 0;
    // The listener is what makes this clip a button for the pressed look; the counter also shows
    // that each release still clicks.
    button->addListener(events::Click, [&](Event&) { ++clicks; });
    st->root()->addChild(button);
    auto plain = std::make_shared<Clip>();  // listens for nothing: no look
    plain->addChild(testing_support::square("other", 0, 0, 80));
    plain->setPosition(400, 200);
    st->root()->addChild(plain);

    Renderer renderer;
    auto picture = [&](Canvas& c) {
        // Three frames: a look that came or went is drawn exact once it holds still.
        for (int i = 0; i < 3; ++i) {
            // The white ground is laid again for every frame, or the smaller pressed button would
            // leave the edge of the larger one standing.
            c.fillRect(Rect::make(0, 0, 640, 360), 1, 1, 1);
            renderer.render(c.cr(), *st->root(), 1);
        }
    };
    Canvas before(640, 360), pressed(640, 360), after(640, 360), slid(640, 360), other(640, 360);
    picture(before);
    // Kept to check that the same node is hit while the button is drawn smaller.
    const Node* target = st->pointerTarget({200, 200});
    const auto version = st->sceneVersion();

    st->pointerDown({200, 200});
    EXPECT_EQ(st->pressedLook(), button.get());
    EXPECT_GT(st->sceneVersion(), version) << "the host is told to draw";
    EXPECT_EQ(st->pointerTarget({200, 200}), target);
    // The shrinking is applied in drawing alone; the node's own scale, which scripts and layout
    // read, stays 1.
    EXPECT_EQ(button->scaleX(), 1);
    picture(pressed);
    EXPECT_GT(pressed.differences(before), 100);
    // White has red 255, so red below 200 picks out button pixels. The x limit leaves out the
    // other clip, placed at 400.
    auto buttonPixels = [](const Canvas& c) {
        return c.count([](int x, int, Rgba px) { return x < 300 && px.r < 200; });
    };
    EXPECT_LT(buttonPixels(pressed), buttonPixels(before)) << "smaller";
    EXPECT_LT(pressed.at(200, 200).b, before.at(200, 200).b) << "darker";
    st->pointerUp({200, 200});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(st->pressedLook(), nullptr);
    picture(after);
    // The release has to give back the very same pixels, with no trace of the stretched raster.
    EXPECT_EQ(after.differences(before), 0);

    // Sliding off takes the look away, sliding back brings it again.
    st->pointerDown({200, 200});
    // This point is on neither clip, and the pointer is still down.
    st->pointerMove({600, 300});
    EXPECT_EQ(st->pressedLook(), nullptr);
    picture(slid);
    EXPECT_EQ(slid.differences(before), 0);
    st->pointerMove({205, 200});
    EXPECT_EQ(st->pressedLook(), button.get());
    // Released back on the button, so this counts as the second click.
    st->pointerUp({205, 200});

    // Pressing the clip without a listener must change neither the look nor a pixel.
    st->pointerDown({400, 200});
    EXPECT_EQ(st->pressedLook(), nullptr);
    picture(other);
    EXPECT_EQ(other.differences(before), 0);
    st->pointerUp({400, 200});

    // A clip that must stay where it is drawn (a region under its outline) opts out and is still clicked.
    button->setShowsPressedLook(false);
    st->pointerDown({200, 200});
    EXPECT_EQ(st->pressedLook(), nullptr);
    picture(other);
    EXPECT_EQ(other.differences(before), 0);
    st->pointerUp({200, 200});
    // One plain click, one after sliding off and back, and one with the look switched off. The
    // press on the other clip adds none.
    EXPECT_EQ(clicks, 3);
}
