// A frame of a drawing screen with the drawing board, drawn as the window draws
// it at 1280 x 720 but without a window: the board already holds 20,000
// segments of earlier strokes, drawn through the board by pointer input, and
// the child draws on in red, the pointer moving once a frame (60 moves a
// second when paced). Each frame is a move, a tick, the changed rectangles
// and a render into them on paper, on a canvas kept from frame to frame; the
// frame after each move is read back at the new segment's end, to see that
// its ink is already there (where the pen does not cover it). Reports the CPU time per frame (mean, median,
// 99th percentile), the CPU seconds per second at 60 frames a second, and
// the share of moves whose ink the next frame showed.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "Tovrane/Common.h"
#include "Tovrane/Games/DrawingBoard.h"
#include "BenchScreen.h"
#include "BenchTiming.h"
#include "stage/host/HeadlessHost.h"
#include "stage/render/Renderer.h"

using namespace stage;
using benchtiming::percentile;
using benchtiming::threadCpuMs;
using nlohmann::json;

namespace {

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int EarlierSegments = 20000;

json place(const std::string& name, const std::string& key, const std::string& ref, double x, double y) {
    return json::array({json{{"frame", 1}, {"place", {{"name", name}, {key, ref}, {"x", x}, {"y", y}}}}});
}

std::string box(int w, int h, const char* fill) {
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " + std::to_string(w) + " " +
           std::to_string(h) + "'><rect width='" + std::to_string(w) + "' height='" + std::to_string(h) +
           "' rx='18' fill='" + fill + "' stroke='#3A2E39' stroke-width='4'/></svg>";
}

// Two looks, stopped on the first.
json twoLooks(const std::string& off, const std::string& on) {
    return {{"actions", {{"1", "stop"}}},
            {"layers",
             json::array({json::array({json{{"frame", 1}, {"place", {{"name", "art"}, {"shape", off}}}},
                                       json{{"frame", 2}, {"place", {{"name", "art"}, {"shape", on}}}}})})}};
}

// The screen: a backdrop, the board picture 1000 x 600 at (40, 60), the colour
// panel and the thickness panel on the right, the pen of five frames.
std::string screenMovie() {
    json m;
    m["format"] = 2;
    m["stage"] = {{"width", Width}, {"height", Height}, {"fps", 60}};
    m["root"] = "Screen";
    json shapes;
    shapes["sky"] = {{"svg",
                      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1280 720'><rect width='1280' "
                      "height='720' fill='#BFE8FF'/><circle cx='1200' cy='660' r='50' fill='#FFD400' "
                      "stroke='#3A2E39' stroke-width='4'/></svg>"}};
    shapes["board"] = {{"svg", box(1000, 600, "#FFFDF5")}};
    shapes["panel"] = {{"svg", box(90, 330, "#FFE3A3")}};
    shapes["off"] = {{"svg", box(60, 60, "#FFF1C9")}};
    shapes["on"] = {{"svg", box(60, 60, "#FC9812")}};
    shapes["pen"] = {{"svg",
                      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 -40 40 40'><path d='M2,-2 L10,-14 "
                      "L36,-40 L40,-36 L14,-10 Z' fill='#FF6FA8' stroke='#3A2E39' stroke-width='3'/></svg>"}};
    m["shapes"] = shapes;

    json symbols;
    json screen = json::array();
    screen.push_back(place("sky", "shape", "sky", 0, 0));
    screen.push_back(place("mcBoard", "symbol", "Board", 40, 60));
    screen.push_back(place("mcColorBoard", "symbol", "ColorPanel", 1080, 40));
    screen.push_back(place("region", "symbol", "ThickPanel", 1180, 40));
    screen.push_back(place("mcPen", "symbol", "Pen", 0, 0));
    symbols["Screen"] = {{"layers", screen}};
    symbols["Board"] = {{"layers", json::array({place("art", "shape", "board", 0, 0)})}};
    json colours = json::array({place("art", "shape", "panel", 0, 0)});
    json thicks = json::array();
    for (int i = 0; i < 4; ++i) {
        colours.push_back(place("btnC" + std::to_string(i), "symbol", "Tool", 15, 15 + 80.0 * i));
        thicks.push_back(place("btnL" + std::to_string(i + 1), "symbol", "Tool", 15, 15 + 80.0 * i));
    }
    symbols["ColorPanel"] = {{"layers", colours}};
    symbols["ThickPanel"] = {{"layers", thicks}};
    symbols["Tool"] = twoLooks("off", "on");
    json pen = json::array();
    for (int f = 1; f <= 5; ++f)
        pen.push_back(json{{"frame", f}, {"place", {{"name", "nib"}, {"shape", "pen"}}}});
    symbols["Pen"] = {{"actions", {{"1", "stop"}}}, {"layers", json::array({pen})}};
    m["symbols"] = symbols;
    return m.dump();
}

// A child's scribble over the board: loops that wander about its middle, some
// 12 units a step, always on the board picture.
Point scribble(int i) {
    const double t = i * 0.021;
    return {540 + std::cos(t) * (180 + 260 * std::sin(t * 0.37)),
            360 + std::sin(t * 1.3) * (120 + 130 * std::cos(t * 0.23))};
}

std::uint32_t pixelAt(const benchtiming::BenchScreen& screen, Point p) {
    return screen.pixelAt(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
}

// The new stroke's ink; the pen's smoothed outline may tint its edge.
bool isRed(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) >= 0xE0 && ((rgb >> 8) & 0xFF) <= 0x20 && (rgb & 0xFF) <= 0x20;
}

void BM_DrawingBoardFrame(benchmark::State& state) {
    benchtiming::BenchScreen screen("artroom-drawing-board-bench", screenMovie(), Width, Height, 1);
    {
        if (!screen.error().empty()) {
            state.SkipWithError(screen.error().c_str());
            return;
        }
        HeadlessHost& host = screen.host();
        auto root = screen.root();
        auto board = std::make_shared<Games::DrawingBoard>();
        board->InitDrawWithTools(root);
        board->SetThickness(2);

        // The earlier drawing, in black, one move and one frame per segment, as a child draws it.
        host.move(scribble(0));
        host.step();
        host.press(scribble(0));
        for (int i = 1; i <= EarlierSegments; ++i) {
            host.move(scribble(i));
            host.step();
        }
        host.release(scribble(EarlierSegments));
        const std::size_t earlier = board->shape->graphics().segments().size();
        if (earlier < static_cast<std::size_t>(EarlierSegments)) {
            state.SkipWithError(("the board holds " + std::to_string(earlier) + " segments").c_str());
            return;
        }

        screen.frame(true);

        // The new stroke, in red, along the same loops further on.
        board->SetColor(0);
        int step = EarlierSegments + 1;
        host.move(scribble(step));
        host.step();
        host.press(scribble(step));
        screen.frame();
        // The pen's picture, outline included, with a unit of smoothing round it.
        auto underPen = [&](Point p) {
            Rect r = board->mcPen->boundsIn(nullptr);
            r = Rect::make(r.x - 1, r.y - 1, r.width + 2, r.height + 2);
            return board->mcPen->visible() && r.contains(p);
        };
        std::vector<double> ms;
        ms.reserve(1 << 16);
        std::size_t shown = 0, checked = 0;
        const bool paced = state.range(0) != 0;
        benchtiming::FramePace pace(paced);
        const auto start = pace.start();
        double cpuAll = 0;
        for (auto _ : state) {
            pace.wait();
            ++step;
            state.PauseTiming();
            // The segment of this move will end at the sample of the last frame.
            const bool wasRed = isRed(pixelAt(screen, {board->mouseX, board->mouseY}));
            state.ResumeTiming();
            const double t0 = threadCpuMs();
            host.move(scribble(step));  // the segment to the last frame's sample
            host.step();
            screen.frame();
            const double spent = threadCpuMs() - t0;
            ms.push_back(spent);
            cpuAll += spent;
            state.PauseTiming();
            const auto& segs = board->shape->graphics().segments();
            // The new segment's end, where the canvas was not red before and the pen does not cover it.
            if (!segs.empty() && !wasRed && !underPen(segs.back().to)) {
                ++checked;
                if (isRed(pixelAt(screen, segs.back().to))) ++shown;
            }
            state.ResumeTiming();
        }
        const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        host.release(host.stage().pointer());
        state.counters["segments"] = static_cast<double>(board->shape->graphics().segments().size());
        state.counters["p50_ms"] = percentile(ms, 0.5);
        state.counters["p99_ms"] = percentile(ms, 0.99);
        // CPU seconds per second at 60 frames a second, from the mean; when
        // paced, also over the wall time that the frames took.
        state.counters["cpu_s_per_s_at_60"] =
            cpuAll / static_cast<double>(std::max<std::size_t>(1, ms.size())) * 60 / 1000;
        if (paced) state.counters["cpu_s_per_s"] = cpuAll / 1000 / std::max(wallS, 1e-9);
        state.counters["next_frame_shows_ink_pct"] =
            100.0 * static_cast<double>(shown) / static_cast<double>(std::max<std::size_t>(1, checked));
        state.counters["moves_checked"] = static_cast<double>(checked);
        state.counters["ink_rebuilds"] = static_cast<double>(screen.renderer().stats().inkRebuilds);
    }
}
BENCHMARK(BM_DrawingBoardFrame)->ArgName("paced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
