#pragma once

// The screen of the free-drag tests and a way to build any of the four
// mechanics on it.
//
//   bg         the whole stage, drawn directly in the root
//   area0      200 x 200 centred on (400, 300): box 300 .. 500 x 200 .. 400
//   area1      200 x 200 centred on (560, 300): box 460 .. 660, over area0 where they meet
//   board      a clip at (900, 100) holding areaX at (50, 50): not a child of the root
//   btn0..2    bars 60 x 20 whose origin is their left end's middle, at
//              (100, 600), (250, 600), (400, 600)
//   btnRotate  80 x 80 centred on (1150, 650)

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestScreen.h"
#include "Tovrane/Games/Drag_Free_NoCopy.h"
#include "Tovrane/Games/Drag_Free_NoCopy_CountArea.h"
#include "Tovrane/Games/Drag_Free_NoCopy_CountAreaV2.h"
#include "Tovrane/Games/Drag_Free_NoCopy_PinBan.h"

namespace free_drag_test {

using games_test::mainMovie;
using games_test::place;
using games_test::square;
using stage::Point;

enum class Kind { Free, Count, CountV2, PinBan };

inline const char* className(Kind k) {
    switch (k) {
        case Kind::Free: return "Drag_Free_NoCopy";
        case Kind::Count: return "Drag_Free_NoCopy_CountArea";
        case Kind::CountV2: return "Drag_Free_NoCopy_CountAreaV2";
        case Kind::PinBan: return "Drag_Free_NoCopy_PinBan";
    }
    return "";
}

// What is on the screen; each object can be left out or changed.
struct Layout {
    int pieces = 3;
    int areas = 2;
    bool backdrop = true;
    bool board = true;
    enum class Rotate { None, Clip, Shape } rotate = Rotate::Clip;
    std::vector<std::string> extra;  // further places, on top
};

inline Point pieceStart(int i) { return Point{100.0 + 150 * i, 600}; }

inline std::string screenMovie(const Layout& l) {
    std::vector<std::string> layers;
    if (l.backdrop) layers.push_back(place("bg", "\"shape\": \"bg\"", 0, 0));
    const Point areaAt[] = {{400, 300}, {560, 300}, {400, 100}};
    for (int i = 0; i < l.areas && i < 3; ++i)
        layers.push_back(place("area" + std::to_string(i), "\"symbol\": \"Area\"", areaAt[i].x, areaAt[i].y));
    if (l.board) layers.push_back(place("board", "\"symbol\": \"Board\"", 900, 100));
    for (int i = 0; i < l.pieces; ++i)
        layers.push_back(
            place("btn" + std::to_string(i), "\"symbol\": \"Piece\"", pieceStart(i).x, pieceStart(i).y));
    if (l.rotate == Layout::Rotate::Clip)
        layers.push_back(place("btnRotate", "\"symbol\": \"Button\"", 1150, 650));
    else if (l.rotate == Layout::Rotate::Shape)
        layers.push_back(place("btnRotate", "\"shape\": \"button\"", 1150, 650));
    for (const auto& e : l.extra) layers.push_back(e);
    std::string screen;
    for (const auto& layer : layers) screen += (screen.empty() ? "" : ", ") + layer;
    return mainMovie(
        {"\"Screen\": {\"layers\": [" + screen + "]}",
         "\"Area\": {\"layers\": [" + place("art", "\"shape\": \"area\"", 0, 0) + "]}",
         "\"Board\": {\"layers\": [" + place("areaX", "\"symbol\": \"Area\"", 50, 50) + "]}",
         "\"Piece\": {\"layers\": [" + place("art", "\"shape\": \"bar\"", 0, -10) + "]}",
         "\"Button\": {\"layers\": [" + place("art", "\"shape\": \"button\"", 0, 0) + "]}"},
        {"\"bg\": " + square(1280, 720, "#DDEEFF", false), "\"area\": " + square(200, 200, "#FFE0A0", true),
         "\"bar\": " + square(60, 20, "#E03020", false), "\"button\": " + square(80, 80, "#3060C0", true)});
}

// The parameters of a build, for whichever mechanic takes them.
struct Params {
    int btnCount = 3;
    int areaCount = 2;
    std::vector<int> ans = {1, 0};
    std::vector<double> scales;
    double rotateTri = -1;
    bool resetRotation = true;
    bool setTop = false;
    bool isClose = true;
};

// One of the four mechanics, built, behind one face.
struct Built {
    std::shared_ptr<Games::Drag_Free_NoCopy> free;
    std::shared_ptr<Games::Drag_Free_NoCopy_CountArea> count;  // also the V2 one
    std::shared_ptr<Games::Drag_Free_NoCopy_CountAreaV2> v2;
    std::shared_ptr<Games::Drag_Free_NoCopy_PinBan> pinBan;

    void restart() const {
        if (free) free->Restart();
        if (count) count->Restart();
        if (pinBan) pinBan->Restart();
    }
    // The current piece of the mechanics that have one; null otherwise.
    std::shared_ptr<stage::Clip> current() const {
        if (free) return free->crtBtn;
        if (pinBan) return pinBan->crtBtn;
        return nullptr;
    }
    const std::vector<std::shared_ptr<stage::Clip>>& btns() const {
        return free ? free->btns : count ? count->btns : pinBan->btns;
    }
};

inline Built build(Kind kind, const stage::Node::Ptr& root, const Params& p = {}) {
    Built b;
    switch (kind) {
        case Kind::Free:
            b.free = std::make_shared<Games::Drag_Free_NoCopy>();
            b.free->InitGame(p.btnCount, "btn", root, p.scales, p.rotateTri, p.resetRotation);
            break;
        case Kind::Count:
            b.count = std::make_shared<Games::Drag_Free_NoCopy_CountArea>();
            b.count->InitGame("btn", "area", p.btnCount, p.areaCount, p.ans, root, p.setTop);
            break;
        case Kind::CountV2:
            b.v2 = std::make_shared<Games::Drag_Free_NoCopy_CountAreaV2>();
            b.count = b.v2;
            b.v2->InitGame("btn", "area", p.btnCount, p.areaCount, p.ans, root, p.setTop);
            break;
        case Kind::PinBan:
            b.pinBan = std::make_shared<Games::Drag_Free_NoCopy_PinBan>();
            b.pinBan->InitGame(p.btnCount, "btn", p.areaCount, root, p.scales, p.rotateTri, p.isClose);
            break;
    }
    return b;
}

inline bool anyHas(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class FreeDragScreen : public games_test::ScreenTest {
protected:
    void open(const Layout& layout = {}) { openMovie(screenMovie(layout)); }

    // A point on an unturned, unscaled piece's bar: its origin plus (30, 0).
    static Point grip(Point origin) { return Point{origin.x + 30, origin.y}; }
    Point origin(const std::string& name) const {
        auto n = node(name);
        return n ? Point{n->x(), n->y()} : Point{-1, -1};
    }
    // A child's drag of the piece from its grip to `to` (the pointer's last
    // point) through a point on the way, a tick after each move.
    void dragPiece(const std::string& name, Point to) {
        const Point from = grip(origin(name));
        host->drag({from, {(from.x + to.x) / 2, (from.y + to.y) / 2 + 7}, to});
    }
    // The same, ending with the piece's origin at `at`.
    void movePiece(const std::string& name, Point at) { dragPiece(name, grip(at)); }
    int stackIndex(const std::string& name) const { return root->childIndex(node(name).get()); }
    int topIndex() const { return static_cast<int>(root->childCount()) - 1; }
};

}  // namespace free_drag_test
