#pragma once

// A small screen for the copy-and-drag palette, written as a main movie and run
// on the headless host: the pointer goes through the stage as a child's would.
//
//   host        an empty clip at (50, 40): the copies go into it
//   mcCover     a frame 200 x 600 at (1000, 0), under the panel
//   panelHost   at (1000, 0): its background bg (200 x 1000) and three palette
//               pieces shown at half size, 40 x 40: btn0 (red, with txt "sun"),
//               btn1 (green, with txt "leaf"), btn2 (blue, no txt)
//   btnRotate   at (100, 650), btnMenu at (200, 650), menu at (600, 650)
//
// Without the panel the three pieces lie on the screen root at the same stage
// places. Art is 80 x 80, centred on each piece's registration point.

#include <sstream>
#include <string>
#include <vector>

#include "TestScreen.h"

namespace games_test {

struct ScreenShape {
    bool panel = true;          // the pieces in panelHost; else on the root
    bool rotate = true;         // btnRotate
    bool menuButton = true;     // btnMenu
    bool host = true;           // host
    double panelHeight = 1000;  // the height of bg, the panel's height
    int width = 1280, height = 720;
};

inline constexpr stage::Point kHostAt{50, 40};
inline constexpr stage::Point kPanelAt{1000, 0};
// Stage places of the palette pieces (the same with or without the panel).
inline stage::Point pieceAt(int i) { return {1100, 100 + 200.0 * i}; }
inline constexpr stage::Point kRotateAt{100, 650};
inline constexpr stage::Point kMenuAt{200, 650};
// A point on the panel's background, clear of the pieces.
inline constexpr stage::Point kPanelBackground{1020, 50};

// Piece colours, as the art draws them.
inline constexpr Rgb kRed{0xE0, 0x30, 0x20};
inline constexpr Rgb kGreen{0x20, 0xB0, 0x40};
inline constexpr Rgb kBlue{0x20, 0x50, 0xE0};

inline std::string screenMovie(const ScreenShape& shape) {
    std::vector<std::string> pieces;
    const stage::Point origin = shape.panel ? kPanelAt : stage::Point{0, 0};
    const char* kinds[] = {"PieceA", "PieceB", "PieceC"};
    for (int i = 0; i < 3; ++i)
        pieces.push_back(place("btn" + std::to_string(i), std::string("\"symbol\": \"") + kinds[i] + "\"",
                               pieceAt(i).x - origin.x, pieceAt(i).y - origin.y, 0.5));
    std::vector<std::string> root;
    if (shape.host) root.push_back(place("host", "\"symbol\": \"Holder\"", kHostAt.x, kHostAt.y));
    root.push_back(place("mcCover", "\"symbol\": \"Cover\"", kPanelAt.x, kPanelAt.y));
    if (shape.panel)
        root.push_back(place("panelHost", "\"symbol\": \"Panel\"", kPanelAt.x, kPanelAt.y));
    else
        root.insert(root.end(), pieces.begin(), pieces.end());
    if (shape.rotate) root.push_back(place("btnRotate", "\"symbol\": \"Button\"", kRotateAt.x, kRotateAt.y));
    if (shape.menuButton) root.push_back(place("btnMenu", "\"symbol\": \"Button\"", kMenuAt.x, kMenuAt.y));
    root.push_back(place("menu", "\"symbol\": \"Menu\"", 600, 650));
    std::vector<std::string> panel{place("bg", "\"symbol\": \"Bg\"", 0, 0)};
    panel.insert(panel.end(), pieces.begin(), pieces.end());

    std::ostringstream m;
    m << "{\"format\": 2, \"stage\": {\"width\": " << shape.width << ", \"height\": " << shape.height
      << ", \"fps\": 60}, \"root\": \"Screen\", \"symbols\": {\n"
      << "\"Screen\": {\"layers\": [" << join(root) << "]},\n"
      << "\"Holder\": {\"layers\": []},\n"
      << "\"Cover\": {\"layers\": [" << place("art", "\"shape\": \"cover\"", 0, 0) << "]},\n"
      << "\"Panel\": {\"layers\": [" << join(panel) << "]},\n"
      << "\"Bg\": {\"layers\": [" << place("art", "\"shape\": \"bg\"", 0, 0) << "]},\n"
      << "\"PieceA\": {\"layers\": [" << place("art", "\"shape\": \"red\"", 0, 0) << ", " << label("sun")
      << "]},\n"
      << "\"PieceB\": {\"layers\": [" << place("art", "\"shape\": \"green\"", 0, 0) << ", " << label("leaf")
      << "]},\n"
      << "\"PieceC\": {\"layers\": [" << place("art", "\"shape\": \"blue\"", 0, 0) << "]},\n"
      << "\"Button\": {\"layers\": [" << place("art", "\"shape\": \"button\"", 0, 0) << "]},\n"
      << "\"Menu\": {\"layers\": [" << place("art", "\"shape\": \"menu\"", 0, 0) << "]}\n"
      << "}, \"shapes\": {\n"
      << "\"cover\": " << square(200, 600, "#D8D0C0", false) << ",\n"
      << "\"bg\": " << square(200, shape.panelHeight, "#F4E8C8", false) << ",\n"
      << "\"red\": " << square(80, 80, "#E03020", true) << ",\n"
      << "\"green\": " << square(80, 80, "#20B040", true) << ",\n"
      << "\"blue\": " << square(80, 80, "#2050E0", true) << ",\n"
      << "\"button\": " << square(60, 60, "#FFB400", true) << ",\n"
      << "\"menu\": " << square(300, 60, "#A0A0FF", true) << "\n"
      << "}}";
    return m.str();
}

// The copy screen of a test on its own headless host.
class CopyScreen : public ScreenTest {
protected:
    void open(const ScreenShape& shape = {}) { openMovie(screenMovie(shape)); }

    stage::Node& hostClip() const { return *root->find("host"); }
    std::vector<stage::Node::Ptr> copies() const { return hostClip().children(); }

    // A press on a palette piece, a few moves to `to` with a tick after each,
    // and the release there: the gesture that makes a copy and puts it down.
    void dragFrom(stage::Point from, stage::Point to) {
        host->drag({from, {(from.x + to.x) / 2, (from.y + to.y) / 2}, to});
        host->step();
    }
};

}  // namespace games_test
