/*
 * Checks the twenty variants of the tanmi1 explore screen against a table that gives, for each,
 * its buttons, its clips and the state expected after each action. State strings such as "mc>lb1"
 * are split into words, parsed, and compared with snapshots of the live clips; the same rows drive
 * the parameterised tests of behaviour, of button geometry and of declared requirements. The sound
 * and trace logs are emptied by reading them, so a test reads and drops old lines just before the
 * action it judges. Separate tests cover interrupting a playing clip or sound. A small generated
 * movie then stands in for lesson 1's screen, to show how missing objects and an unknown variant
 * are reported.
 */
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "Codes/Register.h"
#include "Tovrane/CustomEvent.h"
#include "Tovrane/MsgEvent.h"
#include "LessonScreen.h"
#include "shell/ShellFixture.h"

using namespace shell_test;

namespace {

// One variant of the first explore screen, as the lesson of the same number
// carries it in the built volume.
//
// Clip states are written as space-separated words, one per clip:
//   mc=3     stopped at frame 3, shown
//   mc>2     playing on from frame 2 (it shows frame 2 right after the click)
//   mc>lb1   playing on from its label lb1
//   mc       as it was before the step (frame, playing, shown)
//   ~...     the same, hidden: "~mc=1" hidden at frame 1, "~mc" hidden, frame kept
struct Row {
    // Also used as the lesson number to open, so row N relies on lesson N carrying variant N; the
    // test checks this on the opened screen.
    int variant;
    // The order matters: button k is matched with presses[k], with game sound k + 1 and, where
    // chosenOnTop is set, with clips[k].
    std::vector<std::string> buttons;
    // Instance names on the screen. Each state string below must name as many clips as are listed
    // here, or the comparison fails.
    std::vector<std::string> clips;
    std::string atStart;
    std::vector<std::string> presses;  // right after pressing each button, in order
    bool gameSounds;                   // button k plays TanMi1_Sd(k + 1)
    std::string afterRestart;
    bool restartCuts;  // Restart silences the channel, so the DJ sound of btnRestart stops at once
    // After button k is pressed, clips[k] must be the last child of the screen, so such a row
    // needs a clip for each button.
    bool chosenOnTop = false;
    bool titleAgain = false;  // the title is silenced and started again at the start
};

// GoogleTest prints a failing parameter through this operator; without it the row would appear as
// a dump of bytes.
std::ostream& operator<<(std::ostream& out, const Row& row) { return out << "variant " << row.variant; }

// A function-local static is built on the first call, so the table does not depend on the order in
// which globals are set up. The last two flags may be left out and are then false: variant 12 ends
// in "true, true" for restartCuts and chosenOnTop, while variant 3 writes "true, false, true" to
// reach titleAgain.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {1, {"btnT0", "btnT1"}, {"mc"}, "mc=1", {"mc>lb1", "mc>lb2"}, false, "mc=1", false},
        // Exclusive play: the other clip goes back to frame 1.
        {2,
         {"btnT0", "btnT1"},
         {"mc0", "mc1"},
         "mc0=1 mc1=1",
         {"mc0>2 mc1=1", "mc0=1 mc1>2"},
         true,
         "mc0=1 mc1=1",
         true},
        {3, {"btnT0"}, {"mc"}, "~mc=1", {"mc>2"}, true, "~mc=1", true, false, true},
        {4, {"btn0", "btn1", "btn2"}, {"mc"}, "mc=1", {"mc>lb1", "mc>lb2", "mc>lb3"}, true, "mc=1", true},
        // Only the chosen clip stays in view; Restart shows all four again.
        {5,
         {"btnT0", "btnT1", "btnT2", "btnT3"},
         {"mc0", "mc1", "mc2", "mc3"},
         "mc0=1 mc1=1 mc2=1 mc3=1",
         {"mc0>2 ~mc1=1 ~mc2=1 ~mc3=1", "~mc0=1 mc1>2 ~mc2=1 ~mc3=1", "~mc0=1 ~mc1=1 mc2>2 ~mc3=1",
          "~mc0=1 ~mc1=1 ~mc2=1 mc3>2"},
         true,
         "mc0=1 mc1=1 mc2=1 mc3=1",
         false},
        {6, {"btnT0"}, {"mc"}, "mc=1", {"mc>2"}, false, "mc=1", false},
        {7, {"btnT0", "btnT1"}, {"mc0"}, "mc0=1", {"mc0=2", "mc0=3"}, true, "mc0=1", true},
        {8, {"btnT0", "btnT1"}, {"mc"}, "mc=1", {"mc=2", "mc=3"}, true, "mc=1", true},
        // Hidden until pressed; the others are left as they are; Restart hides them, frames kept.
        {9,
         {"btn0", "btn1", "btn2"},
         {"mc0", "mc1", "mc2"},
         "~mc0=1 ~mc1=1 ~mc2=1",
         {"mc0>2 ~mc1 ~mc2", "mc0 mc1>2 ~mc2", "mc0 mc1 mc2>2"},
         true,
         "~mc0 ~mc1 ~mc2",
         true},
        {10,
         {"btn0", "btn1"},
         {"mc0", "mc1"},
         "mc0=1 mc1=1",
         {"mc0>lb0 mc1=1", "mc0 mc1>lb0"},
         true,
         "mc0=1 mc1=1",
         true},
        {11, {"btnT0", "btnT1"}, {"mc"}, "mc=1", {"mc>lb_0", "mc>lb_1"}, true, "mc=1", true},
        {12,
         {"btnT0", "btnT1", "btnT2"},
         {"mc0", "mc1", "mc2"},
         "mc0=1 mc1=1 mc2=1",
         {"mc0>2 mc1=1 mc2=1", "mc0=1 mc1>2 mc2=1", "mc0=1 mc1=1 mc2>2"},
         true,
         "mc0=1 mc1=1 mc2=1",
         true,
         true},
        {13, {"btnT0", "btnT1"}, {"mc"}, "mc=1", {"mc=2", "mc=3"}, false, "mc=1", false},
        // No clips: the buttons only speak.
        {14, {"btn0", "btn1", "btn2"}, {}, "", {"", "", ""}, true, "", true},
        {15,
         {"btn0", "btn1", "btn2", "btn3"},
         {"mc0", "mc1", "mc2", "mc3"},
         "mc0=1 mc1=1 mc2=1 mc3=1",
         {"mc0>2 mc1 mc2 mc3", "mc0 mc1>2 mc2 mc3", "mc0 mc1 mc2>2 mc3", "mc0 mc1 mc2 mc3>2"},
         false,
         "mc0=1 mc1=1 mc2=1 mc3=1",
         false},
        {16,
         {"btnT0", "btnT1"},
         {"mc0", "mc1"},
         "mc0=1 mc1=1",
         {"mc0>2 mc1=1", "mc0=1 mc1>2"},
         true,
         "mc0=1 mc1=1",
         true},
        // The clips bear the names btn0 to btn2; the buttons are btnT0 to btnT2.
        {17,
         {"btnT0", "btnT1", "btnT2"},
         {"btn0", "btn1", "btn2"},
         "btn0=1 btn1=1 btn2=1",
         {"btn0>2 btn1 btn2", "btn0 btn1>2 btn2", "btn0 btn1 btn2>2"},
         true,
         "btn0=1 btn1=1 btn2=1",
         true},
        {18, {"btn0", "btn1", "btn2"}, {"mc"}, "mc=1", {"mc>lb1", "mc>lb2", "mc>lb3"}, false, "mc=1", false},
        {19,
         {"btnT0", "btnT1", "btnT2"},
         {"mc0", "mc1", "mc2"},
         "mc0=1 mc1=1 mc2=1",
         {"mc0>2 mc1=1 mc2=1", "mc0=1 mc1>2 mc2=1", "mc0=1 mc1=1 mc2>2"},
         true,
         "mc0=1 mc1=1 mc2=1",
         true},
        {20, {"btn0"}, {"mc"}, "mc=1", {"mc>lb1"}, false, "mc=1", false},
    };
    return table;
}

// Splits on whitespace. Empty text gives no words, which is what variant 14 needs: its "" states
// match a screen with no clips.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// One word of a clip state, taken apart.
struct Expected {
    std::string clip;
    bool hidden = false;
    char op = 0;         // '=' stopped at, '>' playing from, 0 unchanged
    std::string target;  // a frame number or a label
};

// Takes the word by value because the leading ~ is cut off it. "~mc0=1" becomes clip "mc0",
// hidden, op '=', target "1"; "mc>lb1" becomes clip "mc", shown, op '>', target "lb1"; plain "mc"
// keeps op 0 and an empty target.
Expected parse(std::string word) {
    Expected e;
    if (!word.empty() && word[0] == '~') {
        e.hidden = true;
        word.erase(0, 1);
    }
    auto at = word.find_first_of("=>");
    // When there is no operator, at is npos and substr takes the whole word as the name.
    e.clip = word.substr(0, at);
    if (at != std::string::npos) {
        e.op = word[at];
        e.target = word.substr(at + 1);
    }
    return e;
}

// A target made of digits alone is a frame number; the rest are looked up as labels, so "lb1" is a
// label despite its digit. The empty check matters because all_of is true for an empty string and
// stoi would then throw.
int frameOf(const stage::Clip& clip, const std::string& target) {
    if (!target.empty() && std::all_of(target.begin(), target.end(), ::isdigit)) return std::stoi(target);
    return clip.frameOfLabel(target);
}

// What a state word can be compared with, copied out of a clip at one moment.
struct Look {
    int frame = 0;
    bool playing = false;
    bool visible = false;
};

using Clips = std::map<std::string, std::shared_ptr<stage::Clip>>;
using Looks = std::map<std::string, Look>;

// Copies values rather than keeping the clips, so a snapshot taken before a press still holds the
// old frames once the clips have moved on.
Looks looksOf(const Clips& clips) {
    Looks out;
    for (const auto& [name, c] : clips) out[name] = {c->currentFrame(), c->isPlaying(), c->visible()};
    return out;
}

::testing::AssertionResult looksMatch(const Clips& clips, const Looks& before, const std::string& wanted) {
    const auto now = looksOf(clips);
    const auto expected = words(wanted);
    // A clip left out of a state string fails here instead of going unchecked.
    if (expected.size() != clips.size())
        return ::testing::AssertionFailure()
               << "\"" << wanted << "\" names " << expected.size() << " of " << clips.size() << " clips";
    for (const auto& word : expected) {
        const Expected e = parse(word);
        auto it = clips.find(e.clip);
        if (it == clips.end()) return ::testing::AssertionFailure() << "no clip " << e.clip;
        const Look& look = now.at(e.clip);
        // The earlier snapshot must come from the same set of clips, since at() throws for a name
        // it does not hold.
        const Look& was = before.at(e.clip);
        auto fail = [&](const std::string& what) {
            return ::testing::AssertionFailure()
                   << word << ": " << what << " (frame " << look.frame
                   << (look.playing ? ", playing" : ", stopped") << (look.visible ? ", shown)" : ", hidden)");
        };
        // visible and hidden are opposites, so equal values mean a mismatch: shown while ~ was
        // written, or hidden without it.
        if (look.visible == e.hidden) return fail(e.hidden ? "should be hidden" : "should be shown");
        // A bare word compares frame and playing with the earlier snapshot, but visibility has
        // already been judged by the word itself. In variant 9 "mc0" after the second press
        // therefore demands that mc0 is shown, whatever it was before.
        if (e.op == 0) {
            if (look.frame != was.frame || look.playing != was.playing)
                return fail("should be left at frame " + std::to_string(was.frame));
            continue;
        }
        const int frame = frameOf(*it->second, e.target);
        // Frames count from 1, so a smaller result means the target names nothing usable in this
        // clip. Saying so is clearer than a failed frame comparison.
        if (frame < 1) return fail("the clip has no frame " + e.target);
        if (look.frame != frame) return fail("should be at frame " + std::to_string(frame));
        if (look.playing != (e.op == '>')) return fail(e.op == '>' ? "should play" : "should be stopped");
    }
    return ::testing::AssertionSuccess();
}

// Whether the clip ended a played animation on a stop of its own, inside the
// part of its timeline that begins at `from` (before the next label).
::testing::AssertionResult restsInItsPart(const stage::Clip& clip, int from) {
    const auto* symbol = clip.symbol();
    if (!symbol) return ::testing::AssertionFailure() << "no symbol";
    // end is one past the last frame of the part and shrinks to the nearest label after from. In a
    // clip of three frames with lb1 at 2 and lb2 at 3, starting from 2 gives end 3, and starting
    // from 3 finds no later label and keeps end 4.
    int end = clip.frameCount() + 1;
    for (const auto& [label, f] : symbol->labels)
        if (f > from) end = std::min(end, f);
    const int at = clip.currentFrame();
    if (clip.isPlaying()) return ::testing::AssertionFailure() << "still playing at frame " << at;
    if (at < from || at >= end)
        return ::testing::AssertionFailure()
               << "came to rest at frame " << at << ", outside frames " << from << " to " << end - 1;
    // Being stopped is not enough: the frame must carry a stop action, which tells a clip that ran
    // to its own end from one halted by other means.
    auto actions = symbol->actions.find(at);
    const bool stops =
        actions != symbol->actions.end() &&
        std::any_of(actions->second.begin(), actions->second.end(),
                    [](const stage::FrameAction& a) { return a.kind == stage::FrameAction::Kind::Stop; });
    if (!stops) return ::testing::AssertionFailure() << "frame " << at << " has no stop";
    return ::testing::AssertionSuccess();
}

// A lesson's first explore screen, behind the menu's second entry.
class ExploreScreen : public LessonScreen {
protected:
    std::vector<std::string> open(int lesson) { return openEntry(lesson, 2); }
    // A clip that is not found is reported and left out of the map, so the caller must compare the
    // sizes before looking names up with at().
    Clips clipsOf(const Row& row) const {
        Clips out;
        for (const auto& name : row.clips) {
            auto c = shell->clip(path(name));
            EXPECT_NE(c, nullptr) << name;
            if (c) out[name] = c;
        }
        return out;
    }
    // What the channel plays now, as the stop line the next sound call writes.
    std::vector<std::string> stopOfPlaying() {
        // Has to be called before the click, because the click may replace what the channel plays.
        // With nothing playing it returns no line, so a sound that has already ended is not
        // expected to be stopped.
        const auto& channel = shell->common().currentChannel();
        if (channel && channel->playing()) return {"stop " + channel->path()};
        return {};
    }
    std::string gameSound(int n) const { return dir + "Sounds/TanMi1_Sd" + std::to_string(n) + ".mp3"; }
    std::string title() const { return dir + "../Shared/Sounds/TanMi_Title.mp3"; }
};

class EveryVariant : public ExploreScreen, public ::testing::WithParamInterface<Row> {};

// GoogleTest needs these names to be unique within the suite, which holds as long as no two rows
// share a variant number.
std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    return "Variant" + std::to_string(info.param.variant);
}

}  // namespace

