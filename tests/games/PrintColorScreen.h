#pragma once

// The small screen of the colouring-in tests, written as a main movie and run
// on the headless host, every pick and fill a click through the stage.
//
//   bg      the whole stage, bottom-most
//   btnA i  a region at (100 + 120 i, 120): a round patch 90 across in a 100 x
//           100 box (its corners transparent) with a small square detail of
//           another colour at its centre and a half-transparent band along the
//           bottom of the box, placed with a magenta tint and half transparent,
//           as a picture can come from the content
//   btnC i  a swatch at (1220, 30 + 60 i): frame 1 pale, frame 2 dark, stopped

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestScreen.h"
#include "Tovrane/Games/Print_Color2.h"

namespace print_color_test {

using Games::Print_Color2;
using games_test::join;
using games_test::mainMovie;
using games_test::place;
using games_test::square;
using stage::Point;

inline constexpr std::uint32_t kRed = 0xE60027, kYellow = 0xFFFF00, kBlue = 0x0000FF;
inline const std::vector<std::uint32_t> kThree{kRed, kYellow, kBlue};
inline constexpr games_test::Rgb kBackdrop{0x80, 0x90, 0xA0};

inline bool contains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

inline Point itemAt(int i) { return {100 + 120.0 * i, 120}; }
inline Point swatchAt(int i) { return {1220, 30 + 60.0 * i}; }

struct Screen {
    std::string prefix = "btnA";
    int items = 3;
    int swatches = 3;
    std::vector<int> withoutItems;     // left out of the movie
    std::vector<int> withoutSwatches;  // likewise
    int swatchFrames = 2;
    bool plainRegions = false;  // regions of the round patch alone, one picture each
};

inline bool listed(const std::vector<int>& list, int i) {
    return std::find(list.begin(), list.end(), i) != list.end();
}

inline std::string colourMovie(const Screen& s) {
    std::vector<std::string> screen{place("bg", "\"shape\": \"bg\"", 0, 0)};
    for (int i = 0; i < s.items; ++i) {
        if (listed(s.withoutItems, i)) continue;
        const Point at = itemAt(i);
        screen.push_back(
            place(s.prefix + std::to_string(i),
                  std::string(s.plainRegions ? R"("symbol": "Plain")" : R"("symbol": "Region")") +
                      R"(, "alpha": 0.5, "color": {"tint": "#FF00FF", "amount": 0.5})",
                  at.x, at.y));
    }
    for (int i = 0; i < s.swatches; ++i) {
        if (listed(s.withoutSwatches, i)) continue;
        const Point at = swatchAt(i);
        screen.push_back(place("btnC" + std::to_string(i), "\"symbol\": \"Swatch\"", at.x, at.y));
    }
    std::string swatch = R"({"actions": {"1": "stop"}, "layers": [[)"
                         R"({"frame": 1, "place": {"name": "art", "shape": "off", "x": 0, "y": 0}})";
    if (s.swatchFrames > 1)
        swatch += R"(, {"frame": 2, "place": {"name": "art", "shape": "on", "x": 0, "y": 0}})";
    swatch += "]]}";
    return mainMovie(
        {"\"Screen\": {\"layers\": [" + join(screen) + "]}",
         "\"Region\": {\"layers\": [" + place("patch", "\"shape\": \"patch\"", 0, 0) + ", " +
             place("detail", "\"shape\": \"detail\"", 0, 0) + ", " +
             place("veil", "\"shape\": \"veil\"", 0, 0) + "]}",
         "\"Plain\": {\"layers\": [" + place("patch", "\"shape\": \"patch\"", 0, 0) + "]}",
         "\"Swatch\": " + swatch},
        {"\"bg\": " + square(1280, 720, "#8090A0", false),
         "\"patch\": {\"svg\": \"<svg xmlns='http://www.w3.org/2000/svg' viewBox='-50 -50 100 100'>"
         "<circle cx='0' cy='0' r='45' fill='#30A050'/></svg>\"}",
         "\"veil\": {\"svg\": \"<svg xmlns='http://www.w3.org/2000/svg' viewBox='-50 40 100 10'>"
         "<rect x='-50' y='40' width='100' height='10' fill='#000000' fill-opacity='0.5'/></svg>\"}",
         "\"detail\": " + square(20, 20, "#202020", true), "\"off\": " + square(50, 50, "#E0E0E0", true),
         "\"on\": " + square(50, 50, "#404040", true)});
}

// The colour a region shows when its colour setting makes it a flat, opaque
// silhouette of one colour; -1 for any other setting.
inline long silhouette(const stage::Node& n) {
    const auto& c = n.colorSetting();
    if (c.multiply != stage::ColorSetting::Channels{0, 0, 0, 1} || c.add.alpha != 0 || n.alpha() != 1)
        return -1;
    return (static_cast<long>(c.add.red) << 16) | (static_cast<long>(c.add.green) << 8) |
           static_cast<long>(c.add.blue);
}

class PrintColorTest : public games_test::ScreenTest {
protected:
    std::shared_ptr<Print_Color2> game;

    void build(const std::vector<std::uint32_t>& palette, const std::optional<std::vector<int>>& key,
               Screen s = {}, std::uint32_t defaultColor = Print_Color2::White) {
        openMovie(colourMovie(s));
        game = std::make_shared<Print_Color2>();
        game->Init(s.prefix, s.items, palette, key, root, defaultColor);
    }
    void pick(int swatch) { host->click(swatchAt(swatch)); }
    void fillItem(int item) { host->click(itemAt(item)); }
    long shown(int item) { return silhouette(*node("btnA" + std::to_string(item))); }
    int record(int item) { return Print_Color2::recordOf(*node("btnA" + std::to_string(item))); }
    // The frame a swatch shows, 0 for one the movie lacks.
    int frameOf(int swatch) {
        auto n = node("btnC" + std::to_string(swatch));
        return n && n->kind() == stage::NodeKind::Clip
                   ? std::static_pointer_cast<stage::Clip>(n)->currentFrame()
                   : 0;
    }
    std::vector<int> frames(int swatches) {
        std::vector<int> out;
        for (int i = 0; i < swatches; ++i) out.push_back(frameOf(i));
        return out;
    }
};

}  // namespace print_color_test
