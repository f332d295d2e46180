// Frames of the built volume's game screens, drawn as the window draws them at
// 1920 x 1080 but without a window, reached as a child reaches them (the start
// button, the lesson, the menu's third entry, the next button):
//   colouring  lesson 6's second game, the heaviest: 24 regions under their
//              outlines and four pots; the child fills a region every 30 frames
//   lines      lesson 14's first game: a line follows the pointer, one move a
//              frame, round the night sky
//   sorting    lesson 18's second game: a toy carried round the room over the
//              bins and the other toys, one move a frame
//   leaves     lesson 9's third game, the heaviest of the later games: one of
//              fourteen leaves carried over the tree and the others
//   board      lesson 13's creation screen (the menu's fourth entry): the cow,
//              which the board and the slots both drag, carried over the pens
// Reports the median and 99th percentile of the CPU time per frame, and, for
// the line and the toy, the share of frames in which they are already where
// the pointer is.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchScreen.h"
#include "BenchTiming.h"
#include "Codes/Register.h"
#include "Tovrane/Games/Link_Single.h"

using namespace stage;
using benchtiming::OutputHeight;
using benchtiming::OutputScale;
using benchtiming::OutputWidth;
using benchtiming::percentile;
using benchtiming::threadCpuMs;

namespace {

const std::string kScreen = "lesContainer/*/*/container/host/*";

enum Game { Colouring = 0, Lines = 1, Sorting = 2, Leaves = 3, Board = 4 };

// Clicks the node once it can be clicked, ticking while an animation brings it in.
bool clickWhenReady(HeadlessHost& host, const std::string& path) {
    for (int t = 0; t < 600; ++t) {
        auto nodes = host.findNodes(path);
        if (!nodes.empty() && host.clickablePoint(*nodes.front())) break;
        host.step();
    }
    std::string error;
    return host.clickOn(path, error);
}

// The lesson's game (1 to 4) by the menu's third entry and next buttons, or,
// for game 0, its creation screen by the fourth entry.
bool openGame(HeadlessHost& host, int lesson, int game) {
    if (!clickWhenReady(host, "mcIntro/btn")) return false;
    if (!clickWhenReady(host, "btnPage" + std::to_string((lesson - 1) / 10))) return false;
    if (!clickWhenReady(host, "btn" + std::to_string((lesson - 1) % 10))) return false;
    if (!clickWhenReady(host, game == 0 ? "lesContainer/*/*/a4" : "lesContainer/*/*/a3")) return false;
    for (int g = 1; g < game; ++g) {
        for (int t = 0; t < 600; ++t) {
            host.step();
            if (!host.stage().lastTickBusy()) break;
        }
        if (!clickWhenReady(host, kScreen + "/btnNext")) return false;
    }
    for (int t = 0; t < 600 && host.findNodes(kScreen).empty(); ++t) host.step();
    for (int t = 0; t < 600; ++t) {
        host.step();
        if (!host.stage().lastTickBusy()) break;
    }
    return !host.findNodes(kScreen).empty();
}

Node::Ptr screenNode(HeadlessHost& host, const std::string& name) {
    auto found = host.findNodes(kScreen + "/" + name);
    return found.empty() ? nullptr : found.front();
}

void BM_GameScreenFrame(benchmark::State& state) {
    const Game game = static_cast<Game>(state.range(0));
    const int lesson = game == Colouring ? 6 : game == Lines ? 14 : game == Sorting ? 18 : game == Board ? 13 : 9;
    const int number = game == Lines ? 1 : game == Leaves ? 3 : game == Board ? 0 : 2;
    const bool carries = game == Sorting || game == Leaves || game == Board;
    if (!std::filesystem::exists(std::filesystem::path(ARTROOM_APP_DIR) / "main.movie")) {
        state.SkipWithError("no volume built");
        return;
    }
    benchtiming::BenchScreen screen(std::filesystem::path(ARTROOM_APP_DIR), registerAllClasses, OutputWidth,
                                    OutputHeight, OutputScale);
    if (!screen.error().empty()) {
        state.SkipWithError(screen.error().c_str());
        return;
    }
    HeadlessHost& host = screen.host();
    if (!openGame(host, lesson, number)) {
        state.SkipWithError("the game did not open");
        return;
    }
    screen.frame(true);

    // What the child holds: the line from the first picture, or the first toy.
    std::shared_ptr<Shape> line;
    Node::Ptr held;
    if (game == Lines) {
        auto first = screenNode(host, "btn0");
        auto at = first ? host.clickablePoint(*first) : std::nullopt;
        if (!at) {
            state.SkipWithError("the first picture cannot be tapped");
            return;
        }
        host.move(*at);
        host.step();
        host.click(*at);
        host.step();
        auto top = screenNode(host, "btn0")->parent();
        line = top ? std::dynamic_pointer_cast<Shape>(top->children().back()) : nullptr;
        if (!line) {
            state.SkipWithError("the tap started no line");
            return;
        }
    } else if (carries) {
        held = screenNode(host, "btn0");
        auto at = held ? host.clickablePoint(*held) : std::nullopt;
        if (!at) {
            state.SkipWithError("the first toy cannot be pressed");
            return;
        }
        host.press(*at);
        if (host.stage().dragged() != held.get()) {
            state.SkipWithError("the press did not pick up the toy");
            return;
        }
    }
    std::vector<Point> regions, pots;  // colouring: a point of each region and of each pot
    for (int i = 0; game == Colouring && i < 24; ++i)
        if (auto r = screenNode(host, "btnA" + std::to_string(i)))
            if (auto p = host.clickablePoint(*r)) regions.push_back(*p);
    for (int i = 0; game == Colouring && i < 4; ++i)
        if (auto r = screenNode(host, "btnC" + std::to_string(i)))
            if (auto p = host.clickablePoint(*r)) pots.push_back(*p);
    if (game == Colouring && (regions.size() != 24 || pots.size() != 4)) {
        state.SkipWithError("a region or a pot cannot be tapped");
        return;
    }

    std::vector<double> ms;
    ms.reserve(1 << 16);
    std::size_t there = 0;
    benchtiming::FramePace pace(state.range(1) != 0);
    Point grip = held ? Point{held->x(), held->y()} : Point{};
    Point last = host.stage().pointer();
    const Point offset{grip.x - last.x, grip.y - last.y};
    long frameNo = 0;
    for (auto _ : state) {
        pace.wait();
        const double t = 0.04 * static_cast<double>(++frameNo);
        const Point p{640 + 420 * std::sin(t), 360 + 220 * std::sin(t * 1.7)};
        const double t0 = threadCpuMs();
        if (game == Colouring) {
            // Round r of the 24 regions in the next paint, so that every fill changes its region.
            const long tap = frameNo / 30;
            if (frameNo % 30 == 0) {
                if (tap % 24 == 0) host.click(pots[static_cast<std::size_t>(tap / 24) % pots.size()]);
                host.click(regions[static_cast<std::size_t>(tap % 24)]);
            }
        } else {
            host.move(p);
        }
        host.step();
        screen.frame();
        ms.push_back(threadCpuMs() - t0);
        state.PauseTiming();
        if (game == Lines) {
            const auto& segs = line->graphics().segments();
            if (!segs.empty() && std::abs(segs.back().to.x - p.x) < 1e-6 && std::abs(segs.back().to.y - p.y) < 1e-6)
                ++there;
        } else if (carries) {
            const Point origin = held->parent()->localToStage({held->x(), held->y()});
            if (std::abs(origin.x - (p.x + offset.x)) < 1e-6 && std::abs(origin.y - (p.y + offset.y)) < 1e-6)
                ++there;
        }
        state.ResumeTiming();
    }
    if (carries) host.release(host.stage().pointer());
    const double frames = static_cast<double>(std::max<std::size_t>(1, ms.size()));
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    if (game != Colouring) state.counters["under_pointer_pct"] = 100.0 * static_cast<double>(there) / frames;
    state.counters["drawn_share"] = screen.drawnShare(frames + 1);
}
BENCHMARK(BM_GameScreenFrame)
    ->ArgNames({"game", "paced"})
    ->Args({Colouring, 1})
    ->Args({Lines, 1})
    ->Args({Sorting, 1})
    ->Args({Leaves, 1})
    ->Args({Board, 1})
    ->Args({Colouring, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace
