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

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Tovrane/Common.h"
#include "stage/TestSupport.h"
#include "stage/host/HeadlessHost.h"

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
struct Rgb {
    int r, g, b;
};
inline constexpr Rgb kRed{0xE0, 0x30, 0x20};
inline constexpr Rgb kGreen{0x20, 0xB0, 0x40};
inline constexpr Rgb kBlue{0x20, 0x50, 0xE0};

inline std::string square(double w, double h, const char* fill, bool centred) {
    std::ostringstream s;
    const double x = centred ? -w / 2 : 0, y = centred ? -h / 2 : 0;
    s << "{\"svg\": \"<svg xmlns='http://www.w3.org/2000/svg' viewBox='" << x << ' ' << y << ' ' << w << ' '
      << h << "'><rect x='" << x << "' y='" << y << "' width='" << w << "' height='" << h << "' fill='"
      << fill << "'/></svg>\"}";
    return s.str();
}

inline std::string place(const std::string& name, const std::string& what, double x, double y,
                         double scale = 1) {
    std::ostringstream s;
    s << "[{\"frame\": 1, \"place\": {\"name\": \"" << name << "\", " << what << ", \"x\": " << x
      << ", \"y\": " << y << ", \"scaleX\": " << scale << ", \"scaleY\": " << scale << "}}]";
    return s.str();
}

inline std::string label(const char* text) {
    return std::string("[{\"frame\": 1, \"place\": {\"name\": \"txt\", \"text\": {\"text\": \"") + text +
           "\", \"size\": 14, \"box\": [-40, -10, 80, 20]}}}]";
}

inline std::string screenMovie(const ScreenShape& shape) {
    auto join = [](const std::vector<std::string>& layers) {
        std::string out;
        for (const auto& l : layers) out += (out.empty() ? "" : ",\n") + l;
        return out;
    };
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

// The screen of a test on its own headless host, with the shared services
// attached to it and fresh for each test.
class CopyScreen : public ::testing::Test {
protected:
    testing_support::TempApp app;
    std::unique_ptr<stage::HeadlessHost> host;
    stage::Node::Ptr root;

    void open(const ScreenShape& shape = {}) {
        Tovrane::Common::resetForTests();
        app.write("main.movie", screenMovie(shape));
        host = std::make_unique<stage::HeadlessHost>(app.dir.string());
        std::string error;
        ASSERT_TRUE(host->loadMain(error)) << error;
        Tovrane::Common::getInstance()->attach(host->stage());
        root = host->mainRoot();
        ASSERT_NE(root, nullptr);
        host->takeTrace();
    }
    void TearDown() override {
        root.reset();
        host.reset();
        Tovrane::Common::resetForTests();
    }

    stage::Node::Ptr node(const std::string& path) const { return root->find(path); }
    stage::Node& hostClip() const { return *root->find("host"); }
    std::vector<stage::Node::Ptr> copies() const { return hostClip().children(); }

    // A press on a palette piece, a few moves to `to` with a tick after each,
    // and the release there: the gesture that makes a copy and puts it down.
    void dragFrom(stage::Point from, stage::Point to) {
        host->drag({from, {(from.x + to.x) / 2, (from.y + to.y) / 2}, to});
        host->step();
    }
    std::vector<std::string> trace() { return host->takeTrace(); }
};

// The pixel at a stage point of a rendered snapshot.
struct Snapshot {
    cairo_surface_t* image = nullptr;
    explicit Snapshot(const std::string& file) : image(cairo_image_surface_create_from_png(file.c_str())) {}
    ~Snapshot() {
        if (image) cairo_surface_destroy(image);
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    bool ok() const { return image && cairo_surface_status(image) == CAIRO_STATUS_SUCCESS; }
    Rgb at(int x, int y) const {
        cairo_surface_flush(image);
        const unsigned char* row =
            cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(row)[x];
        return Rgb{static_cast<int>((px >> 16) & 0xFF), static_cast<int>((px >> 8) & 0xFF),
                   static_cast<int>(px & 0xFF)};
    }
};

inline bool near(Rgb a, Rgb b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& out, Rgb c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

}  // namespace games_test
