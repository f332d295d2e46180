// Drawing on paper with the kept bottom of the picture, and the turned
// composite: both must give the pixels of a picture drawn whole, whatever
// pieces a frame is drawn in.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "RenderSupport.h"
#include "TestSupport.h"
#include "stage/render/Raster.h"
#include "stage/render/Renderer.h"
#include "stage/render/ShapeArt.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Shape.h"
#include "stage/scene/TextField.h"

using namespace stage;
using render_support::artFrom;
using render_support::Canvas;

namespace {

// The suite's font caches are released at its end by the rendering tests' environment.
constexpr int Width = 480, Height = 300;

// A screen like the volume's: a backdrop, pieces that hold still (one glowing,
// one a line of text), and three on top that move, turn and grow.
struct Scene {
    std::shared_ptr<Clip> root = std::make_shared<Clip>();
    std::vector<std::shared_ptr<Node>> still;
    std::shared_ptr<Shape> mover, turner, grower;

    Scene() {
        auto flower = artFrom(render_support::fixture("flower.svg"));
        auto ring = artFrom(render_support::fixture("ring.svg"));
        auto paper = artFrom(render_support::boxSvg(0, 0, Width, Height, "#cdebff"));
        root->addChild(std::make_shared<Shape>(paper));
        for (int i = 0; i < 6; ++i) {
            auto s = std::make_shared<Shape>(i % 2 ? ring : flower);
            s->setPosition(50 + i * 75, 70 + (i % 3) * 70);
            if (i == 1) s->setRotation(20);
            if (i == 4) s->setEffects({Glow{}});
            root->addChild(s);
            still.push_back(s);
        }
        TextDef def;
        def.text = "Look, a flower!";
        def.box = Rect::make(0, 0, 260, 40);
        auto text = std::make_shared<TextField>(def);
        text->setPosition(120, 240);
        root->addChild(text);
        still.push_back(text);
        mover = std::make_shared<Shape>(flower);
        turner = std::make_shared<Shape>(ring);
        grower = std::make_shared<Shape>(flower);
        mover->setPosition(40, 150);
        turner->setPosition(240, 130);
        grower->setPosition(380, 200);
        for (auto& s : {mover, turner, grower}) root->addChild(s);
    }

    // Frame `f` of a script that moves things on top and, now and then, below.
    void step(int f) {
        mover->setPosition(40 + f * 6.5, 150 + std::sin(f * 0.3) * 20);
        if (f < 24) turner->setRotation(f * 7.5);  // then it holds still
        grower->setScaleX(1 + 0.3 * std::sin(f * 0.2));
        grower->setScaleY(grower->scaleX());
        if (f == 12) still[2]->setAlpha(0.5);  // something below changes
        if (f == 16) root->removeChild(still[3].get());
        if (f == 20)
            root->insertChild(std::make_shared<Shape>(artFrom(render_support::boxSvg(0, 0, 40, 40))), 1);
        if (f == 28) mover->setVisible(false);
        if (f == 30) still[0]->setPosition(still[0]->x() + 3, still[0]->y());
    }
};

}  // namespace

