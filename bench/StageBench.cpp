// Costs of the runtime's core work: reading and instantiating a movie, one tick
// of a large tree, pointer hit tests on drawn pixels, and drawing one more line
// segment on a shape that already holds many.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "stage/movie/MovieData.h"
#include "stage/render/ShapeArt.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Shape.h"
#include "stage/scene/Stage.h"

using namespace stage;

namespace {

std::unique_ptr<Stage> quietStage() {
    auto s = std::make_unique<Stage>(StageConfig{}, makeSilentBackend());
    s->trace().setEcho(false);
    return s;
}

std::string flowerSvg(int i) {
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-40 -40 80 80'>"
           "<circle cx='0' cy='0' r='" + std::to_string(20 + i % 15) +
           "' fill='#FFD400' stroke='#3A2E39' stroke-width='5'/>"
           "<path d='M-30 0 Q0 -50 30 0 Q0 50 -30 0Z' fill='#FF7EB6' stroke='#3A2E39' stroke-width='4'/></svg>";
}

// A movie of 200 symbols: each places a shape (from 20 pieces of art) and the
// root places every symbol, with a tween on every fourth.
std::string movieOf200() {
    std::string s = R"({"format":2,"stage":{"width":1280,"height":720,"fps":60},"root":"Root","shapes":{)";
    for (int i = 0; i < 20; ++i) {
        if (i) s += ",";
        s += "\"art" + std::to_string(i) + "\":{\"svg\":\"" + flowerSvg(i) + "\"}";
    }
    s += R"(},"symbols":{"Root":{"frames":60,"layers":[)";
    for (int i = 0; i < 199; ++i) {
        if (i) s += ",";
        std::string n = std::to_string(i);
        std::string tween = i % 4 == 0 ? R"(,"tween":"inout")" : "";
        s += R"([{"frame":1,"place":{"name":"c)" + n + R"(","symbol":"S)" + n + R"(","x":)" +
             std::to_string(i * 6) + R"(,"y":100)" + tween + R"(}},{"frame":60,"place":{"name":"c)" + n +
             R"(","symbol":"S)" + n + R"(","x":)" + std::to_string(i * 6) + R"(,"y":600}}])";
    }
    s += "]}";
    for (int i = 0; i < 199; ++i) {
        std::string n = std::to_string(i);
        s += R"(,"S)" + n + R"(":{"frames":2,"actions":{"1":"stop"},"labels":{"on":2},"layers":[[{"frame":1,"place":{"name":"pic","shape":"art)" +
             std::to_string(i % 20) + R"("}}]]})";
    }
    s += "}}";
    return s;
}