// The whole life of each variant's screen: its start, every own button in turn
// (the clips right after the press, the sounds, the animation that follows and
// where it comes to rest), Restart with or without the DJ sound, and the next
// button to the second explore screen.
TEST_P(EveryVariant, ButtonsRestartAndNextDoWhatTheVariantSays) {
    const Row& row = GetParam();
    const auto startSounds = open(row.variant);
    auto screen = shell->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->crtLes, "TanMi1");
    EXPECT_EQ(screen->variant(), row.variant)
        << "lesson " << row.variant << " carries variant " << row.variant;
    EXPECT_TRUE(shell->shown("mcLogo"));

    // Keeps the title's lines apart from other sounds logged during opening. A row with titleAgain
    // expects start, stop, start; the others expect a single start.
    std::vector<std::string> titleLines;
    for (const auto& line : startSounds)
        if (line.find("TanMi_Title") != std::string::npos) titleLines.push_back(line);
    const std::vector<std::string> once{"start " + title()};
    const std::vector<std::string> again{"start " + title(), "stop " + title(), "start " + title()};
    EXPECT_EQ(titleLines, row.titleAgain ? again : once);

    const Clips clips = clipsOf(row);
    // Stops the test if a clip was not found, since the lookups with at() further down would
    // throw.
    ASSERT_EQ(clips.size(), row.clips.size());
    // The clips are compared with themselves as the earlier state, so a bare word would pass for
    // frame and playing whatever they were; atStart therefore spells out a frame for each clip.
    EXPECT_TRUE(looksMatch(clips, looksOf(clips), row.atStart)) << "at the start";
    settle();

    ASSERT_EQ(row.presses.size(), row.buttons.size());
    for (std::size_t k = 0; k < row.buttons.size(); ++k) {
        SCOPED_TRACE(row.buttons[k]);
        const Looks before = looksOf(clips);
        // The press is expected to cut the sound playing now and only then start its own, so the
        // stop line goes first in the list.
        auto expectedSounds = stopOfPlaying();
        // Drops the lines logged so far, leaving only those of the press for the next read.
        shell->sounds();
        ASSERT_TRUE(shell->click(path(row.buttons[k])));
        // Checked before any step: a clip written as "mc>2" shows frame 2 only until the timeline
        // advances.
        EXPECT_TRUE(looksMatch(clips, before, row.presses[k]));
        // The last child is drawn above its siblings, so this checks that the chosen clip covers
        // the others.
        if (row.chosenOnTop) {
            EXPECT_EQ(screen->children().back(), clips.at(row.clips[k])) << "brought to the top";
        }
        if (row.gameSounds) {
            expectedSounds.push_back("start " + gameSound(static_cast<int>(k) + 1));
        } else {
            expectedSounds.clear();  // no game sound: whatever plays goes on
        }
        EXPECT_EQ(shell->sounds(), expectedSounds);

        // The limits follow from 60 ticks a second: 30 is half a second, and 181 is three seconds
        // plus one tick. They also hold for rows such as variant 13, whose presses leave mc itself
        // stopped at frame 2 or 3. A row without clips is not timed.
        const int ticks = settle();
        if (!clips.empty()) {
            EXPECT_GE(ticks, 30) << "an animation of at least half a second";
            EXPECT_LE(ticks, 181) << "an animation of at most three seconds";
        }
        for (const auto& word : words(row.presses[k])) {
            const Expected e = parse(word);
            // Only clips sent playing have a part of the timeline to come to rest in; stopped and
            // unchanged ones were settled by the comparison above.
            if (e.op != '>') continue;
            const auto& clip = *clips.at(e.clip);
            EXPECT_TRUE(restsInItsPart(clip, frameOf(clip, e.target))) << e.clip;
        }
    }

    // A new snapshot, taken after the last animation ended, because variant 9 expects Restart to
    // hide its clips at the frames they reached.
    const Looks before = looksOf(clips);
    // The expected order is the stop of the sound still playing, if there is one, then the start
    // of the DJ sound, then its stop when restartCuts is set.
    auto expectedSounds = stopOfPlaying();
    expectedSounds.push_back("start " + dj());
    if (row.restartCuts) expectedSounds.push_back("stop " + dj());
    shell->sounds();
    ASSERT_TRUE(shell->click(path("btnRestart")));
    EXPECT_TRUE(looksMatch(clips, before, row.afterRestart)) << "after Restart";
    EXPECT_EQ(shell->sounds(), expectedSounds) << "Restart";
    EXPECT_EQ(shell->common().currentChannel()->playing(), !row.restartCuts) << "the DJ sound after Restart";

    // Collects the url of each LoadMovie request reaching the menu. Comparing the whole list
    // proves that one press asks for "tanmi2" exactly once. The listener refers to this local
    // vector, so it is usable only while the test body runs.
    std::vector<std::string> urls;
    shell->node(kMenu)->addListener(Tovrane::CustomEvent::LoadMovie, [&urls](stage::Event& e) {
        if (auto* msg = dynamic_cast<Tovrane::MsgEvent*>(&e)) urls.push_back(msg->field("url"));
    });
    ASSERT_TRUE(shell->click(path("btnNext")));
    EXPECT_EQ(urls, std::vector<std::string>{"tanmi2"});
    // The new screen is looked up after a step, not straight after the click.
    shell->step();
    ASSERT_NE(shell->screen(), nullptr);
    EXPECT_EQ(shell->screen()->crtLes, "TanMi2");
    EXPECT_FALSE(shell->shown("mcLogo"));

    for (const auto& line : shell->trace()) EXPECT_TRUE(isPathLine(line)) << "trace reports: " << line;
}

// The screen's own buttons are what a child can tap: big, whole, inside the
// safe area, clear of the standard buttons, and not covered by any clip.
TEST_P(EveryVariant, OwnButtonsAreBigWholeAndClear) {
    const Row& row = GetParam();
    open(row.variant);
    settle();
    std::vector<std::pair<std::string, stage::Rect>> standard;
    // A standard button that is absent is skipped here and caught by the count below, so the
    // overlap check cannot pass for want of something to compare with.
    for (const char* name : {"btnIntro", "btnReturn", "btnRestart", "btnNext"})
        if (auto n = shell->node(path(name))) standard.push_back({name, n->boundsIn(nullptr)});
    ASSERT_EQ(standard.size(), 4u);
    for (const auto& name : row.buttons) {
        SCOPED_TRACE(name);
        auto btn = shell->node(path(name));
        ASSERT_NE(btn, nullptr);
        // These bounds are compared with a stage of 1280 by 720: with the margin of 24, a button
        // may span x from 24 to 1256 and y from 24 to 696.
        const stage::Rect b = btn->boundsIn(nullptr);
        EXPECT_GE(b.width, 64);
        EXPECT_GE(b.height, 64);
        EXPECT_GE(b.x, 24);
        EXPECT_GE(b.y, 24);
        EXPECT_LE(b.right(), 1280 - 24);
        EXPECT_LE(b.bottom(), 720 - 24);
        for (const auto& [other, o] : standard) {
            // Two rectangles are apart when one lies wholly to one side of the other. Edges that
            // just touch count as apart.
            const bool apart = b.right() <= o.x || o.right() <= b.x || b.bottom() <= o.y || o.bottom() <= b.y;
            EXPECT_TRUE(apart) << "overlaps " << other;
        }
        // Every tap inside the ellipse that fills most of the button reaches it.
        for (int i = 0; i < 9; ++i) {
            for (int j = 0; j < 9; ++j) {
                // u and v run from -0.8 to 0.8 in steps of 0.2, measured from the button's centre
                // in half-widths and half-heights.
                const double u = -0.8 + 0.2 * i, v = -0.8 + 0.2 * j;
                // Leaves out the corners of the grid, where a round button has no surface: at u =
                // v = 0.8 the sum is 1.28.
                if (u * u + v * v > 0.64) continue;
                // For a button 100 wide at x = 200, u = -0.8 gives 200 + 50 * 0.2 = 210.
                const stage::Point p{b.x + b.width / 2 * (1 + u), b.y + b.height / 2 * (1 + v)};
                stage::Node* target = shell->stage().pointerTarget(p);
                // The hit may land on a node inside the button, so containment is tested rather
                // than equality. A clip lying over the button would be the target itself and fail
                // here.
                EXPECT_TRUE(target && btn->contains(target))
                    << "a tap at " << p.x << "," << p.y << " misses it";
            }
        }
    }
}

// What each variant declares of its movie covers every button and clip it
// drives, with the labels and frames its clicks go to, and exactly the game
// sounds its buttons can play.
TEST_P(EveryVariant, DeclaresWhatItDrives) {
    const Row& row = GetParam();
    // A registry of the test's own, filled by the same registration call; no screen is opened, so
    // this checks the declarations alone.
    Tovrane::RequirementRegistry registry;
    registerAllRequirements(registry);
    const auto needs = registry.needsOf("tanmi1", row.variant);
    // Returns a pointer into needs, valid while needs lives, or null when the name is not
    // declared.
    auto declared = [&](const std::string& name) -> const Tovrane::NeededObject* {
        for (const auto& o : needs.objects)
            if (o.path == name) return &o;
        return nullptr;
    };
    for (const auto& name : row.buttons) EXPECT_NE(declared(name), nullptr) << name;
    for (const auto& name : row.clips) {
        const auto* o = declared(name);
        // Must stop the test, since o is dereferenced below.
        ASSERT_NE(o, nullptr) << name;
        for (const auto& press : row.presses) {
            for (const auto& word : words(press)) {
                const Expected e = parse(word);
                // Bare words name no frame or label, so they ask nothing of the declaration.
                if (e.clip != name || e.op == 0) continue;
                // The same test for digits as in frameOf, but there is no clip here to resolve a
                // label, so labels are looked for in the declared list. In variant 7 "mc0=3" needs
                // at least 3 declared frames.
                if (std::all_of(e.target.begin(), e.target.end(), ::isdigit)) {
                    const int frame = std::stoi(e.target);
                    // Frame 1 is always there.
                    EXPECT_GE(std::max(o->minFrames, 1), frame) << name;
                } else {
                    EXPECT_NE(std::find(o->labels.begin(), o->labels.end(), e.target), o->labels.end())
                        << name << " " << e.target;
                }
            }
        }
    }
    const int buttons = static_cast<int>(row.buttons.size());
    // Goes one past the number of buttons to catch a sound declared in excess. Variant 2 must
    // declare sounds 1 and 2 but not 3; variant 1, without game sounds, must declare none of the
    // three.
    for (int n = 1; n <= buttons + 1; ++n) {
        const std::string sound = "Sounds/TanMi1_Sd" + std::to_string(n) + ".mp3";
        const bool has = std::find(needs.sounds.begin(), needs.sounds.end(), sound) != needs.sounds.end();
        EXPECT_EQ(has, row.gameSounds && n <= buttons) << sound;
    }
}

// Each test of EveryVariant runs once for each row, so a new row in the table is covered without
// further code.
INSTANTIATE_TEST_SUITE_P(Tanmi1, EveryVariant, ::testing::ValuesIn(rows()), rowName);

