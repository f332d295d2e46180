#pragma once

// The screen of the click-to-switch tests: a row of items btn0, btn1, ...
// (frame f of an item shows look f) above a row of swatches color0, color1, ...
// (frame f shows paint f), each swatch with its selection mark `light` and,
// for the pressed look, as a btn_Color0_2 with its background `bg`.

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestScreen.h"
#include "Tovrane/btn_Color0_2.h"
#include "stage/scene/Clip.h"

// Its own namespace: another screen of the tests has helpers of the same
// names (itemAt), and one program may hold only one of each.
namespace click_switch_test {

using namespace games_test;

struct SwitchScreen {
    int items = 3;
    int itemFrames = 4;
    int swatches = 2;
    int swatchFrames = 3;
    std::set<int> missingItems;
    std::set<int> missingSwatches;
    std::set<int> unlit;       // swatches without their `light`
    bool pressedLook = false;  // every swatch a btn_Color0_2 with its `bg`
};

inline stage::Point itemAt(int i) { return {150.0 + 150 * i, 200}; }
inline stage::Point swatchAt(int k) { return {150.0 + 150 * k, 500}; }

// A timeline of one keyframe per frame, each placing the shape prefix + frame as `name`.
inline std::string framesLayer(const std::string& name, const std::string& prefix, int frames) {
    std::ostringstream s;
    s << "[";
    for (int f = 1; f <= frames; ++f)
        s << (f > 1 ? ", " : "") << R"({"frame": )" << f << R"(, "place": {"name": ")" << name
          << R"(", "shape": ")" << prefix << (f - 1) % 4 + 1 << R"("}})";
    s << "]";
    return s.str();
}

inline std::string switchMovie(const SwitchScreen& s) {
    std::vector<std::string> layers;
    for (int i = 0; i < s.items; ++i)
        if (!s.missingItems.count(i))
            layers.push_back(
                place("btn" + std::to_string(i), "\"symbol\": \"Item\"", itemAt(i).x, itemAt(i).y));
    for (int k = 0; k < s.swatches; ++k) {
        if (s.missingSwatches.count(k)) continue;
        const char* symbol = s.unlit.count(k) ? "\"symbol\": \"BareSwatch\"" : "\"symbol\": \"Swatch\"";
        layers.push_back(place("color" + std::to_string(k), symbol, swatchAt(k).x, swatchAt(k).y));
    }
    const std::string cls = s.pressedLook ? R"("class": "btn_Color0_2", )" : "";
    const std::string bg = s.pressedLook ? ", " + place("bg", "\"symbol\": \"Bg\"", 0, 40) : "";
    const std::string swatchBody = cls + "\"frames\": " + std::to_string(s.swatchFrames) +
                                   R"(, "actions": {"1": "stop"}, "layers": [)" +
                                   framesLayer("art", "paint", s.swatchFrames) + bg;
    return mainMovie(
        {"\"Screen\": {\"layers\": [" + join(layers) + "]}",
         "\"Item\": {\"frames\": " + std::to_string(s.itemFrames) +
             R"(, "actions": {"1": "stop"}, "layers": [)" + framesLayer("art", "look", s.itemFrames) + "]}",
         "\"Swatch\": {" + swatchBody + ", " + place("light", "\"symbol\": \"Light\"", 0, -50) + "]}",
         "\"BareSwatch\": {" + swatchBody + "]}",
         R"("Light": {"layers": [)" + place("ring", "\"shape\": \"ring\"", 0, 0) + "]}",
         R"("Bg": {"frames": 2, "actions": {"1": "stop"}, "layers": [)" + framesLayer("face", "bg", 2) +
             "]}"},
        {"\"look1\": " + square(80, 80, "#C8C8C8", true), "\"look2\": " + square(80, 80, "#E60027", true),
         "\"look3\": " + square(80, 80, "#94DD2F", true), "\"look4\": " + square(80, 80, "#2F6FDD", true),
         "\"paint1\": " + square(60, 60, "#E60027", true), "\"paint2\": " + square(60, 60, "#94DD2F", true),
         "\"paint3\": " + square(60, 60, "#2F6FDD", true), "\"paint4\": " + square(60, 60, "#FC9812", true),
         "\"bg1\": " + square(70, 16, "#FFFFFF", true), "\"bg2\": " + square(70, 16, "#404040", true),
         "\"ring\": " + square(30, 10, "#FFD400", true)});
}

class SwitchTest : public ScreenTest {
protected:
    void registerClasses(stage::ClassRegistry& classes) override {
        classes.add<Tovrane::btn_Color0_2>("btn_Color0_2");
    }
    void open(const SwitchScreen& s = {}) { openMovie(switchMovie(s)); }
    std::shared_ptr<stage::Clip> clip(const std::string& path) const {
        auto n = node(path);
        return n && n->kind() == stage::NodeKind::Clip ? std::static_pointer_cast<stage::Clip>(n) : nullptr;
    }
    int frameOf(const std::string& path) const {
        auto c = clip(path);
        return c ? c->currentFrame() : -1;
    }
    // The frames the first `count` items show.
    std::vector<int> itemFrames(int count = 3) const {
        std::vector<int> out;
        for (int i = 0; i < count; ++i) out.push_back(frameOf("btn" + std::to_string(i)));
        return out;
    }
    // A click through the stage, on a drawn point of the object.
    void clickOn(const std::string& path) {
        std::string error;
        ASSERT_TRUE(host->clickOn(path, error)) << path << ": " << error;
    }
};

}  // namespace click_switch_test
