// Costs of drawing frames at the output size of a 1920 x 1080 display (scale
// 1.5): a screen of cached SVG shapes, the same while some move and turn, and
// one more ink segment on a drawing that already holds many.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "stage/render/Raster.h"
#include "stage/render/Renderer.h"
#include "stage/render/ShapeArt.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Shape.h"

using namespace stage;

namespace {

constexpr int OutputWidth = 1920;
constexpr int OutputHeight = 1080;
// Shapes are placed in stage units, 1280 by 720; times 1.5 that is 1920 by 1080, so these three
// constants have to change together.
constexpr double OutputScale = 1.5;

// Pieces of art like the volume's: stroked petals, some with a gradient.
std::string artSvg(int i) {
    std::string petals;
    // Four to seven petals: i = 3 gives 7, spaced 360 / 7 in whole degrees, so the second sits at
    // 51 and the third at 102.
    int n = 4 + i % 4;
    for (int k = 0; k < n; ++k)
        petals += "<ellipse cx='0' cy='-24' rx='13' ry='20' transform='rotate(" +
                  std::to_string(k * 360 / n) + ")'/>";
    // Fill repeats every 3, petal count every 4 and circle radius every 6, so the text repeats
    // every 12: art 12 is drawn like art 0.
    std::string fill = i % 3 == 0 ? "url(#g)" : (i % 3 == 1 ? "#FF7EB6" : "#7EC8FF");
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-50 -50 100 100'>"
           "<defs><radialGradient id='g'><stop offset='0' stop-color='#fff2a8'/>"
           "<stop offset='1' stop-color='#ff8a3d'/></radialGradient></defs>"
           "<g fill='" +
           fill + "' stroke='#3A2E39' stroke-width='4'>" + petals +
           "</g>"
           "<circle r='" +
           std::to_string(10 + i % 6) + "' fill='#FFD400' stroke='#3A2E39' stroke-width='4'/></svg>";
}

// Owns both cairo handles, so benchmarks keep one instance and work on it in place. Members are
// initialised in the order they are declared, and cr is created from surface, so surface must stay
// above it.
struct Screen {
    std::shared_ptr<Clip> root = std::make_shared<Clip>();
    std::vector<std::shared_ptr<Shape>> shapes;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, OutputWidth, OutputHeight);
    cairo_t* cr = cairo_create(surface);
    Renderer renderer;

    Screen() = default;
    // The context holds its own reference on the surface, so the pixels are freed once both calls
    // have run.
    ~Screen() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    // Shares 15 arts among the shapes: with 150 shapes each art is used ten times, and as the
    // scales cycle by four, that makes 60 different pairs of art and scale. The fixed seed gives
    // the same layout on each run, which keeps timings comparable.
    void addShapes(int count) {
        std::vector<std::shared_ptr<const ShapeArt>> arts;
        for (int i = 0; i < 15; ++i) arts.push_back(ShapeArt::fromSvg(artSvg(i), nullptr));
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> x(40, 1240), y(40, 680);
        const double scales[] = {0.6, 0.8, 1.0, 1.3};
        for (int i = 0; i < count; ++i) {
            auto s = std::make_shared<Shape>(arts[static_cast<std::size_t>(i) % arts.size()]);
            s->setPosition(x(rng), y(rng));
            double k = scales[i % 4];
            s->setScaleX(k);
            s->setScaleY(k);
            root->addChild(s);
            shapes.push_back(s);
        }
    }
    // What a host does each frame: clear, then draw the tree.
    void frame() {
        // The surface is kept between frames, so without this white the previous frame would show
        // through wherever shapes have moved.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        renderer.render(cr, *root, OutputScale);
        cairo_surface_flush(surface);
    }
};

void BM_Frame150CachedShapes(benchmark::State& state) {
    Screen screen;
    screen.addShapes(150);
    // Drawn before the loop so that the work of a first frame stays out of the timing.
    screen.frame();
    screen.frame();
    for (auto _ : state) screen.frame();
    // A total since the renderer was made, warm-up frames included. If it grows with the number of
    // iterations, shapes are being rasterised again instead of coming from the cache.
    state.counters["rasters"] = static_cast<double>(screen.renderer.stats().artRasters);
}
BENCHMARK(BM_Frame150CachedShapes)->Unit(benchmark::kMillisecond);

