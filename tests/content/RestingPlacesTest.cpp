#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentTestSupport.h"
#include "checker/VolumeChecker.h"
#include "stage/movie/ClassRegistry.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Event.h"

using namespace checker;
using content_testing::TempDir;

namespace {

const char* kScreenFile = "Volume1/lession1/tanmi1.movie";

// A square button of 100 units, a ring one (a hole in its middle), and the
// piece that moves: a square of 40.
const char* kShapes = R"("shapes": {
  "big": {"svg": "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-50 -50 100 100'><rect x='-50' y='-50' width='100' height='100' fill='#2D63FA'/></svg>"},
  "ring": {"svg": "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-50 -50 100 100'><circle r='44' fill='none' stroke='#3A2E39' stroke-width='10'/></svg>"},
  "box": {"svg": "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-20 -20 40 40'><rect x='-20' y='-20' width='40' height='40' fill='#E60027'/></svg>"}
})";

struct Key {
    int frame;
    int x, y;
};

// One layer that moves the box through its keys, in a straight line from each to the next.
std::string layer(const std::string& name, const std::vector<Key>& keys) {
    std::string out = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Key& k = keys[i];
        out += std::string(i ? "," : "") + R"({"frame": )" + std::to_string(k.frame) +
               R"(, "place": {"name": ")" + name + R"(", "shape": "box", "x": )" + std::to_string(k.x) +
               R"(, "y": )" + std::to_string(k.y) + (i + 1 < keys.size() ? R"(, "tween": "linear")" : "") +
               "}}";
    }
    return out + "]";
}

std::string actions(const std::vector<int>& stops) {
    std::string out = "{";
    for (std::size_t i = 0; i < stops.size(); ++i)
        out += std::string(i ? "," : "") + "\"" + std::to_string(stops[i]) + "\": \"stop\"";
    return out + "}";
}

struct Screen {
    int frames = 60;
    std::vector<int> stops{1, 60};
    std::vector<Key> keys;
    std::string introShape = "big";
    bool hidden = false;  // the clip is hidden until a tap shows it
    bool card = false;    // a card that the controller listens to sits at 640,600
    std::string extraSymbols;
    std::string moverSymbol = "Mover";
};

// A screen with btnIntro at 80,80 and btnNext at 1200,360 (each 100 units square,
// so 30 to 130 and 1150 to 1250, 310 to 410), and the clip mc at the stage's origin.
std::string movie(const Screen& s) {
    std::string root = R"([{"frame": 1, "place": {"name": "btnIntro", "symbol": "Intro", "x": 80, "y": 80}}],
      [{"frame": 1, "place": {"name": "btnNext", "symbol": "Button", "x": 1200, "y": 360}}],
      [{"frame": 1, "place": {"name": "mc", "symbol": ")" +
                       s.moverSymbol + R"(", "takesPointer": false, "childrenTakePointer": false)" +
                       (s.hidden ? R"(, "visible": false)" : "") + "}}]";
    if (s.card)
        root += R"(, [{"frame": 1, "place": {"name": "btnT0", "symbol": "Card", "x": 640, "y": 600}}])";
    return R"({"format": 2, "root": "Root", "symbols": {
      "Root": {"class": "tanmi1", "layers": [)" +
           root + R"(]},
      "Button": {"frames": 2, "actions": {"1": "stop", "2": "stop"}, "layers": [[{"frame": 1, "place": {"shape": "big"}}]]},
      "Intro": {"frames": 2, "actions": {"1": "stop", "2": "stop"}, "layers": [[{"frame": 1, "place": {"shape": ")" +
           s.introShape + R"("}}]]},
      "Card": {"class": "tapcard", "layers": [[{"frame": 1, "place": {"shape": "big"}}]]},
      "Mover": {"frames": )" +
           std::to_string(s.frames) + R"(, "actions": )" + actions(s.stops) + R"(, "layers": [)" +
           layer("box", s.keys) + "]}" + s.extraSymbols + "}, " + kShapes + "}";
}

// The checker's lines about where things rest, for the screen alone.
std::vector<std::string> restingGaps(const std::string& movieText) {
    TempDir app;
    app.write(kScreenFile, movieText);
    Tovrane::RequirementRegistry needs;
    needs.add("tanmi1", [](int, Tovrane::MovieNeeds&) {});
    CheckOptions o;
    o.app = app.dir;
    o.requirements = &needs;
    o.checkButtons = true;
    o.registerClasses = [](stage::ClassRegistry& r) {
        r.add("tanmi1", [](const stage::ClipInit& init) { return std::make_shared<stage::Clip>(init); });
        // A card of the screen: its controller listens to it for taps.
        r.add("tapcard", [](const stage::ClipInit& init) {
            auto card = std::make_shared<stage::Clip>(init);
            card->addListener(stage::events::Click, [](stage::Event&) {});
            return card;
        });
    };
    VolumeChecker c(o);
    std::vector<std::string> out;
    for (const Gap& g : c.run())
        if (g.file == kScreenFile && (g.what.find("comes to rest") != std::string::npos ||
                                      g.what.find("ends its round") != std::string::npos ||
                                      g.what.find("on its way") != std::string::npos))
            out.push_back(g.object + ": " + g.what);
    return out;
}

struct Case {
    const char* what;
    Screen screen;
    std::vector<std::string> expected;  // each gap holds these words, in this order
};

const std::vector<Case>& cases() {
    static const std::vector<Case> table = [] {
        std::vector<Case> t;
        {
            Screen s;
            s.keys = {{1, 300, 300}, {40, 600, 300}};
            t.push_back({"a box that slides along and stops in the open", s, {}});
        }
        {
            Screen s;
            s.keys = {{1, 300, 360}, {40, 1200, 360}};
            t.push_back({"a box that stops on the next button",
                         s,
                         {"mc/box: comes to rest over btnNext (1180,340 to 1220,380, the button 1150,310 to "
                          "1250,410) at frame 60 "
                          "when mc plays from frame 2"}});
        }
        {
            Screen s;
            s.keys = {{1, 300, 200}, {40, 1290, 200}};
            t.push_back({"a box that stops half off the right edge",
                         s,
                         {"mc/box: comes to rest outside the 1280 x 720 stage (1270,180 to 1310,220, drawn "
                          "at 1281,181) at frame 60 "
                          "when mc plays from frame 2"}});
        }
        {
            // Off to the right through the next button, fast, and back in from there.
            Screen s;
            s.keys = {{1, 300, 360}, {2, 300, 360}, {12, 1500, 360}, {30, 1500, 360}, {40, 300, 360}};
            t.push_back({"a drive off the stage across the next button and back", s, {}});
        }
        {
            // Through the next button, but it waits there on its way (frames 20 to 45).
            Screen s;
            s.keys = {{1, 300, 360}, {2, 300, 360}, {20, 1200, 360}, {45, 1200, 360}, {58, 300, 360}};
            t.push_back({"a box that waits over the next button on its way",
                         s,
                         {"mc/box: stays over btnNext for ", " s on its way",
                          "when mc plays from frame 2; passing a button "
                          "may take 0.25 s at most"}});
        }
        {
            // Frame 30 is a stop: the second tap plays on from 31, back to the start.
            Screen s;
            s.stops = {1, 30, 60};
            s.keys = {{1, 300, 300}, {2, 300, 300}, {30, 80, 80}, {31, 80, 80}, {60, 300, 300}};
            t.push_back({"a stop half-way, over the speaker",
                         s,
                         {"mc/box: comes to rest over btnIntro", "at frame 30 when mc plays from frame 2"}});
        }
        {
            // No stop: it goes round, and the last frame is over the next button.
            Screen s;
            s.stops = {};
            s.keys = {{1, 300, 300}, {30, 1200, 360}};
            t.push_back({"a clip that loops, its last frame over the next button",
                         s,
                         {"mc/box: ends its round over btnNext",
                          "at the last frame (60) when mc plays from frame 1"}});
        }
        {
            // The speaker is a ring here: the box rests in its hole, over no drawn pixel of it.
            Screen s;
            s.introShape = "ring";
            s.keys = {{1, 300, 300}, {40, 80, 80}};
            t.push_back({"a box that rests in the hole of a ring button", s, {}});
        }
        {
            Screen s;
            s.hidden = true;
            s.keys = {{1, 300, 360}, {40, 1200, 360}};
            t.push_back(
                {"a hidden clip is judged as a tap shows it", s, {"mc/box: comes to rest over btnNext"}});
        }
        {
            Screen s;
            s.card = true;
            s.keys = {{1, 300, 300}, {40, 650, 590}};
            t.push_back({"a box that lands on a card of the screen",
                         s,
                         {"mc/box: comes to rest over btnT0", "at frame 60"}});
        }
        {
            // Falling past the card on the way is no fault: only standard buttons are kept clear on the way.
            Screen s;
            s.card = true;
            s.keys = {{1, 640, 300}, {2, 640, 300}, {20, 640, 600}, {45, 640, 600}, {60, 800, 650}};
            t.push_back({"a box that passes a card slowly and lands beside it", s, {}});
        }
        {
            // The clip stops at once; inside it, smoke rises past the top of the stage for ever.
            Screen s;
            s.moverSymbol = "Chimney";
            s.keys = {{1, 600, 100}, {20, 600, -100}};
            s.stops = {};
            s.extraSymbols = R"(, "Chimney": {"frames": 2, "actions": {"1": "stop", "2": "stop"},
                "layers": [[{"frame": 1, "place": {"name": "smoke", "symbol": "Mover"}}]]})";
            t.push_back({"smoke that rises out of the stage for ever rests nowhere", s, {}});
        }
        return t;
    }();
    return table;
}

}  // namespace

TEST(RestingPlaces, WhereTheThingsThatClipsMoveComeToRest) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        auto gaps = restingGaps(movie(c.screen));
        if (c.expected.empty()) {
            EXPECT_TRUE(gaps.empty()) << content_testing::joined(gaps);
            continue;
        }
        ASSERT_EQ(gaps.size(), 1u) << content_testing::joined(gaps);
        std::size_t at = 0;
        for (const std::string& words : c.expected) {
            std::size_t found = gaps[0].find(words, at);
            EXPECT_NE(found, std::string::npos) << "\"" << words << "\" in " << gaps[0];
            if (found != std::string::npos) at = found + words.size();
        }
    }
}

TEST(RestingPlaces, EveryStartOfAClipIsPlayedAndEachFaultIsSaidOnce) {
    // Two stops on the next button (frames 20 and 60): the first tap's stop and the
    // second's are both found, and each fault once, however often it is met.
    Screen s;
    s.stops = {1, 20, 60};
    s.keys = {{1, 300, 360}, {2, 300, 360}, {20, 1200, 360}, {40, 300, 200}, {60, 1290, 200}};
    auto gaps = restingGaps(movie(s));
    ASSERT_EQ(gaps.size(), 2u) << content_testing::joined(gaps);
    EXPECT_TRUE(content_testing::anyLineHas(
        gaps, {"mc/box: comes to rest over btnNext", "at frame 20 when mc plays from frame 2"}))
        << content_testing::joined(gaps);
    EXPECT_TRUE(content_testing::anyLineHas(gaps, {"mc/box: comes to rest outside the 1280 x 720 stage",
                                                   "at frame 60 when mc plays from frame 21"}))
        << content_testing::joined(gaps);
}