// A window's frames: each drawn only where it changed, on paper, over the kept
// bottom of the picture; a twin scene drawn whole on every frame is the truth.
TEST(BackdropTest, FramesDrawnInPiecesOnPaperAreThePictureDrawnWhole) {
    // Drawn into the rectangles changedRects() gives, or only where things
    // changed; each piece at once, or in bands of a few rows.
    struct Way {
        bool onlyChanges;
        std::size_t band;
    };
    for (const auto [onlyChanges, band] :
         {Way{false, Renderer::DefaultBandPixels}, Way{true, Renderer::DefaultBandPixels}, Way{false, 700},
          Way{true, 700}}) {
        SCOPED_TRACE(onlyChanges ? "renderChanges" : "render into the changed rectangles");
        SCOPED_TRACE("bands of at most " + std::to_string(band) + " pixels");
        Scene shown, twin;
        // On a stage, renderChanges() draws the frame that changedRects() built.
        auto stage = testing_support::makeStage();
        Node* drawn = shown.root.get();
        if (onlyChanges) {
            stage->root()->addChild(shown.root);
            drawn = stage->root().get();
        }
        Renderer renderer, whole;
        renderer.setPaper(render::IRect{0, 0, Width, Height}, 0xFFFFFF);
        renderer.setBandPixels(band);
        Canvas screen(Width, Height);
        renderer.render(screen.cr(), *drawn, 1);
        {
            Canvas first(Width, Height);
            whole.render(first.cr(), *twin.root, 1);  // the same history of rasters
        }
        std::uint64_t steadyComposites = 0;
        for (int f = 1; f <= 40; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            shown.step(f);
            twin.step(f);
            const std::uint64_t before = renderer.stats().composites;
            const std::vector<Rect> rects = renderer.changedRects(*drawn, 1);
            if (onlyChanges)
                renderer.renderChanges(screen.cr(), *drawn, 1);
            else
                renderer.render(screen.cr(), *drawn, 1, rects);
            if (f >= 5 && f < 12) steadyComposites += renderer.stats().composites - before;
            Canvas truth(Width, Height);
            truth.fill(1, 1, 1);
            whole.render(truth.cr(), *twin.root, 1);
            if (screen.differences(truth) != 0) {
                screen.save("backdrop-shown");
                truth.save("backdrop-truth");
            }
            ASSERT_EQ(screen.differences(truth), 0);
        }
        EXPECT_GT(renderer.stats().backdropCopies, 30u);
        // While only the three on top change, the eight below are not composited
        // again, but for tiles of the kept picture first needed then (drawn
        // every frame, they would add 7 x 8). (Drawn in bands, those on top
        // are composited once in each band they reach.)
        if (band == Renderer::DefaultBandPixels) {
            EXPECT_LE(steadyComposites, 7u * 3u + 8u);
        }

        // Nothing changes: nothing is drawn, and nothing is left to settle.
        for (int i = 0; i < 4; ++i) {
            const std::vector<Rect> rects = renderer.changedRects(*drawn, 1);
            renderer.renderChanges(screen.cr(), *drawn, 1);
        }
        EXPECT_FALSE(renderer.settling());
        EXPECT_TRUE(renderer.changedRects(*drawn, 1).empty());
    }
}

// What moved is drawn again on the frames after it stopped, until it shows
// from a raster made for its exact angle, and then no more.
TEST(BackdropTest, AShapeThatStopsTurningIsDrawnAgainUntilItIsExact) {
    Scene scene;
    Renderer renderer;
    renderer.setPaper(render::IRect{0, 0, Width, Height}, 0xFFFFFF);
    Canvas screen(Width, Height);
    renderer.render(screen.cr(), *scene.root, 1);
    for (int f = 1; f <= 6; ++f) {
        scene.turner->setRotation(f * 9);
        renderer.render(screen.cr(), *scene.root, 1, renderer.changedRects(*scene.root, 1));
    }
    EXPECT_TRUE(renderer.settling());
    int redraws = 0;
    while (renderer.settling() && redraws < 10) {
        std::vector<Rect> rects = renderer.changedRects(*scene.root, 1);
        ASSERT_FALSE(rects.empty());
        renderer.render(screen.cr(), *scene.root, 1, rects);
        ++redraws;
    }
    EXPECT_EQ(redraws, 2) << "the frame it is seen still, and the one that makes it exact";
    EXPECT_TRUE(renderer.changedRects(*scene.root, 1).empty());

    render_support::dropRenderCaches(*scene.root);
    Canvas fresh(Width, Height);
    fresh.fill(1, 1, 1);
    Renderer().render(fresh.cr(), *scene.root, 1);
    EXPECT_EQ(screen.differences(fresh), 0);
}

TEST(BackdropTest, PaperOutsideTheTargetOrEmptyDrawsSafely) {
    Scene scene;
    for (const render::IRect& area : {render::IRect{}, render::IRect{-100000, -5, 900000, 40},
                                      render::IRect{Width - 10, Height - 10, Width + 500, Height + 500}}) {
        Renderer renderer;
        renderer.setPaper(area, 0x102030);
        Canvas screen(Width, Height);
        renderer.render(screen.cr(), *scene.root, 1);
        scene.step(1);
        renderer.render(screen.cr(), *scene.root, 1, renderer.changedRects(*scene.root, 1));
        // Nothing lands outside the paper.
        EXPECT_EQ(screen.at(0, Height - 1).a, area.x0 <= 0 && area.y1 >= Height ? 255 : 0);
    }
}

// ---------------------------------------------------------------- turned composites

namespace {

// Art rasterised at 1.5 times with a clear margin all round, as the renderer
// keeps it (the flower), or filling its raster to the edges.
struct TurnedRaster {
    cairo_surface_t* image = nullptr;
    explicit TurnedRaster(bool toTheEdges = false) {
        auto art = toTheEdges ? artFrom(render_support::boxSvg(0, 0, 80, 60, "#3a2e39"))
                              : artFrom(render_support::fixture("flower.svg"));
        const Rect b = art->bounds();
        const int margin = toTheEdges ? 0 : 2;
        image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(b.width * 1.5) + 2 * margin,
                                           static_cast<int>(b.height * 1.5) + 2 * margin);
        cairo_t* cr = cairo_create(image);
        cairo_translate(cr, margin, margin);
        cairo_scale(cr, 1.5, 1.5);
        cairo_translate(cr, -b.x, -b.y);
        art->render(cr);
        cairo_destroy(cr);
    }
    ~TurnedRaster() { cairo_surface_destroy(image); }
};

Matrix turnedAt(double degrees, double scale, double x, double y) {
    const double a = degrees * M_PI / 180;
    return Matrix{scale * std::cos(a), scale * std::sin(a), -scale * std::sin(a), scale * std::cos(a), x, y};
}

// Whether two images of one size hold the same bytes; both are destroyed.
bool sameBytesThenFree(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const bool same = cairo_image_surface_get_stride(a) == cairo_image_surface_get_stride(b) &&
                      cairo_image_surface_get_height(a) == cairo_image_surface_get_height(b) &&
                      std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                                  static_cast<std::size_t>(cairo_image_surface_get_stride(a)) *
                                      static_cast<std::size_t>(cairo_image_surface_get_height(a))) == 0;
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
    return same;
}

// Composites through cairo with the given clip rectangles (none: unclipped).
void drawClipped(Canvas& canvas, const std::function<void(cairo_t*)>& draw,
                 const std::vector<render::IRect>& clips) {
    cairo_save(canvas.cr());
    for (const auto& c : clips) cairo_rectangle(canvas.cr(), c.x0, c.y0, c.width(), c.height());
    if (!clips.empty()) cairo_clip(canvas.cr());
    draw(canvas.cr());
    cairo_restore(canvas.cr());
}

}  // namespace

TEST(TurnedCompositeTest, IsTheSamePictureDrawnInPiecesWithOrWithoutItsBlockMap) {
    TurnedRaster flower, box(true);
    auto flowerBlocks = render::BlockMap::of(flower.image), boxBlocks = render::BlockMap::of(box.image);
    ASSERT_TRUE(flowerBlocks && boxBlocks);
    EXPECT_TRUE(flowerBlocks->clearBorder);
    EXPECT_FALSE(boxBlocks->clearBorder);
    struct Case {
        double degrees, scale, alpha;
        bool toTheEdges;
    } cases[] = {{0, 1.3, 1, false},   {10, 1, 1, false}, {45, 1.3, 1, false}, {200, 0.8, 0.6, false},
                 {-33, 1.1, 1, false}, {90, 1, 1, false}, {30, 1, 1, true},    {-75, 1.2, 0.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " degrees" + (c.toTheEdges ? ", art to the edges" : ""));
        const TurnedRaster& raster = c.toTheEdges ? box : flower;
        const render::BlockMap* blocks = c.toTheEdges ? boxBlocks.get() : flowerBlocks.get();
        const Matrix m = turnedAt(c.degrees, c.scale, 150, 140);
        Canvas whole(300, 280);
        whole.fill(0.2, 0.9, 0.4);
        drawClipped(whole, [&](cairo_t* cr) { render::composite(cr, raster.image, m, c.alpha); }, {});
        // Pieces of odd sizes in odd places, on the same backdrop.
        std::vector<render::IRect> pieces;
        for (int y = 0; y < 280; y += 37)
            for (int x = 0; x < 300; x += 29) pieces.push_back(render::IRect{x, y, x + 29, y + 37});
        for (const bool withMap : {false, true}) {
            Canvas inPieces(300, 280);
            inPieces.fill(0.2, 0.9, 0.4);
            for (const auto& piece : pieces)
                drawClipped(inPieces,
                            [&](cairo_t* cr) {
                                render::composite(cr, raster.image, m, c.alpha, withMap ? blocks : nullptr);
                            },
                            {piece});
            EXPECT_EQ(inPieces.differences(whole), 0) << (withMap ? "with" : "without") << " the block map";
        }
        // Four pixels at a time, as where the processor cannot take eight.
        Canvas narrow(300, 280);
        narrow.fill(0.2, 0.9, 0.4);
        render::allowEightAtATime(false);
        drawClipped(narrow, [&](cairo_t* cr) { render::composite(cr, raster.image, m, c.alpha, blocks); },
                    {});
        render::allowEightAtATime(true);
        EXPECT_EQ(narrow.differences(whole), 0) << "four at a time";
        // Near what cairo's own bilinear filter draws.
        Canvas reference(300, 280);
        reference.fill(0.2, 0.9, 0.4);
        cairo_t* cr = reference.cr();
        cairo_save(cr);
        const Matrix inv = m.inverted();
        cairo_matrix_t pm;
        cairo_matrix_init(&pm, inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(raster.image);
        cairo_pattern_set_matrix(pattern, &pm);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, c.alpha);
        cairo_pattern_destroy(pattern);
        cairo_restore(cr);
        int far = 0;
        for (int y = 0; y < 280; ++y)
            for (int x = 0; x < 300; ++x) {
                const auto p = whole.at(x, y), q = reference.at(x, y);
                if (std::abs(p.r - q.r) > 8 || std::abs(p.g - q.g) > 8 || std::abs(p.b - q.b) > 8 ||
                    std::abs(p.a - q.a) > 8)
                    ++far;
            }
        EXPECT_LT(far, 60) << "pixels far from cairo's bilinear picture";
    }
}

// Into a group's image, which has a device offset, it lands where cairo would put it.
TEST(TurnedCompositeTest, HonoursTheTargetsDeviceOffsetAndClip) {
    TurnedRaster raster;
    const Matrix m = turnedAt(30, 1, 120, 20);
    Canvas plain(320, 320);
    drawClipped(plain, [&](cairo_t* cr) { render::composite(cr, raster.image, m, 1); },
                {render::IRect{0, 0, 320, 180}});

    cairo_surface_t* offset = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 240);
    cairo_surface_set_device_offset(offset, -80, -40);  // user (80, 40) is pixel (0, 0)
    cairo_t* cr = cairo_create(offset);
    cairo_rectangle(cr, 0, 0, 320, 180);
    cairo_clip(cr);
    render::composite(cr, raster.image, m, 1);
    cairo_destroy(cr);
    cairo_surface_flush(offset);
    cairo_surface_flush(plain.surface());
    int differing = 0;
    const auto* data = cairo_image_surface_get_data(offset);
    const int stride = cairo_image_surface_get_stride(offset);
    const auto* plainData = cairo_image_surface_get_data(plain.surface());
    const int plainStride = cairo_image_surface_get_stride(plain.surface());
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x) {
            const std::uint32_t got = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
            const std::uint32_t want =
                reinterpret_cast<const std::uint32_t*>(plainData + (y + 40) * plainStride)[x + 80];
            if (got != want) ++differing;
        }
    cairo_surface_destroy(offset);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(plain.count([](int, int, render_support::Rgba c) { return c.a > 0; }), 2000);
    EXPECT_EQ(plain.count([](int, int y, render_support::Rgba c) { return y >= 180 && c.a > 0; }), 0);
}