void BM_Frame150With40MovingAnd10Turning(benchmark::State& state) {
    Screen screen;
    screen.addShapes(150);
    screen.frame();
    screen.frame();
    // Read after the warm-up, so the difference at the end counts only rasters made in the timed
    // frames, summed over them and not per frame.
    std::uint64_t before = screen.renderer.stats().artRasters;
    int tick = 0;
    for (auto _ : state) {
        ++tick;
        for (int i = 0; i < 40; ++i) {
            auto& s = screen.shapes[static_cast<std::size_t>(i)];
            // The sine is added to x on every frame, so it sums to a sway of about 14 units to
            // either side (0.7 / 0.05), with i shifting the phase. The fall of 0.45 a frame takes
            // some 1470 frames from y = 40 to 700, where the next line sends the shape back to the
            // top.
            s->setPosition(s->x() + 0.7 * std::sin(tick * 0.05 + i), s->y() + 0.45);
            if (s->y() > 700) s->setY(20);
        }
        // Ten further shapes turn by 3 a frame, each offset by its index: at tick 1, shape 40 gets
        // 43 and shape 41 gets 44.
        for (int i = 40; i < 50; ++i) screen.shapes[static_cast<std::size_t>(i)]->setRotation(tick * 3.0 + i);
        screen.frame();
    }
    state.counters["rasters_made"] = static_cast<double>(screen.renderer.stats().artRasters - before);
}
BENCHMARK(BM_Frame150With40MovingAnd10Turning)->Unit(benchmark::kMillisecond);

// The first frame of a screen: every shape rasterised from its SVG.
void BM_FirstFrame150Shapes(benchmark::State& state) {
    Screen screen;
    screen.addShapes(150);
    for (auto _ : state) {
        state.PauseTiming();
        // Each shape keeps its cache between iterations, so it is emptied here, with the clock
        // stopped, and a new Renderer brings no state from earlier frames. Leaving out either
        // could turn later iterations into cached frames.
        for (auto& s : screen.shapes) s->renderCache().reset();
        Renderer fresh;
        state.ResumeTiming();
        cairo_set_source_rgb(screen.cr, 1, 1, 1);
        cairo_paint(screen.cr);
        fresh.render(screen.cr, *screen.root, OutputScale);
    }
}
BENCHMARK(BM_FirstFrame150Shapes)->Unit(benchmark::kMillisecond);

// A drawing board the size of the stage, holding `range(0)` segments already.
struct Board : Screen {
    std::shared_ptr<Shape> ink = std::make_shared<Shape>();
    std::mt19937 rng{11};
    std::uniform_real_distribution<double> step{-12, 12};
    Point pen{640, 360};

    // The line style and starting point are set before the first segment. The existing segments
    // are added without drawing, so the caller's first frame has to draw them all.
    explicit Board(int segments) {
        root->addChild(ink);
        ink->setLineStyle(10, 0x2D63FA);
        ink->moveTo(pen.x, pen.y);
        for (int i = 0; i < segments; ++i) next();
    }
    void next() {
        pen.x = std::clamp(pen.x + step(rng), 20.0, 1260.0);
        pen.y = std::clamp(pen.y + step(rng), 20.0, 700.0);
        ink->lineTo(pen.x, pen.y);
    }
};

// One new segment and a full frame.
void BM_InkOneMoreSegmentFullFrame(benchmark::State& state) {
    Board board(static_cast<int>(state.range(0)));
    // Draws the starting ink outside the timing. The drawing still grows by a segment per
    // iteration, so the argument is the count at the start: 1000 becomes 1500 after 500
    // iterations.
    board.frame();
    for (auto _ : state) {
        board.next();
        board.frame();
    }
    state.counters["rebuilds"] = static_cast<double>(board.renderer.stats().inkRebuilds);
}
BENCHMARK(BM_InkOneMoreSegmentFullFrame)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One new segment, redrawing only what changed, as a host with dirty rectangles does.
void BM_InkOneMoreSegmentDirtyRegion(benchmark::State& state) {
    Board board(static_cast<int>(state.range(0)));
    board.frame();
    for (auto _ : state) {
        board.next();
        // Asked after the new segment is added and before the render, so that it covers that
        // segment. The result is in stage units, hence the scaling below: x = 100 and width 24
        // become pixels 150 and 36.
        Rect damage = board.renderer.changedBounds(*board.root, OutputScale);
        // Save and restore keep the white source from carrying over into the render. The path is
        // not part of the saved state; cairo_fill clears it.
        cairo_save(board.cr);
        cairo_rectangle(board.cr, damage.x * OutputScale, damage.y * OutputScale, damage.width * OutputScale,
                        damage.height * OutputScale);
        cairo_set_source_rgb(board.cr, 1, 1, 1);
        cairo_fill(board.cr);
        cairo_restore(board.cr);
        board.renderer.render(board.cr, *board.root, OutputScale, damage);
        cairo_surface_flush(board.surface);
    }
}
BENCHMARK(BM_InkOneMoreSegmentDirtyRegion)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Only the changed region of the screen of 150 shapes while 40 move.
void BM_Frame150With40MovingDirtyRegion(benchmark::State& state) {
    Screen screen;
    screen.addShapes(150);
    screen.frame();
    int tick = 0;
    for (auto _ : state) {
        ++tick;
        for (int i = 0; i < 40; ++i) {
            auto& s = screen.shapes[static_cast<std::size_t>(i)];
            s->setPosition(s->x() + 0.7 * std::sin(tick * 0.05 + i), s->y() + 0.45);
            if (s->y() > 700) s->setY(20);
        }
        // One rectangle around all 40 moving shapes. They are scattered over the stage, so it can
        // take in much that did not change.
        Rect damage = screen.renderer.changedBounds(*screen.root, OutputScale);
        cairo_save(screen.cr);
        cairo_rectangle(screen.cr, damage.x * OutputScale, damage.y * OutputScale, damage.width * OutputScale,
                        damage.height * OutputScale);
        cairo_set_source_rgb(screen.cr, 1, 1, 1);
        cairo_fill(screen.cr);
        cairo_restore(screen.cr);
        screen.renderer.render(screen.cr, *screen.root, OutputScale, damage);
    }
}
BENCHMARK(BM_Frame150With40MovingDirtyRegion)->Unit(benchmark::kMillisecond);

