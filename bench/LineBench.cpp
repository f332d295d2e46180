// A frame of a matching screen with a line under way, drawn as the window
// draws it at 1920 x 1080 (scale 1.5) but without a window: eight pictures in
// two columns, a line started from the first by a click, and the pointer going
// round an ellipse over the screen, one move a frame (across the pictures and
// the gaps), with the line following it. Each frame is a move, a tick, the
// changed rectangles and a render into them on paper, on a canvas kept from
// frame to frame. With a backdrop every move reaches the stage's root; without
// one, moves over the gaps are reported to nothing and the frame's look at the
// pointer carries the line. Reports the median and 99th percentile of the CPU
// time per frame besides the mean, and the share of frames that show the
// line's end under the pointer (the drawn line, and the canvas's pixel there).

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "BenchMovies.h"
#include "BenchScreen.h"
#include "BenchTiming.h"
#include "Tovrane/Common.h"
#include "Tovrane/Games/Link_Single.h"
#include "stage/host/HeadlessHost.h"
#include "stage/render/Renderer.h"

using namespace stage;
using benchtiming::OutputHeight;
using benchtiming::OutputScale;
using benchtiming::OutputWidth;
using benchtiming::percentile;
using benchtiming::threadCpuMs;
using nlohmann::json;

namespace {

constexpr int Items = 8;

Point itemAt(int i) { return {i < Items / 2 ? 260.0 : 1020.0, 120.0 + 160.0 * (i % (Items / 2))}; }

json place(const std::string& name, const std::string& key, const std::string& ref, double x, double y,
           double scale = 1) {
    return json::array({json{
        {"frame", 1},
        {"place", {{"name", name}, {key, ref}, {"x", x}, {"y", y}, {"scaleX", scale}, {"scaleY", scale}}}}});
}

std::string screenMovie(bool backdrop) {
    json m;
    m["format"] = 2;
    m["stage"] = {{"width", 1280}, {"height", 720}, {"fps", 60}};
    m["root"] = "Screen";
    json shapes;
    shapes["sky"] = json{
        {"svg",
         "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1280 720'><rect width='1280' height='720' "
         "fill='#BFE8FF'/><path d='M0,560 C300,500 600,600 1280,540 L1280,720 L0,720 Z' fill='#94DD2F' "
         "stroke='#3A2E39' stroke-width='4'/></svg>"}};
    json symbols;
    json screen = json::array();
    if (backdrop) screen.push_back(place("sky", "shape", "sky", 0, 0));
    for (int i = 0; i < Items; ++i) {
        const std::string n = std::to_string(i);
        shapes["art" + n] = json{{"svg", framereport::benchArt(i % framereport::benchArtCount())}};
        symbols["Item" + n] = {{"layers", json::array({place("art", "shape", "art" + n, 0, 0)})}};
        screen.push_back(place("btn" + n, "symbol", "Item" + n, itemAt(i).x, itemAt(i).y, 1.3));
    }
    symbols["Screen"] = {{"layers", screen}};
    m["shapes"] = shapes;
    m["symbols"] = symbols;
    return m.dump();
}

// Round an ellipse over the whole screen, some 15 units a frame.
Point pointerAt(int step) {
    const double t = 0.05 * step;
    return {640 + 420 * std::cos(t), 360 + 280 * std::sin(t)};
}

bool isRed(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) >= 0xE0 && ((rgb >> 8) & 0xFF) <= 0x20 && (rgb & 0xFF) <= 0x20;
}

std::uint32_t pixelAt(const benchtiming::BenchScreen& screen, Point stagePoint) {
    const int x = static_cast<int>(std::lround(stagePoint.x * OutputScale));
    const int y = static_cast<int>(std::lround(stagePoint.y * OutputScale));
    if (x < 0 || y < 0 || x >= OutputWidth || y >= OutputHeight) return 0;
    return screen.pixelAt(x, y);
}

void BM_LineFollowFrame(benchmark::State& state) {
    const bool backdrop = state.range(1) != 0;
    benchtiming::BenchScreen screen("artroom-line-bench", screenMovie(backdrop), OutputWidth, OutputHeight,
                                    OutputScale);
    if (!screen.error().empty()) {
        state.SkipWithError(screen.error().c_str());
        return;
    }
    HeadlessHost& host = screen.host();
    auto game = std::make_shared<Games::Link_Single>();
    game->Init("btn", {4, 5, 6, 7, 0, 1, 2, 3}, screen.root());
    // The child clicks the first picture: a line starts from it.
    host.move(itemAt(0));
    host.step();
    host.click(itemAt(0));
    if (game->crtBtn != 0) {
        state.SkipWithError("the click on the first picture started no line");
        return;
    }
    const auto line = game->lineHelper->GetCrtLine();
    screen.frame(true);

    std::vector<double> ms;
    ms.reserve(1 << 16);
    std::size_t drawnThere = 0, shownThere = 0;
    benchtiming::FramePace pace(state.range(0) != 0);
    int step = 0;
    for (auto _ : state) {
        pace.wait();
        const Point p = pointerAt(++step);
        const double t0 = threadCpuMs();
        host.move(p);
        host.step();
        screen.frame();
        ms.push_back(threadCpuMs() - t0);
        state.PauseTiming();
        const auto& segs = line->graphics().segments();
        if (segs.size() == 1 && segs.front().to.x == p.x && segs.front().to.y == p.y) ++drawnThere;
        if (isRed(pixelAt(screen, p))) ++shownThere;
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(std::max<std::size_t>(1, ms.size()));
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["line_end_at_pointer_pct"] = 100.0 * static_cast<double>(drawnThere) / frames;
    state.counters["next_frame_shows_end_pct"] = 100.0 * static_cast<double>(shownThere) / frames;
    state.counters["drawn_share"] = screen.drawnShare(frames + 1);
    host.click(itemAt(4));  // the line ends on the partner
}
BENCHMARK(BM_LineFollowFrame)
    ->ArgNames({"paced", "backdrop"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace
