#pragma once

// Drag to fill on a small screen, the pointer going through the stage as a
// child's would. Unless a test says otherwise:
//
//   area0   200 x 200 centred on (300, 450)    box 200 .. 400, 350 .. 550
//   area1   200 x 200 centred on (700, 450)    box 600 .. 800, 350 .. 550
//   btn0    80 x 80 centred on (200, 150)
//   btn1    80 x 80 centred on (400, 150)
//   btn2    80 x 80 centred on (600, 150)
//
// The areas lie beneath the pieces. For the number pieces every piece and area
// holds a text field `txt` (80 x 20, centred). Other symbols: FarPiece, a piece
// drawn 150 to the right of its registration point, and Roof, 300 x 100.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestScreen.h"
#include "Tovrane/Games/MechanicListen.h"
#include "stage/scene/TextField.h"

// Kept apart from the other mechanics' screens, whose helpers share some names.
namespace drag_fill_test {

using namespace games_test;

// One object of the screen root, bottom to top in the order given.
struct Obj {
    std::string name, symbol;
    double x = 0, y = 0;
    std::string extra = {};  // more placement values: "\"rotation\": 30"
};

inline std::string put(const Obj& o) {
    std::ostringstream s;
    s << "[{\"frame\": 1, \"place\": {\"name\": \"" << o.name << "\", \"symbol\": \"" << o.symbol
      << "\", \"x\": " << o.x << ", \"y\": " << o.y << (o.extra.empty() ? "" : ", ") << o.extra << "}}]";
    return s.str();
}

inline std::vector<Obj> layout(bool numbers) {
    const std::string area = numbers ? "NumArea" : "Area", piece = numbers ? "NumPiece" : "Piece";
    return {{"area0", area, 300, 450},
            {"area1", area, 700, 450},
            {"btn0", piece, 200, 150},
            {"btn1", piece, 400, 150},
            {"btn2", piece, 600, 150}};
}

inline std::string screen(const std::vector<Obj>& objs) {
    std::vector<std::string> layers;
    for (const auto& o : objs) layers.push_back(put(o));
    auto art = [](const char* shape, double x = 0) {
        return place("art", std::string("\"shape\": \"") + shape + "\"", x, 0);
    };
    return mainMovie(
        {"\"Screen\": {\"layers\": [" + join(layers) + "]}", "\"Area\": {\"layers\": [" + art("area") + "]}",
         "\"NumArea\": {\"layers\": [" + art("area") + ", " + label("") + "]}",
         "\"Piece\": {\"layers\": [" + art("piece") + "]}",
         "\"NumPiece\": {\"layers\": [" + art("piece") + ", " + label("") + "]}",
         // Drawn 150 to the right of its registration point.
         "\"FarPiece\": {\"layers\": [" + art("piece", 150) + "]}",
         "\"Roof\": {\"layers\": [" + art("roof") + "]}"},
        {"\"area\": " + square(200, 200, "#FFE0A0", true), "\"piece\": " + square(80, 80, "#E03020", true),
         "\"roof\": " + square(300, 100, "#208040", true)});
}

inline std::string textOf(const stage::Node::Ptr& clip) {
    auto txt = clip ? clip->childByName("txt") : nullptr;
    if (!txt || txt->kind() != stage::NodeKind::Text) return "<none>";
    return std::static_pointer_cast<stage::TextField>(txt)->text();
}

class DragFillScreen : public ScreenTest {
protected:
    void open(const std::vector<Obj>& objs) { openMovie(screen(objs)); }
    stage::Point at(const std::string& name) const { return {node(name)->x(), node(name)->y()}; }
    int stackIndex(const std::string& name) const { return root->childIndex(node(name).get()); }
    // Presses at `grab`, moves there in steps with a tick after each, releases at `release`.
    void dragFrom(stage::Point grab, stage::Point release) {
        std::vector<stage::Point> path{grab};
        for (int k = 1; k <= 4; ++k)
            path.push_back({grab.x + (release.x - grab.x) * k / 4, grab.y + (release.y - grab.y) * k / 4});
        host->drag(path);
    }
    // Drags a piece by its origin so that the origin is let go at `to`.
    void dragPiece(const std::string& name, stage::Point to) { dragFrom(at(name), to); }
    std::string who(const char* mechanic) const { return Games::mechanicWho(mechanic, root.get()) + ": "; }
    std::vector<std::string> lines(const char* mechanic, const std::vector<std::string>& texts) const {
        std::vector<std::string> out;
        for (const auto& t : texts) out.push_back(who(mechanic) + t);
        return out;
    }
};

inline void expectAt(const stage::Node::Ptr& n, stage::Point p) {
    EXPECT_DOUBLE_EQ(n->x(), p.x) << n->name();
    EXPECT_DOUBLE_EQ(n->y(), p.y) << n->name();
}

}  // namespace drag_fill_test