// The same with up to eight changed rectangles instead of their bounds.
void BM_Frame150With40MovingDirtyRects(benchmark::State& state) {
    Screen screen;
    screen.addShapes(150);
    screen.frame();
    int tick = 0;
    double covered = 0;
    for (auto _ : state) {
        ++tick;
        for (int i = 0; i < 40; ++i) {
            auto& s = screen.shapes[static_cast<std::size_t>(i)];
            s->setPosition(s->x() + 0.7 * std::sin(tick * 0.05 + i), s->y() + 0.45);
            if (s->y() > 700) s->setY(20);
        }
        std::vector<Rect> rects = screen.renderer.changedRects(*screen.root, OutputScale);
        cairo_save(screen.cr);
        for (const Rect& r : rects) {
            cairo_rectangle(screen.cr, r.x * OutputScale, r.y * OutputScale, r.width * OutputScale,
                            r.height * OutputScale);
            // Summed in stage units, with overlapping rectangles counted each time. A single 128
            // by 72 rectangle per frame gives a stage_share of 0.01.
            covered += r.width * r.height;
        }
        cairo_set_source_rgb(screen.cr, 1, 1, 1);
        cairo_fill(screen.cr);
        cairo_restore(screen.cr);
        screen.renderer.render(screen.cr, *screen.root, OutputScale, rects);
    }
    state.counters["stage_share"] = covered / (1280.0 * 720.0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Frame150With40MovingDirtyRects)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One turned (or grown) composite of a raster of art, per target pixel it
// covers: the work of a node that turns or grows on every frame. Argument:
// the angle in degrees; 0 is a raster grown by a fifth. Counters: the shares
// of the raster's blocks that are empty and of one colour.
void BM_CompositeTransformedRaster(benchmark::State& state) {
    const double scale = OutputScale * 1.2;
    auto art = ShapeArt::fromSvg(artSvg(1), nullptr);
    const int side = static_cast<int>(100 * OutputScale);
    cairo_surface_t* raster = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* rc = cairo_create(raster);
    // The art is drawn around its own origin, so that origin moves to the middle of the 150 pixel
    // raster; otherwise only a quarter of the art would land on it.
    cairo_translate(rc, side / 2.0, side / 2.0);
    cairo_scale(rc, OutputScale, OutputScale);
    art->render(rc);
    cairo_destroy(rc);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, OutputWidth, OutputHeight);
    cairo_t* cr = cairo_create(target);
    const double angle = static_cast<double>(state.range(0)) * M_PI / 180;
    const double k = state.range(0) == 0 ? 1.2 : scale / OutputScale;
    // With k = 1.2 the 150 pixel raster becomes 180 on a side. Placed at 900, 500 it stays inside
    // the target even at 45 degrees, where its diagonal is about 255, so no part of the work is
    // clipped away.
    Matrix m{k * std::cos(angle), k * std::sin(angle), -k * std::sin(angle), k * std::cos(angle), 900, 500};
    // Built from the finished pixels, so it must follow the drawing above, and built once, so its
    // cost is not timed.
    auto blocks = render::BlockMap::of(raster);
    double kinds[3] = {0, 0, 0};
    // The kind is used directly as an index, so it must be 0, 1 or 2; 0 is counted as empty and 1
    // as flat.
    for (auto k : blocks->kinds) kinds[k] += 1;
    state.counters["empty"] = kinds[0] / blocks->kinds.size();
    state.counters["flat"] = kinds[1] / blocks->kinds.size();
    for (auto _ : state) render::composite(cr, raster, m, 1.0, blocks.get());
    cairo_surface_flush(target);
    const render::IRect px = render::compositeRect(raster, m);
    // The rate divides billions of pixels by seconds, and the inversion turns that into
    // nanoseconds per pixel: 32400 pixels over 1000 iterations in 0.0648 s gives 0.5, inverted 2.
    // The rectangle is upright, so for a turned raster it also counts the corners around it.
    state.counters["ns_per_px"] = benchmark::Counter(
        static_cast<double>(px.width()) * px.height() * static_cast<double>(state.iterations()) * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(raster);
}
BENCHMARK(BM_CompositeTransformedRaster)->ArgName("degrees")->Arg(0)->Arg(10)->Arg(45)->Unit(benchmark::kMicrosecond);

}  // namespace