TEST(TurnedCompositeTest, DegenerateTransformsAndImagesDrawNothingAndDoNotCrash) {
    TurnedRaster raster;
    Canvas canvas(100, 100);
    const Matrix bad[] = {Matrix{0, 0, 0, 0, 10, 10},      Matrix{1e300, 1e300, -1e300, 1e300, 0, 0},
                          Matrix{NAN, 0.5, -0.5, 1, 0, 0}, turnedAt(30, 1e-9, 50, 50),
                          turnedAt(30, 1, 1e9, -1e9),      Matrix{1, 0, 0, 1, 1e12, 5},
                          Matrix{1, 0, 0, 1, NAN, 5},      Matrix{1, 0, 0, 1, 20, -INFINITY}};
    for (const Matrix& m : bad) render::composite(canvas.cr(), raster.image, m, 1);
    EXPECT_LE(canvas.count([](int, int, render_support::Rgba c) { return c.a > 0; }), 1);
    cairo_surface_t* empty = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    render::composite(canvas.cr(), empty, turnedAt(30, 1, 50, 50), 1);
    EXPECT_EQ(render::BlockMap::of(empty), nullptr);
    cairo_surface_destroy(empty);
}

// The kept picture's pixels go in as cairo would copy them, into a target with
// or without a device offset; what is not an image is left to cairo.
TEST(CopyPixelsTest, CopiesWhatCairoWouldIntoTheRectangleOnly) {
    TurnedRaster source;
    const int w = cairo_image_surface_get_width(source.image),
              h = cairo_image_surface_get_height(source.image);
    const render::IRect rects[] = {
        {30, 25, 30 + w / 2, 25 + h / 3}, {30, 25, 30 + w, 25 + h}, {50, 60, 51, 61}};
    for (const double offset : {0.0, -20.0}) {
        for (const render::IRect& r : rects) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", rectangle at " + std::to_string(r.x0));
            auto target = [&](cairo_surface_t*& surface) {
                surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
                cairo_surface_set_device_offset(surface, offset, offset);
                cairo_t* cr = cairo_create(surface);
                cairo_set_source_rgb(cr, 0.2, 0.9, 0.4);
                cairo_paint(cr);
                return cr;
            };
            cairo_surface_t *mine = nullptr, *theirs = nullptr;
            cairo_t* cr = target(mine);
            EXPECT_TRUE(render::copyPixels(cr, source.image, 30, 25, r));
            cairo_destroy(cr);
            cr = target(theirs);
            cairo_rectangle(cr, r.x0, r.y0, r.width(), r.height());
            cairo_clip(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, source.image, 30, 25);
            cairo_paint(cr);
            cairo_destroy(cr);
            EXPECT_TRUE(sameBytesThenFree(mine, theirs));
        }
    }
    // A recording surface is no image to copy into.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(recording);
    EXPECT_FALSE(render::copyPixels(cr, source.image, 0, 0, render::IRect{0, 0, 10, 10}));
    cairo_destroy(cr);
    cairo_surface_destroy(recording);
}

