#pragma once

// The line-matching screen of the tests: numbered items in two rows of four,
// and a decoration that is no item, on a stage with no backdrop (so that a
// pointer over the gaps is over empty stage, where the runtime reports no
// move). The screen root lies at the stage origin, unscaled: stage points are
// container points.
//
//   btn0 .. btn3  80 x 80 squares centred at (160 + 260 i, 200)
//   btn4 .. btn7  the same at (160 + 260 (i - 4), 460)
//   deco          a 160 x 120 picture centred at (1150, 620)

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestScreen.h"
#include "Tovrane/Games/Link_Single.h"
#include "stage/scene/Shape.h"

// Its own namespace: another screen of the tests has helpers of the same
// names (itemAt), and one program may hold only one of each.
namespace link_test {

using namespace games_test;

inline constexpr stage::Point kOnDeco{1150, 620};
inline constexpr stage::Point kEmpty{640, 650};  // over no drawn pixels

inline stage::Point itemAt(int i) { return {160.0 + 260.0 * (i % 4), 200.0 + 260.0 * (i / 4)}; }

struct LinkShape {
    int count = 4;
    std::string prefix = "btn";
    std::vector<int> missing;  // items the movie lacks
    std::vector<int> asShape;  // items that are a bare shape, not a clip
};

inline std::string linkMovie(const LinkShape& s) {
    auto listed = [](const std::vector<int>& v, int i) {
        return std::find(v.begin(), v.end(), i) != v.end();
    };
    std::vector<std::string> layers{place("deco", "\"symbol\": \"Deco\"", kOnDeco.x, kOnDeco.y)};
    for (int i = 0; i < s.count; ++i) {
        if (listed(s.missing, i)) continue;
        const auto at = itemAt(i);
        layers.push_back(place(s.prefix + std::to_string(i),
                               listed(s.asShape, i) ? "\"shape\": \"item\"" : "\"symbol\": \"Item\"", at.x,
                               at.y));
    }
    return mainMovie(
        {"\"Screen\": {\"layers\": [" + join(layers) + "]}",
         "\"Item\": {\"layers\": [" + place("art", "\"shape\": \"item\"", 0, 0) + "]}",
         "\"Deco\": {\"layers\": [" + place("art", "\"shape\": \"deco\"", 0, 0) + "]}"},
        {"\"item\": " + square(80, 80, "#4080C0", true), "\"deco\": " + square(160, 120, "#C0C080", true)});
}

// The one straight segment of a line, if it has one.
inline std::optional<stage::Segment> segmentOf(const std::shared_ptr<stage::Shape>& line) {
    if (!line || line->graphics().segments().size() != 1) return std::nullopt;
    return line->graphics().segments().front();
}

class LinkScreen : public ScreenTest {
protected:
    std::shared_ptr<Games::Link_Single> game;

    void build(const std::vector<int>& key, const LinkShape& shape = {}) {
        LinkShape s = shape;
        s.count = std::max<int>(s.count, static_cast<int>(key.size()));
        openMovie(linkMovie(s));
        game = std::make_shared<Games::Link_Single>();
        game->Init(s.prefix, key, root);
    }
    void TearDown() override {
        game.reset();
        ScreenTest::TearDown();
    }

    // The pointer goes to the item, a frame passes, and the item is clicked there.
    void clickItem(int i) {
        host->move(itemAt(i));
        host->step();
        host->click(itemAt(i));
    }
    void clickItems(const std::vector<int>& items) {
        for (int i : items) clickItem(i);
    }
    // The pointer to p and a frame.
    void hover(stage::Point p) {
        host->move(p);
        host->step();
    }
    int linkOf(int i) const { return game->linkOf(i).value_or(-1); }
    // The lines on display: the container's children that are drawn lines.
    std::vector<std::shared_ptr<stage::Shape>> shownLines() const {
        std::vector<std::shared_ptr<stage::Shape>> out;
        for (const auto& c : root->children())
            if (c->kind() == stage::NodeKind::Shape && c->name() == "line")
                out.push_back(std::static_pointer_cast<stage::Shape>(c));
        return out;
    }
    // The trace lines, without their speaker ("Link_Single in main.movie: ").
    std::vector<std::string> said() {
        std::vector<std::string> out;
        for (const auto& l : trace()) {
            const auto at = l.find(": ");
            out.push_back(at == std::string::npos ? l : l.substr(at + 2));
        }
        return out;
    }
};

}  // namespace link_test