TEST_F(ExploreScreen, Variant2PressingTheOtherButtonWhileAClipPlaysSwapsClipsAndSounds) {
    open(2);
    settle();
    ASSERT_TRUE(shell->click(path("btnT0")));
    // Long enough for mc0 to leave frame 2, yet short enough that both the clip and its sound are
    // still running when the other button interrupts them.
    shell->step(10);
    auto mc0 = shell->clip(path("mc0"));
    auto mc1 = shell->clip(path("mc1"));
    ASSERT_TRUE(mc0 && mc1);
    ASSERT_TRUE(mc0->isPlaying());
    ASSERT_GT(mc0->currentFrame(), 2);
    shell->sounds();
    ASSERT_TRUE(shell->click(path("btnT1")));
    EXPECT_EQ(mc0->currentFrame(), 1);
    EXPECT_FALSE(mc0->isPlaying());
    EXPECT_EQ(mc1->currentFrame(), 2);
    EXPECT_TRUE(mc1->isPlaying());
    EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"stop " + gameSound(1), "start " + gameSound(2)}));
}

TEST_F(ExploreScreen, Variant14ButtonsOnlySpeakAndEachCutsTheOther) {
    open(14);
    settle();
    // Taken after the screen has settled, so that a difference at the end can only come from the
    // presses.
    const auto before = shell->host().dump(kScreen);
    ASSERT_TRUE(shell->click(path("btn0")));
    // Kept short so that the first sound is still playing and the next press has something to cut.
    shell->step(5);
    shell->sounds();
    ASSERT_TRUE(shell->click(path("btn1")));
    EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"stop " + gameSound(1), "start " + gameSound(2)}));
    ASSERT_TRUE(shell->click(path("btn2")));
    EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"stop " + gameSound(2), "start " + gameSound(3)}));
    shell->step();
    EXPECT_EQ(shell->host().dump(kScreen), before) << "nothing on the screen changes";
}

namespace {

// A small screen movie of class tanmi1: the standard buttons and the own
// objects named, each a drawn square; clips have three frames, each a stop,
// with the labels lb1 at 2 and lb2 at 3.
std::string screenMovie(int variant, const std::vector<std::string>& buttons,
                        const std::vector<std::string>& clips) {
    // Collects one layer for each object, as JSON text.
    std::string layers;
    int cell = 0;
    auto place = [&](const std::string& name, const char* symbol) {
        // Lays the objects out in rows of eight: cell 9 lands at x = 160 + 120 = 280, y = 200 +
        // 140 = 340. The drawn squares are 80 wide, so neighbours do not overlap and each button
        // can be clicked.
        const int x = 160 + 120 * (cell % 8), y = 200 + 140 * (cell / 8);
        ++cell;
        // The comma goes before each layer except the first, because JSON allows none at the end.
        layers += std::string(layers.empty() ? "" : ",\n") + "[{\"frame\": 1, \"place\": {\"name\": \"" +
                  name + "\", \"symbol\": \"" + symbol + "\", \"x\": " + std::to_string(x) +
                  ", \"y\": " + std::to_string(y) + "}}]";
    };
    for (const auto& c : clips) place(c, "Clip");
    for (const auto& b : buttons) place(b, "Button");
    for (const char* b : {"btnIntro", "btnReturn", "btnRestart", "btnNext"}) place(b, "Button");
    // The attributes use single quotes because this text is put unescaped into a JSON string
    // delimited by double quotes.
    const std::string square =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-40 -40 80 80'><rect x='-40' y='-40' width='80' "
        "height='80' fill='#2D63FA'/></svg>";
    // Names are inserted as they are, so they must contain no quotes or backslashes. Since each
    // clip frame has a stop, a clip sent playing from frame 2 stays there, which lets the tests
    // compare exact frames.
    return "{\"format\": 2, \"root\": \"Screen\", \"symbols\": {\n"
           "\"Screen\": {\"class\": \"tanmi1\", \"variant\": " +
           std::to_string(variant) + ", \"frames\": 1, \"layers\": [\n" + layers +
           "]},\n"
           "\"Button\": {\"frames\": 2, \"actions\": {\"1\": \"stop\"}, \"layers\": [[{\"frame\": 1, "
           "\"place\": "
           "{\"name\": \"face\", \"shape\": \"sq\"}}]]},\n"
           "\"Clip\": {\"frames\": 3, \"labels\": {\"lb1\": 2, \"lb2\": 3}, \"actions\": {\"1\": \"stop\", "
           "\"2\": "
           "\"stop\", \"3\": \"stop\"}, \"layers\": [[{\"frame\": 1, \"place\": {\"name\": \"face\", "
           "\"shape\": "
           "\"sq\"}}]]}},\n"
           "\"shapes\": {\"sq\": {\"svg\": \"" +
           square + "\"}}}";
}

// The shell's fixture volume, with lesson 1's first explore screen replaced.
class SmallExploreScreen : public Journey {
protected:
    // writeApp reads these three, so a derived fixture fills them before it calls the base SetUp.
    int variant = 0;
    std::vector<std::string> buttons, clips;

    void writeApp() override {
        // The fixture volume must be written first; the movie written next then takes the place of
        // the one it holds for lesson 1.
        Journey::writeApp();
        app.app.write(lessonDir(1) + "tanmi1.movie", screenMovie(variant, buttons, clips));
        for (int n = 1; n <= 4; ++n)
            app.sound(lessonDir(1) + "Sounds/TanMi1_Sd" + std::to_string(n) + ".mp3");
    }
    void openIt() {
        openLesson(1);
        // Drops what opening the lesson logged, so that reports() afterwards concerns the explore
        // screen alone.
        shell->clearLogs();
        openEntry(2);
    }
    // Returns the trace lines that isPathLine does not accept. Reading empties the trace, so a
    // second call shows only what was reported since the first.
    std::vector<std::string> reports() {
        std::vector<std::string> out;
        for (const auto& line : shell->trace())
            if (!isPathLine(line)) out.push_back(line);
        return out;
    }
};

class MissingObjects : public SmallExploreScreen {
protected:
    void SetUp() override {
        // Variant 2 drives btnT0, btnT1, mc0 and mc1; the movie gets only the first of each pair.
        variant = 2;
        buttons = {"btnT0"};
        clips = {"mc0"};
        SmallExploreScreen::SetUp();
    }
};

class UnknownVariant : public SmallExploreScreen {
protected:
    void SetUp() override {
        // One past the last variant in the table. The objects bear names that real variants use,
        // so their staying idle is due to the variant number and not to unfamiliar names.
        variant = 21;
        buttons = {"btnT0", "btn0"};
        clips = {"mc", "mc0"};
        SmallExploreScreen::SetUp();
    }
};

}  // namespace

TEST_F(MissingObjects, EachIsReportedOnceAndTheRestOfTheScreenWorks) {
    openIt();
    // The order is part of the expectation: the missing clip is reported before the missing
    // button.
    EXPECT_EQ(reports(),
              (std::vector<std::string>{"tanmi1: no object \"mc1\"", "tanmi1: no object \"btnT1\""}));
    const std::string dir = lessonDir(1);
    ASSERT_TRUE(shell->click(kScreen + "/btnT0"));
    auto mc0 = shell->clip(kScreen + "/mc0");
    ASSERT_NE(mc0, nullptr);
    EXPECT_EQ(mc0->currentFrame(), 2);
    EXPECT_TRUE(linesMatch(shell->sounds(), {"start " + dir + "Sounds/TanMi1_Sd1.mp3"}, false, false));
    ASSERT_TRUE(shell->click(kScreen + "/btnRestart"));
    EXPECT_EQ(mc0->currentFrame(), 1);
    // Presses again after Restart, so that the empty report below covers both actions on a screen
    // with parts missing.
    ASSERT_TRUE(shell->click(kScreen + "/btnT0"));
    EXPECT_EQ(reports(), std::vector<std::string>{}) << "reported once, at the start";
}

TEST_F(UnknownVariant, IsReportedAndOnlyTheStandardButtonsWork) {
    openIt();
    EXPECT_EQ(reports(),
              std::vector<std::string>{"tanmi1: there is no variant 21; only the standard buttons work"});
    shell->sounds();
    // The clicks must succeed, meaning the buttons are there to be hit; the silence and the clips
    // still at frame 1 then show that nothing is attached to them.
    for (const char* own : {"btnT0", "btn0"}) ASSERT_TRUE(shell->click(kScreen + "/" + own));
    EXPECT_EQ(shell->sounds(), std::vector<std::string>{}) << "own buttons do nothing";
    for (const char* clip : {"mc", "mc0"}) EXPECT_EQ(shell->clip(kScreen + "/" + clip)->currentFrame(), 1);
    ASSERT_TRUE(shell->click(kScreen + "/btnRestart"));
    EXPECT_TRUE(
        linesMatch(shell->sounds(), {"start " + lessonDir(1) + "../Shared/Sounds/Sd_DJ.mp3"}, false, false));
    ASSERT_TRUE(shell->click(kScreen + "/btnNext"));
    shell->step();
    ASSERT_NE(shell->screen(), nullptr);
    EXPECT_EQ(shell->screen()->crtLes, "TanMi2");
}