void BM_ParseAndInstantiate200Symbols(benchmark::State& state) {
    auto st = quietStage();
    std::string bytes = movieOf200();
    for (auto _ : state) {
        ParseResult r = parseMovie(bytes, "bench.movie");
        auto movie = std::make_shared<MovieInstance>();
        movie->data = r.movie;
        movie->stage = st.get();
        auto root = instantiateSymbol(r.movie->root, movie, 0);
        benchmark::DoNotOptimize(root);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ParseAndInstantiate200Symbols)->Unit(benchmark::kMillisecond);

// 2,000 clips in a tree (40 groups of 50), of which 50 tween across 120 frames
// and the rest stand still.
void BM_TickOf2000ClipsWith50Tweens(benchmark::State& state) {
    auto st = quietStage();
    auto data = std::make_shared<MovieData>();
    auto& still = data->symbols["Still"];
    still.id = "Still";
    still.frames = 1;
    auto& tw = data->symbols["Tween"];
    tw.id = "Tween";
    tw.frames = 120;
    tw.layers.resize(1);
    Keyframe a, b;
    a.frame = 1;
    a.place.name = "dot";
    a.place.ref = "Still";
    a.place.tween = Ease::InOut;
    b = a;
    b.frame = 120;
    b.place.x = 300;
    b.place.rotation = 90;
    b.place.alpha = 0.5;
    tw.layers[0].keys = {a, b};
    auto movie = std::make_shared<MovieInstance>();
    movie->data = data;
    movie->stage = st.get();
    int made = 0;
    for (int g = 0; g < 40; ++g) {
        auto group = std::make_shared<Clip>();
        st->root()->addChild(group);
        for (int i = 0; i < 50; ++i, ++made) {
            bool tweening = made % 40 == 0;  // 50 of 2,000
            group->addChild(instantiateSymbol(tweening ? "Tween" : "Still", movie, 1));
        }
    }
    for (auto _ : state) st->tick();
}
BENCHMARK(BM_TickOf2000ClipsWith50Tweens)->Unit(benchmark::kMicrosecond);

// 10,000 pointer hit tests on a screen of 150 pieces of vector art.
void BM_10000DrawnPixelHitTests(benchmark::State& state) {
    auto st = quietStage();
    std::vector<std::shared_ptr<const ShapeArt>> arts;
    for (int i = 0; i < 10; ++i) {
        std::string err;
        arts.push_back(ShapeArt::fromSvg(flowerSvg(i), &err));
    }
    for (int i = 0; i < 150; ++i) {
        auto c = std::make_shared<Clip>();
        auto s = std::make_shared<Shape>(arts[static_cast<std::size_t>(i % 10)]);
        c->addChild(s);
        c->setPosition(40 + (i % 15) * 80, 60 + (i / 15) * 66);
        c->setRotation(i * 7);
        st->root()->addChild(c);
    }
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> x(0, 1280), y(0, 720);
    std::vector<Point> points(10000);
    for (auto& p : points) p = {x(rng), y(rng)};
    st->pointerTarget(points[0]);  // masks made on first use
    for (auto _ : state) {
        int hits = 0;
        for (auto& p : points) hits += st->pointerTarget(p) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_10000DrawnPixelHitTests)->Unit(benchmark::kMillisecond);

// 10,000 drawn-pixel tests of one turned and scaled piece of art.
void BM_10000ShapeHitTestsOnOneNode(benchmark::State& state) {
    auto st = quietStage();
    std::string err;
    auto c = std::make_shared<Clip>();
    c->addChild(std::make_shared<Shape>(ShapeArt::fromSvg(flowerSvg(3), &err)));
    c->setPosition(640, 360);
    c->setRotation(30);
    c->setScaleX(2.5);
    c->setScaleY(2.5);
    st->root()->addChild(c);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(540, 740), y(260, 460);
    std::vector<Point> points(10000);
    for (auto& p : points) p = {x(rng), y(rng)};
    c->hitTest(points[0], true);
    for (auto _ : state) {
        int hits = 0;
        for (auto& p : points) hits += c->hitTest(p, true);
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_10000ShapeHitTestsOnOneNode)->Unit(benchmark::kMillisecond);

// Drawing one more segment (and testing the point under it) on a shape that
// holds 100 or 20,000: the cost must not grow with the count.
void BM_AppendSegmentAfter(benchmark::State& state) {
    Shape s;
    s.setLineStyle(8, 0xE60027);
    s.moveTo(0, 0);
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> d(-6, 6);
    double px = 640, py = 360;
    for (int i = 0; i < state.range(0); ++i) {
        px = std::clamp(px + d(rng), 0.0, 1280.0);
        py = std::clamp(py + d(rng), 0.0, 720.0);
        s.lineTo(px, py);
    }
    for (auto _ : state) {
        px = std::clamp(px + d(rng), 0.0, 1280.0);
        py = std::clamp(py + d(rng), 0.0, 720.0);
        s.lineTo(px, py);
        benchmark::DoNotOptimize(s.hitOwnPixels({px, py}));
    }
}
BENCHMARK(BM_AppendSegmentAfter)->Arg(100)->Arg(20000);

}  // namespace