// A composite that only moves draws, eight pixels at a time, the very pixels
// cairo draws: onto translucent and opaque pixels, at part alpha, clipped, cut
// by the target's edges and through a device offset.
TEST(ShiftedCompositeTest, DrawsThePixelsCairoDraws) {
    const bool eight = render::allowEightAtATime(true);
    // Every level of alpha, with colour channels no greater than it.
    cairo_surface_t* noise = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 77, 53);
    auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(noise));
    const int stride = cairo_image_surface_get_stride(noise) / 4;
    std::uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int y = 0; y < 53; ++y)
        for (int x = 0; x < 77; ++x) {
            const std::uint32_t a = (x + y) % 5 == 0 ? 0 : (x % 7 == 0 ? 255 : next() % 256);
            const auto c = [&] { return a == 0 ? 0 : next() % (a + 1); };
            px[y * stride + x] = a << 24 | c() << 16 | c() << 8 | c();
        }
    cairo_surface_mark_dirty(noise);
    TurnedRaster flower;
    struct Case {
        cairo_surface_t* image;
        int x, y;
        double alpha;
        std::vector<render::IRect> clips;
    } cases[] = {{noise, 10, 12, 1, {}},
                 {noise, -30, 150, 0.6, {}},
                 {flower.image, 20, 5, 1, {{0, 0, 90, 200}, {120, 40, 200, 61}}},
                 {flower.image, 150, -20, 0.25, {{140, 0, 199, 30}}},
                 {noise, 3, 3, 1, {{40, 20, 41, 21}}}};
    for (const double offset : {0.0, -20.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("at " + std::to_string(c.x) + ", " + std::to_string(c.y) + " alpha " +
                         std::to_string(c.alpha) + " offset " + std::to_string(offset));
            auto target = [&](cairo_surface_t*& surface) {
                surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
                cairo_surface_set_device_offset(surface, offset, offset);
                cairo_t* cr = cairo_create(surface);
                cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 200, 0);
                cairo_pattern_add_color_stop_rgba(shade, 0, 0.9, 0.2, 0.1, 1);
                cairo_pattern_add_color_stop_rgba(shade, 1, 0.1, 0.3, 0.8, 0.3);
                cairo_set_source(cr, shade);
                cairo_paint(cr);
                cairo_pattern_destroy(shade);
                for (const auto& r : c.clips) cairo_rectangle(cr, r.x0, r.y0, r.width(), r.height());
                if (!c.clips.empty()) cairo_clip(cr);
                return cr;
            };
            cairo_surface_t *mine = nullptr, *theirs = nullptr;
            cairo_t* cr = target(mine);
            EXPECT_EQ(render::compositeShifted(cr, c.image, c.x, c.y, c.alpha), eight);
            if (!eight) render::composite(cr, c.image, render::translation(c.x, c.y), c.alpha);
            cairo_destroy(cr);
            cr = target(theirs);
            cairo_set_source_surface(cr, c.image, c.x, c.y);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
            cairo_rectangle(cr, c.x, c.y, cairo_image_surface_get_width(c.image),
                            cairo_image_surface_get_height(c.image));
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, c.alpha);
            cairo_destroy(cr);
            EXPECT_TRUE(sameBytesThenFree(mine, theirs));
        }
    }
    // Not an image, or where eight at a time is not allowed: left to cairo.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(recording);
    EXPECT_FALSE(render::compositeShifted(cr, noise, 0, 0, 1));
    cairo_destroy(cr);
    cairo_surface_destroy(recording);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    cr = cairo_create(image);
    render::allowEightAtATime(false);
    EXPECT_FALSE(render::compositeShifted(cr, noise, 0, 0, 1));
    render::allowEightAtATime(true);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    cairo_surface_destroy(noise);
}

// Drawn into rectangles that cut the things that move in two, a frame is the
// frame drawn whole: what a node shows is decided once a frame, not once for
// each piece that draws it (or a node that stops would settle a frame early
// in one half).
TEST(BackdropTest, NodesCutByThePiecesOfAFrameAreDecidedOnceAFrame) {
    Scene shown, twin;
    Renderer renderer, whole;
    renderer.setPaper(render::IRect{0, 0, Width, Height}, 0xFFFFFF);
    Canvas screen(Width, Height);
    renderer.render(screen.cr(), *shown.root, 1);
    {
        Canvas first(Width, Height);
        whole.render(first.cr(), *twin.root, 1);
    }
    for (int f = 1; f <= 34; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        for (Scene* s : {&shown, &twin}) {
            // The turner turns, then holds still and settles; the grower
            // grows and stops with it.
            if (f < 20) s->turner->setRotation(f * 9);
            if (f < 20) s->grower->setScaleX(1 + f * 0.02), s->grower->setScaleY(1 + f * 0.02);
        }
        // Every changed rectangle, cut into a left and a right half.
        std::vector<Rect> halves;
        for (const Rect& r : renderer.changedRects(*shown.root, 1)) {
            halves.push_back(Rect::make(r.x, r.y, r.width / 2, r.height));
            halves.push_back(Rect::make(r.x + r.width / 2, r.y, r.width - r.width / 2, r.height));
        }
        renderer.render(screen.cr(), *shown.root, 1, halves);
        Canvas truth(Width, Height);
        truth.fill(1, 1, 1);
        whole.render(truth.cr(), *twin.root, 1);
        ASSERT_EQ(screen.differences(truth), 0);
    }
    EXPECT_FALSE(renderer.settling());
}
