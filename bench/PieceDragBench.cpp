// A frame of a fill-the-slots screen, drawn as the window draws it at 1920 x
// 1080 but without a window: a picture, seventeen slots (areas) in rows and
// seventeen pieces of art on a shelf below them, built by Drag_Fill. The
// child holds one piece and carries it round the screen, over the slots and
// the other pieces, one move a frame, and the piece passes under everything
// stacked above it (the mechanic never brings it to the front). Reports the
// median and 99th percentile of the CPU time per frame, and the share of
// frames whose picture shows the piece where the pointer put it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BenchMovies.h"
#include "BenchScreen.h"
#include "BenchTiming.h"
#include "Tovrane/Games/Drag_Fill.h"

using namespace stage;
using benchtiming::OutputHeight;
using benchtiming::OutputScale;
using benchtiming::OutputWidth;
using benchtiming::percentile;
using benchtiming::threadCpuMs;
using nlohmann::json;

namespace {

constexpr int Pieces = 17;

json place(const std::string& name, const std::string& key, const std::string& ref, double x, double y) {
    return json::array({json{{"frame", 1}, {"place", {{"name", name}, {key, ref}, {"x", x}, {"y", y}}}}});
}

json shape(const std::string& svg) { return json{{"svg", svg}}; }

// Slots in two rows over the picture's middle, pieces on two shelves below.
Point areaAt(int i) { return {130.0 + 120 * (i % 9), 150.0 + 150 * (i / 9)}; }
Point pieceAt(int i) { return {130.0 + 120 * (i % 9), 500.0 + 120 * (i / 9)}; }

std::string screenMovie() {
    json m;
    m["format"] = 2;
    m["stage"] = {{"width", 1280}, {"height", 720}, {"fps", 60}};
    m["root"] = "Screen";
    json shapes;
    shapes["bg"] = shape(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1280 720'><rect width='1280' height='720' "
        "fill='#FFF6E0'/><path d='M0,440 C300,400 700,470 1280,430 L1280,720 L0,720 Z' fill='#94DD2F' "
        "stroke='#3A2E39' stroke-width='4'/></svg>");
    shapes["slot"] = shape(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-50 -50 100 100'><rect x='-46' y='-46' width='92' "
        "height='92' rx='16' fill='#FFFFFF' stroke='#3A2E39' stroke-width='4' stroke-dasharray='10 8'/></svg>");
    json symbols;
    json screen = json::array({place("bg", "shape", "bg", 0, 0)});
    for (int i = 0; i < Pieces; ++i) {
        const std::string n = std::to_string(i);
        shapes["piece" + n] = shape(framereport::benchArt(i % framereport::benchArtCount()));
        symbols["Area"] = {{"layers", json::array({place("art", "shape", "slot", 0, 0)})}};
        symbols["Piece" + n] = {{"layers", json::array({place("art", "shape", "piece" + n, 0, 0)})}};
        screen.push_back(place("area" + n, "symbol", "Area", areaAt(i).x, areaAt(i).y));
    }
    for (int i = 0; i < Pieces; ++i) {
        const std::string n = std::to_string(i);
        screen.push_back(place("btn" + n, "symbol", "Piece" + n, pieceAt(i).x, pieceAt(i).y));
    }
    symbols["Screen"] = {{"layers", screen}};
    m["shapes"] = shapes;
    m["symbols"] = symbols;
    return m.dump();
}

void BM_PieceDragFrame(benchmark::State& state) {
    benchtiming::BenchScreen screen("artroom-piece-drag-bench", screenMovie(), OutputWidth, OutputHeight,
                                    OutputScale);
    if (!screen.error().empty()) {
        state.SkipWithError(screen.error().c_str());
        return;
    }
    HeadlessHost& host = screen.host();
    auto game = std::make_shared<Games::Drag_Fill>();
    std::vector<int> key(Pieces);
    for (int i = 0; i < Pieces; ++i) key[static_cast<std::size_t>(i)] = i;
    game->Init("btn", "area", key, screen.root());
    if (!host.takeTrace().empty()) {
        state.SkipWithError("the screen lacks a piece or a slot");
        return;
    }
    screen.frame(true);

    // The first piece, held by its middle (its origin), carried round a loop
    // over the slots and the shelves.
    const Point start = pieceAt(0);
    host.press(start);
    auto piece = game->Btns()[0];
    if (host.stage().dragged() != piece.get()) {
        state.SkipWithError("the press did not pick up the piece");
        return;
    }
    std::vector<double> ms;
    ms.reserve(1 << 16);
    std::size_t underPointer = 0;
    benchtiming::FramePace pace(state.range(0) != 0);
    int step = 0;
    for (auto _ : state) {
        pace.wait();
        const double t = 0.05 * ++step;  // some 20 units a frame
        const Point p{640 + 480 * std::sin(t), 360 + 250 * std::sin(t * 1.7)};
        const double t0 = threadCpuMs();
        host.move(p);
        host.step();
        screen.frame();
        ms.push_back(threadCpuMs() - t0);
        state.PauseTiming();
        if (std::abs(piece->x() - p.x) < 1e-9 && std::abs(piece->y() - p.y) < 1e-9) ++underPointer;
        state.ResumeTiming();
    }
    host.release(host.stage().pointer());
    const double frames = static_cast<double>(std::max<std::size_t>(1, ms.size()));
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["piece_at_pointer_pct"] = 100.0 * static_cast<double>(underPointer) / frames;
    state.counters["drawn_share"] = screen.drawnShare(frames + 1);
}
BENCHMARK(BM_PieceDragFrame)->ArgName("paced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
