// The frames of the frame report's animated screen, drawn as the window host
// draws them at 1920 x 1080 (scale 1.5) but without a window: a tick of the
// stage, the changed rectangles, and a render into them on a canvas kept from
// frame to frame, on paper. Reports the median and 99th percentile of the
// CPU time per frame besides the mean.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchClasses.h"
#include "BenchMovies.h"
#include "BenchTiming.h"
#include "stage/host/HeadlessHost.h"
#include "stage/render/Renderer.h"

using namespace stage;
using benchtiming::percentile;
using benchtiming::threadCpuMs;

namespace {

constexpr int OutputWidth = 1920;
constexpr int OutputHeight = 1080;
constexpr double OutputScale = 1.5;
constexpr std::size_t MaxRects = 8;

void BM_AnimatedScreenFrame(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "artroom-frame-bench";
    std::string error;
    if (!framereport::writeBenchApp(framereport::BenchMovie::Animated, dir, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    HeadlessHost host(dir.string());
    framereport::registerBenchClasses(host.stage().classes());
    if (!host.loadMain(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, OutputWidth, OutputHeight);
    Renderer renderer;
    const bool paper = state.range(0) != 0;
    if (paper) renderer.setPaper(render::IRect{0, 0, OutputWidth, OutputHeight}, 0xFFFFFF);
    Node& root = *host.stage().root();
    auto frame = [&](bool whole) {
        cairo_t* cr = cairo_create(canvas);
        if (whole) {
            if (!paper) {
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_paint(cr);
            }
            renderer.render(cr, root, OutputScale);
        } else {
            std::vector<Rect> rects = renderer.changedRects(root, OutputScale, MaxRects);
            if (!paper) {
                for (const Rect& r : rects)
                    cairo_rectangle(cr, r.x * OutputScale, r.y * OutputScale, r.width * OutputScale,
                                    r.height * OutputScale);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_fill(cr);
            }
            if (paper)
                renderer.renderChanges(cr, root, OutputScale);
            else
                renderer.render(cr, root, OutputScale, rects);
        }
        cairo_destroy(cr);
        cairo_surface_flush(canvas);
    };
    frame(true);
    for (int i = 0; i < 5; ++i) {
        host.step();
        frame(false);
    }
    std::vector<double> ms;
    ms.reserve(1 << 16);
    const std::uint64_t rastersBefore = renderer.stats().artRasters;
    const std::uint64_t drawnBefore = renderer.stats().drawnPixels;
    // Paced: a frame every 1/60 s, as a window draws them, the machine left
    // to others in between (which costs the caches); or back to back.
    const bool paced = state.range(1) != 0;
    // Without the eight-pixel path, as on a processor without AVX2.
    render::allowEightAtATime(state.range(2) != 0);
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (paced) {
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        const double t0 = threadCpuMs();
        host.step();
        frame(false);
        ms.push_back(threadCpuMs() - t0);
    }
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["rasters_per_frame"] = static_cast<double>(renderer.stats().artRasters - rastersBefore) /
                                          static_cast<double>(std::max<std::size_t>(1, ms.size()));
    state.counters["drawn_share"] =
        static_cast<double>(renderer.stats().drawnPixels - drawnBefore) /
        (double(OutputWidth) * OutputHeight * static_cast<double>(std::max<std::size_t>(1, ms.size())));
    state.counters["backdrop_copies"] = static_cast<double>(renderer.stats().backdropCopies);
    render::allowEightAtATime(true);
    cairo_surface_destroy(canvas);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AnimatedScreenFrame)
    ->ArgNames({"paper", "paced", "avx2"})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Args({1, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace
