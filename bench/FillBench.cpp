// A frame of a colouring-in screen, drawn as the window draws it at 1920 x
// 1080 (scale 1.5) but without a window: a drawing of a house in a garden cut
// into 24 regions, each under its outline, and a palette of four paint pots. The
// child colours the regions one after the other, one click a frame, picking
// the next paint after each round of the 24, so that every fill gives its
// region a colour it did not have. Each frame is a click, a tick, the changed
// rectangles and a render into them on paper, on a canvas kept from frame to
// frame. Reports the median and 99th percentile of the CPU time per frame
// besides the mean, the slowest frame, and the median of the frames that fill
// the sky, the largest region (some 1,530 x 645 pixels of the output): with a
// click every frame, the 99th percentile is theirs. With `every` N, the child
// clicks once every N frames (30: two regions a second, a quick child's pace)
// and the frames between show the screen as it is; fill_p99_ms is then the
// 99th percentile of the frames with a click alone.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "BenchScreen.h"
#include "BenchTiming.h"
#include "Tovrane/Common.h"
#include "Tovrane/Games/Print_Color2.h"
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


// One region of the drawing: its SVG element in stage units, and a point
// inside it where a tap reaches it.
struct Region {
    const char* element;
    Point tap;
};

// Back to front. The chimney lies behind the roof, the apples on the crown,
// the flowers' hearts on their petals.
const Region Regions[] = {
    {"<path d='M40,40 H1060 V470 C700,500 300,440 40,470 Z'/>", {700, 90}},  // sky
    {"<circle cx='160' cy='130' r='60'/>", {160, 130}},                      // sun
    {"<path d='M410,140 C380,140 380,100 410,100 C415,70 460,65 475,85 C490,60 540,65 545,95 C580,95 585,140 "
     "550,140 Z'/>",
     {480, 115}},  // a cloud
    {"<path d='M790,180 C760,180 760,140 790,140 C795,110 840,105 855,125 C870,100 920,105 925,135 C960,135 "
     "965,180 930,180 Z'/>",
     {860, 155}},                                                              // another cloud
    {"<path d='M40,470 C300,440 700,500 1060,460 V680 H40 Z'/>", {450, 620}},  // the lawn
    {"<path d='M520,680 L560,540 H620 L680,680 Z'/>", {600, 640}},             // the garden path
    {"<path d='M380,310 H680 V540 H380 Z'/>", {420, 500}},                     // the wall
    {"<path d='M600,180 H640 V262 L600,231 Z'/>", {620, 200}},                 // the chimney
    {"<path d='M350,310 L530,170 L710,310 Z'/>", {530, 260}},                  // the roof
    {"<path d='M555,540 V460 A35,35 0 0 1 625,460 V540 Z'/>", {590, 500}},     // the door
    {"<path d='M410,340 H490 V410 H410 Z'/>", {450, 375}},                     // a window
    {"<path d='M560,340 H640 V410 H560 Z'/>", {600, 375}},                     // the other window
    {"<path d='M820,400 H860 V520 H820 Z'/>", {840, 480}},                     // the trunk
    {"<path d='M840,230 C900,225 935,270 925,320 C935,370 895,410 840,405 C785,410 745,370 755,320 C745,270 "
     "780,225 840,230 Z'/>",
     {840, 270}},                                        // the crown
    {"<circle cx='800' cy='300' r='16'/>", {800, 300}},  // an apple
    {"<circle cx='875' cy='345' r='16'/>", {875, 345}},  // another apple
    {"<path d='M60,465 H334 V480 H60 Z M60,505 H334 V520 H60 Z M60,452 L72,440 L84,452 V540 H60 Z M110,452 "
     "L122,440 L134,452 V540 H110 Z M160,452 L172,440 L184,452 V540 H160 Z M210,452 L222,440 L234,452 V540 "
     "H210 "
     "Z M260,452 L272,440 L284,452 V540 H260 Z M310,452 L322,440 L334,452 V540 H310 Z'/>",
     {72, 500}},  // the fence
    {"<g><circle cx='180' cy='610' r='18'/><circle cx='166' cy='629' r='18'/><circle cx='144' cy='622' "
     "r='18'/><circle cx='144' cy='598' r='18'/><circle cx='166' cy='591' r='18'/></g>",
     {190, 610}},                                        // a flower's petals
    {"<circle cx='160' cy='610' r='12'/>", {160, 610}},  // its heart
    {"<g><circle cx='310' cy='625' r='18'/><circle cx='296' cy='644' r='18'/><circle cx='274' cy='637' "
     "r='18'/><circle cx='274' cy='613' r='18'/><circle cx='296' cy='606' r='18'/></g>",
     {320, 625}},                                        // another flower's petals
    {"<circle cx='290' cy='625' r='12'/>", {290, 625}},  // its heart
    {"<path d='M880,600 C860,560 900,520 940,535 C960,505 1010,510 1020,540 C1055,540 1060,600 1030,600 Z'/>",
     {960, 570}},                                                       // a bush
    {"<path d='M300,150 L340,210 L300,290 L260,210 Z'/>", {300, 210}},  // a kite
    {"<ellipse cx='900' cy='640' rx='90' ry='28'/>", {900, 640}},       // the pond
};
constexpr int RegionCount = static_cast<int>(std::size(Regions));
static_assert(RegionCount == 24);

// The four-colour palette of the screens.
const std::vector<std::uint32_t> Palette{0xE60027, 0xFFFF00, 0x94DD2F, 0xFC9812};

Point potAt(int i) { return {1170, 140 + 130.0 * i}; }

json place(const std::string& name, const std::string& key, const std::string& ref, double x, double y,
           bool takesPointer = true) {
    json p{{"name", name}, {key, ref}, {"x", x}, {"y", y}};
    if (!takesPointer) p["takesPointer"] = false;
    return json::array({json{{"frame", 1}, {"place", p}}});
}

json shape(const std::string& svg) { return json{{"svg", svg}}; }

std::string drawing(const std::string& style, const std::string& elements) {
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1280 720'><g " + style + ">" + elements +
           "</g></svg>";
}

std::string hexColour(std::uint32_t c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c));
    return buf;
}

std::string pot(std::uint32_t colour, bool picked) {
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='-54 -54 108 108'>") +
           (picked ? "<circle r='52' fill='#FFFFFF' stroke='#3A2E39' stroke-width='4'/>" : "") +
           "<rect x='-40' y='-40' width='80' height='80' rx='22' fill='" + hexColour(colour) +
           "' stroke='#3A2E39' stroke-width='" + (picked ? "6" : "4") + "'/></svg>";
}

// The screen: paper, the regions back to front, each with its outline over it
// (which lets taps through to the regions), and the paint pots on the right.
std::string screenMovie() {
    json m;
    m["format"] = 2;
    m["stage"] = {{"width", 1280}, {"height", 720}, {"fps", 60}};
    m["root"] = "Screen";
    json shapes, symbols, screen = json::array();
    shapes["paper"] = shape(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1280 720'><rect width='1280' "
        "height='720' fill='#FFF8E7'/></svg>");
    screen.push_back(place("paper", "shape", "paper", 0, 0));
    for (int i = 0; i < RegionCount; ++i) {
        const std::string n = std::to_string(i);
        shapes["region" + n] = shape(drawing("fill='#FFFFFF'", Regions[i].element));
        shapes["line" + n] = shape(drawing(
            "fill='none' stroke='#3A2E39' stroke-width='5' stroke-linejoin='round' stroke-linecap='round'",
            Regions[i].element));
        symbols["Region" + n] = {{"layers", json::array({place("art", "shape", "region" + n, 0, 0)})}};
        screen.push_back(place("btnA" + n, "symbol", "Region" + n, 0, 0));
        screen.push_back(place("line" + n, "shape", "line" + n, 0, 0, false));
    }
    for (int i = 0; i < static_cast<int>(Palette.size()); ++i) {
        const std::string n = std::to_string(i);
        shapes["pot" + n] = shape(pot(Palette[static_cast<std::size_t>(i)], false));
        shapes["potOn" + n] = shape(pot(Palette[static_cast<std::size_t>(i)], true));
        symbols["Pot" + n] = {
            {"actions", {{"1", "stop"}}},
            {"layers", json::array({json::array(
                           {json{{"frame", 1}, {"place", {{"name", "art"}, {"shape", "pot" + n}}}},
                            json{{"frame", 2}, {"place", {{"name", "art"}, {"shape", "potOn" + n}}}}})})}};
        const Point at = potAt(i);
        screen.push_back(place("btnC" + n, "symbol", "Pot" + n, at.x, at.y));
    }
    symbols["Screen"] = {{"layers", screen}};
    m["shapes"] = shapes;
    m["symbols"] = symbols;
    return m.dump();
}

void BM_FillFrame(benchmark::State& state) {
    benchtiming::BenchScreen screen("artroom-fill-bench", screenMovie(), OutputWidth, OutputHeight, OutputScale);
    if (!screen.error().empty()) {
        state.SkipWithError(screen.error().c_str());
        return;
    }
    HeadlessHost& host = screen.host();
    auto game = std::make_shared<Games::Print_Color2>();
    game->Init("btnA", RegionCount, Palette, std::vector<int>(RegionCount, -1), screen.root());
    if (!host.takeTrace().empty()) {
        state.SkipWithError("the screen lacks a region or a paint pot");
        return;
    }
    screen.frame(true);

    // A frame of the child's colouring: step s of a round of the first paint
    // pick and then the 24 regions in order; round r takes paint r % 4.
    constexpr int RoundLength = RegionCount + 1;
    auto tap = [&](long s) {
        const long round = s / RoundLength;
        const int k = static_cast<int>(s % RoundLength);
        host.click(k == 0 ? potAt(static_cast<int>(round % static_cast<long>(Palette.size())))
                          : Regions[k - 1].tap);
    };
    // One round untimed, to see that every tap reaches its region.
    long s = 0;
    for (; s < RoundLength; ++s) {
        tap(s);
        host.step();
        screen.frame();
    }
    if (!game->Check(std::vector<int>(RegionCount, 0))) {
        state.SkipWithError("a tap missed its region (see the trace)");
        return;
    }

    std::vector<double> ms, sky, clicked;  // every frame; those that fill the sky; those with a click
    ms.reserve(1 << 16);
    double fills = 0;
    benchtiming::FramePace pace(state.range(0) != 0);
    const long every = std::max<long>(1, state.range(1));
    long frameNo = 0;
    for (auto _ : state) {
        pace.wait();
        const bool clicks = frameNo++ % every == 0;
        const int k = static_cast<int>(s % RoundLength);
        const double t0 = threadCpuMs();
        if (clicks) tap(s++);
        host.step();
        screen.frame();
        ms.push_back(threadCpuMs() - t0);
        if (!clicks) continue;
        clicked.push_back(ms.back());
        if (k > 0) ++fills;
        if (k == 1) sky.push_back(ms.back());
    }
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    state.counters["sky_p50_ms"] = percentile(sky, 0.5);
    state.counters["fill_p99_ms"] = percentile(clicked, 0.99);
    state.counters["fills"] = fills;
    state.counters["drawn_share"] = screen.drawnShare(static_cast<double>(ms.size() + RoundLength + 1));
}
BENCHMARK(BM_FillFrame)
    ->ArgNames({"paced", "every"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 30})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace
