/*
 * Builds the bench movies as JSON and writes each one as the main movie of a folder. A common base
 * holds the stage, the art and the root symbol "Screen"; the helpers then append layers to that
 * symbol, and the root's class and variant decide how it behaves when it is loaded. Symbols and
 * shapes refer to each other by name, so a name used in a placement must also be entered under
 * "symbols" or "shapes".
 */
#include "BenchMovies.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "stage/movie/MovieData.h"

namespace framereport {

namespace {

using nlohmann::json;

// Art of the kind the volume draws: bold outlines, flat fills, a few curves.
const char* const Art[] = {
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-40 -40 80 80'><g stroke='#3A2E39' stroke-width='3'>"
    "<circle cx='0' cy='-20' r='14' fill='#FF6FA8'/><circle cx='19' cy='-6' r='14' fill='#FF6FA8'/>"
    "<circle cx='12' cy='16' r='14' fill='#FF6FA8'/><circle cx='-12' cy='16' r='14' fill='#FF6FA8'/>"
    "<circle cx='-19' cy='-6' r='14' fill='#FF6FA8'/><circle r='10' fill='#FFD400'/></g></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-40 -40 80 80'><path d='M0,-36 L10,-11 L36,-11 "
    "L15,5 L23,32 L0,16 L-23,32 L-15,5 L-36,-11 L-10,-11 Z' fill='#FFD400' stroke='#3A2E39' stroke-width='3' "
    "stroke-linejoin='round'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-40 -40 80 80'><g stroke='#3A2E39' stroke-width='3' "
    "stroke-linejoin='round'><path d='M-30,-2 L0,-32 L30,-2 Z' fill='#E4572E'/><rect x='-24' y='-2' "
    "width='48' "
    "height='34' fill='#FFF1C9'/><rect x='-7' y='12' width='14' height='20' fill='#8B5A3C'/></g></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-40 -40 80 80'><g stroke='#3A2E39' stroke-width='3'>"
    "<path d='M22,0 L38,-14 L38,14 Z' fill='#2D63FA'/><ellipse cx='-4' cy='0' rx='28' ry='17' "
    "fill='#5FB7FF'/>"
    "<circle cx='-18' cy='-4' r='3' fill='#3A2E39'/></g></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-40 -40 80 80'><g stroke='#3A2E39' stroke-width='3'>"
    "<path d='M0,20 C-4,26 4,30 0,38' fill='none'/><ellipse cx='0' cy='-6' rx='22' ry='26' fill='#94DD2F'/>"
    "<path d='M-10,-20 C-6,-26 0,-28 6,-26' fill='none' stroke='#FFFFFF' stroke-width='4'/></g></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-40 -40 80 80'><defs><linearGradient id='g' x1='0' "
    "y1='0' x2='0' y2='1'><stop offset='0' stop-color='#FFB35C'/><stop offset='1' stop-color='#FC9812'/>"
    "</linearGradient></defs><path d='M-32,8 C-32,-8 -20,-16 -8,-12 C-4,-26 18,-28 22,-12 C34,-12 36,8 26,12 "
    "L-26,12 C-32,12 -32,10 -32,8 Z' fill='url(#g)' stroke='#3A2E39' stroke-width='3'/></svg>",
};
constexpr int ArtCount = static_cast<int>(sizeof(Art) / sizeof(Art[0]));

// The key says what kind of thing `ref` names: "shape" for an entry under "shapes", "symbol" for
// one under "symbols".
json place(const std::string& name, const std::string& key, const std::string& ref, double x, double y) {
    return json{{"name", name}, {key, ref}, {"x", x}, {"y", y}};
}

// Wraps a placement as a layer with a single key at frame 1; frames are counted from 1 here.
json oneFrameLayer(json placement) {
    return json::array({json{{"frame", 1}, {"place", std::move(placement)}}});
}

// The base that each bench movie starts from. `variant` goes to the root class as it is: the
// drawing board takes it as its number of segments, the other movies pass 0. The background goes
// in as the first layer and the helpers append after it.
json movie(const std::string& rootClass, int variant) {
    json m;
    m["format"] = stage::MovieFormatVersion;
    m["stage"] = {{"width", 1280}, {"height", 720}, {"fps", 60}};
    m["root"] = "Screen";
    m["symbols"]["Screen"] = {
        {"class", rootClass}, {"variant", variant}, {"frames", 1}, {"layers", json::array()}};
    m["shapes"]["paper"]["svg"] =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1280 720'><rect width='1280' height='720' "
        "fill='#CDEBFF'/><path d='M0,560 C300,520 700,600 1280,540 L1280,720 L0,720 Z' "
        "fill='#94DD2F'/></svg>";
    // Enters the art as art0, art1 and so on. Placements build the same names from an index modulo
    // ArtCount, so adding a piece to the table changes which art each of them gets.
    for (int i = 0; i < ArtCount; ++i) m["shapes"]["art" + std::to_string(i)]["svg"] = Art[i];
    m["symbols"]["Screen"]["layers"].push_back(oneFrameLayer(place("bg", "shape", "paper", 0, 0)));
    return m;
}

json& layers(json& m) { return m["symbols"]["Screen"]["layers"]; }

// Lays the shapes out in rows of 15, with art, scale and rotation derived from the index so that
// each run gets the same picture. Shape 35 is in column 5 of row 2, at x 50 + 5 * 84 = 470 and y
// 60 + 2 * 66 = 192; it takes art5 and scale 0.7, and as 35 divides by 7 it is turned by 455 % 360
// = 95 degrees.
void addStaticShapes(json& m) {
    for (int i = 0; i < StaticShapes; ++i) {
        json p = place("s" + std::to_string(i), "shape", "art" + std::to_string(i % ArtCount),
                       50 + (i % 15) * 84, 60 + (i / 15) * 66);
        const double scale = 0.7 + (i % 5) * 0.1;
        p["scaleX"] = scale;
        p["scaleY"] = scale;
        if (i % 7 == 0) p["rotation"] = (i * 13) % 360;
        layers(m).push_back(oneFrameLayer(std::move(p)));
    }
}

// A symbol of `frames` frames whose one child goes from `from` to `mid` and back.
json tweenSymbol(int frames, const std::string& key, const std::string& ref, const json& from,
                 const json& mid) {
    // Here update replaces the keys that both objects have and keeps the rest, so `from` may
    // override the position 0, 0 and `mid` needs to name only what changes. `frames` should be at
    // least 4, or the middle key falls on frame 1 with the first.
    json a = place("c", key, ref, 0, 0);
    a.update(from);
    a["tween"] = "linear";
    json b = a;
    b.update(mid);
    // The last key repeats the first pose, so the symbol can start over without a jump. It carries
    // no tween, as no key follows it.
    json c = a;
    c.erase("tween");
    json layer = json::array({json{{"frame", 1}, {"place", a}}, json{{"frame", frames / 2}, {"place", b}},
                              json{{"frame", frames}, {"place", c}}});
    return json{{"frames", frames}, {"layers", json::array({layer})}};
}

// Each tweening shape gets a symbol of its own. Number 23 uses art5, runs 40 + 3 * 10 = 70 frames,
// belongs to the growing group, and sits at x 90 + 3 * 115 = 435 and y 120 + 2 * 140 = 400.
void addAnimations(json& m) {
    for (int i = 0; i < TweeningShapes; ++i) {
        const std::string id = "Tween" + std::to_string(i);
        const std::string art = "art" + std::to_string(i % ArtCount);
        const int frames = 40 + (i % 4) * 10;
        json from = json::object(), mid;
        // The first 20 move, the next 10 grow and the rest turn, so changing TweeningShapes
        // changes only the size of the last group as long as it stays above 30.
        if (i < 20)
            mid = {{"x", 60 + (i % 3) * 20}, {"y", (i % 2) ? 20 : -20}};  // moving
        else if (i < 30)
            mid = {{"scaleX", 1.3}, {"scaleY", 1.3}};  // growing
        else
            mid = {{"rotation", 180}};  // turning
        m["symbols"][id] = tweenSymbol(frames, "shape", art, from, mid);
        layers(m).push_back(oneFrameLayer(
            place("t" + std::to_string(i), "symbol", id, 90 + (i % 10) * 115, 120 + (i / 10) * 140)));
    }
    // Three levels, each animating inside the one above: a swaying arm, a
    // sliding hand on it, a pulsing flower in the hand.
    m["symbols"]["Hand"] =
        tweenSymbol(20, "shape", "art0", json::object(), {{"scaleX", 1.4}, {"scaleY", 1.4}});
    // The hand, the arm and the nest run 20, 30 and 50 frames, lengths that come together again
    // only after 300 frames, or five seconds at 60 a second.
    m["symbols"]["Arm"] = tweenSymbol(30, "symbol", "Hand", {{"x", 0}}, {{"x", 40}});
    m["symbols"]["Nest"] = tweenSymbol(50, "symbol", "Arm", {{"rotation", -20}}, {{"rotation", 20}});
    for (int i = 0; i < NestedAnimations; ++i)
        layers(m).push_back(
            oneFrameLayer(place("n" + std::to_string(i), "symbol", "Nest", 80 + i * 120, 640)));
}

}  // namespace

int benchArtCount() { return ArtCount; }

// An index out of range gives the first piece instead of reading past the table.
const char* benchArt(int index) { return Art[index >= 0 && index < ArtCount ? index : 0]; }

const char* benchMovieName(BenchMovie movie) {
    switch (movie) {
        case BenchMovie::Idle: return "idle";
        case BenchMovie::Static: return "static";
        case BenchMovie::Animated: return "animated";
        case BenchMovie::Drawing: return "drawing";
    }
    return "?";
}

std::string benchMovieJson(BenchMovie which) {
    json m;
    switch (which) {
        case BenchMovie::Idle:
            m = movie("BenchScreen", 0);
            for (int i = 0; i < ArtCount; ++i)
                layers(m).push_back(oneFrameLayer(
                    place("s" + std::to_string(i), "shape", "art" + std::to_string(i), 200 + i * 160, 360)));
            // The box is 400 wide and starts at x 440, so the centred title has its middle at 640,
            // half the stage width.
            layers(m).push_back(oneFrameLayer(
                {{"name", "title"},
                 {"x", 440},
                 {"y", 120},
                 {"text",
                  {{"text", "Art Room"}, {"size", 64}, {"box", {0, 0, 400, 90}}, {"align", "center"}}}}));
            break;
        case BenchMovie::Static:
            m = movie("BenchScreen", 0);
            addStaticShapes(m);
            break;
        // The moving pieces are added to the static ones and replace none: 150 + 40 + 10
        // placements over the background.
        case BenchMovie::Animated:
            m = movie("BenchScreen", 0);
            addStaticShapes(m);
            addAnimations(m);
            break;
        case BenchMovie::Drawing: m = movie("BenchInk", DrawingSegments); break;
    }
    return m.dump();
}

bool writeBenchApp(BenchMovie movie, const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ofstream out(folder / "main.movie");
    out << benchMovieJson(movie);
    // Closing flushes the file, so the test after it also sees a write that failed late, on a full
    // disk for instance. A folder that could not be created shows up here as well, because the
    // file in it then fails to open.
    out.close();
    if (!out) {
        error = "cannot write " + (folder / "main.movie").string();
        return false;
    }
    return true;
}

}  // namespace framereport
