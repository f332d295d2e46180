// A frame of an explore-and-build screen with the copy-and-drag palette, drawn
// as the window draws it at 1920 x 1080 (scale 1.5) but without a window: 100
// copies on the screen, made by pointer input through the palette, and one of
// them dragged round a circle through the crowd, the pointer moving every
// frame (on top of the others, or among them). Each frame is a
// move, a tick, the changed rectangles and a render into them on paper, on a
// canvas kept from frame to frame. Reports the median and 99th percentile of
// the CPU time per frame besides the mean.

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
#include "Tovrane/Games/Drag_Free_Copy_Tanmi3.h"
#include "BenchMovies.h"
#include "BenchScreen.h"
#include "BenchTiming.h"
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

constexpr int Pieces = 5;
constexpr int CopiesEach = 20;  // 100 copies in all


json place(const std::string& name, const std::string& key, const std::string& ref, double x, double y,
           double scale = 1) {
    return json::array({json{
        {"frame", 1},
        {"place", {{"name", name}, {key, ref}, {"x", x}, {"y", y}, {"scaleX", scale}, {"scaleY", scale}}}}});
}

json shape(const std::string& svg) { return json{{"svg", svg}}; }

std::string box(int w, int h, const char* fill) {
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " + std::to_string(w) + " " +
           std::to_string(h) + "'><rect width='" + std::to_string(w) + "' height='" + std::to_string(h) +
           "' rx='18' fill='" + fill + "' stroke='#3A2E39' stroke-width='4'/></svg>";
}

// The screen: a picture to build on, the copies' host, and on the right the
// panel of five palette pieces, taller than the cover, with its menu button.
std::string screenMovie() {
    json m;
    m["format"] = 2;
    m["stage"] = {{"width", 1280}, {"height", 720}, {"fps", 60}};
    m["root"] = "Screen";
    json shapes;
    shapes["sky"] = shape(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1280 720'><rect width='1280' height='720' "
        "fill='#BFE8FF'/><path d='M0,520 C300,460 600,560 1280,500 L1280,720 L0,720 Z' fill='#94DD2F' "
        "stroke='#3A2E39' stroke-width='4'/><circle cx='160' cy='120' r='60' fill='#FFD400' stroke='#3A2E39' "
        "stroke-width='4'/></svg>");
    shapes["cover"] = shape(box(220, 720, "#FFF1C9"));
    shapes["bg"] = shape(box(200, 1400, "#FFE3A3"));
    shapes["button"] = shape(box(70, 70, "#FC9812"));
    shapes["menu"] = shape(box(240, 60, "#FF6FA8"));
    for (int i = 0; i < Pieces; ++i) shapes["piece" + std::to_string(i)] = shape(framereport::benchArt(i));
    m["shapes"] = shapes;

    json symbols;
    json screen = json::array();
    screen.push_back(place("sky", "shape", "sky", 0, 0));
    screen.push_back(place("host", "symbol", "Holder", 0, 0));
    screen.push_back(place("mcCover", "symbol", "Cover", 1060, 0));
    screen.push_back(place("panelHost", "symbol", "Panel", 1070, 0));
    screen.push_back(place("menu", "symbol", "Menu", 800, 20));
    screen.push_back(place("btnMenu", "symbol", "Button", 1180, 640));
    screen.push_back(place("btnRotate", "symbol", "Button", 1080, 640));
    symbols["Screen"] = {{"layers", screen}};
    symbols["Holder"] = {{"layers", json::array()}};
    symbols["Cover"] = {{"layers", json::array({place("art", "shape", "cover", 0, 0)})}};
    symbols["Menu"] = {{"layers", json::array({place("art", "shape", "menu", 0, 0)})}};
    symbols["Button"] = {{"layers", json::array({place("art", "shape", "button", 0, 0)})}};
    symbols["Bg"] = {{"layers", json::array({place("art", "shape", "bg", 0, 0)})}};
    json panel = json::array({place("bg", "symbol", "Bg", 0, 0)});
    for (int i = 0; i < Pieces; ++i) {
        const std::string n = std::to_string(i);
        symbols["Piece" + n] = {{"layers", json::array({place("art", "shape", "piece" + n, 0, 0)})}};
        panel.push_back(place("btn" + n, "symbol", "Piece" + n, 100, 80 + 120.0 * i, 0.8));
    }
    symbols["Panel"] = {{"layers", panel}};
    m["symbols"] = symbols;
    return m.dump();
}

void BM_CopyDragFrame(benchmark::State& state) {
    benchtiming::BenchScreen screen("artroom-copy-drag-bench", screenMovie(), OutputWidth, OutputHeight,
                                    OutputScale);
    if (!screen.error().empty()) {
        state.SkipWithError(screen.error().c_str());
        return;
    }
    HeadlessHost& host = screen.host();
    auto root = screen.root();
    auto game = std::make_shared<Games::Drag_Free_Copy_Tanmi3>();
    // With set-top a copy picked up comes to the front; without, it moves
    // in its place among the others, beneath the copies made after it.
    const bool setTop = state.range(1) != 0;
    game->InitGame(Pieces, "btn", std::vector<int>(Pieces, CopiesEach), root, {1, 1}, -15, {}, setTop);
    host.click({1180 + 35, 640 + 35});  // the menu opens the palette

    // A child's hundred copies, spread over the picture, ten to a row.
    for (int k = 0; k < Pieces * CopiesEach; ++k) {
        const Point piece{1070 + 100, 80 + 120.0 * (k % Pieces)};
        const Point drop{70 + 100.0 * (k % 10), 60 + 62.0 * (k / 10)};
        host.drag({piece, {(piece.x + drop.x) / 2, (piece.y + drop.y) / 2}, drop});
    }
    const std::size_t copies = root->find("host")->childCount();
    if (copies != static_cast<std::size_t>(Pieces * CopiesEach)) {
        state.SkipWithError(("the palette made " + std::to_string(copies) + " copies").c_str());
        return;
    }
    screen.frame(true);

    // One copy in the middle of the crowd picked up, and carried round a circle.
    const Point centre{570, 370};
    host.press(centre);
    if (!host.stage().dragged()) {
        state.SkipWithError("no copy under the pointer to pick up");
        return;
    }
    std::vector<double> ms;
    ms.reserve(1 << 16);
    benchtiming::FramePace pace(state.range(0) != 0);
    int step = 0;
    for (auto _ : state) {
        pace.wait();
        const double angle = 0.1 * step++;  // some 25 units a frame, a brisk drag
        const double t0 = threadCpuMs();
        host.move({centre.x + 260 * std::cos(angle) - 260, centre.y + 200 * std::sin(angle)});
        host.step();
        screen.frame();
        ms.push_back(threadCpuMs() - t0);
    }
    host.release(host.stage().pointer());
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["copies"] = static_cast<double>(copies);
    state.counters["drawn_share"] = screen.drawnShare(static_cast<double>(ms.size() + 1));
}
BENCHMARK(BM_CopyDragFrame)
    ->ArgNames({"paced", "setTop"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace
