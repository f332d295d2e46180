/*
 * Plays a colouring game, Click_SwitchColorV2, through clicks on a generated movie and checks the
 * frames its items show, the swatch lights and the trace. The fixture opens a movie, runs Init on
 * it and replays named steps; the tables feed it sessions, answer keys and faulty arguments.
 * Colours and item frames are offset by one: a swatch showing frame c offers colour c, and an item
 * painted with it shows frame c + 1, frame 1 being uncoloured. Reading the trace also empties it,
 * so an expectation covers what was written since the last read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ClickSwitchScreen.h"
#include "Tovrane/Games/Click_SwitchColorV2.h"

using namespace click_switch_test;
using Games::Click_SwitchColorV2;

namespace {

// Lines traced from Init onwards start with this; calls made before Init are expected under the
// bare class name.
constexpr const char* kWho = "Click_SwitchColorV2 in main.movie: ";

// A step of a session: a click on an object through the stage, or "restart".
using Steps = std::vector<std::string>;

class Paints : public SwitchTest {
protected:
    std::shared_ptr<Click_SwitchColorV2> game;

    // The defaults give a game that Init accepts without a trace line: three items, one answer
    // entry for each, and entries that are 0 or a colour on offer. The movie must be open first,
    // because Init looks its objects up under root.
    void build(const SwitchScreen& s = {}, std::vector<int> colorIndexs = {1, 3},
               std::vector<int> ans = {1, 0, 3}, int count = 3) {
        open(s);
        game = std::make_shared<Click_SwitchColorV2>();
        game->Init("btn", count, colorIndexs, ans, root);
    }
    void run(const Steps& steps) {
        for (const auto& step : steps) {
            // The word is taken before any object lookup, so no step can click an object called
            // "restart".
            if (step == "restart")
                game->Restart();
            else
                clickOn(step);
        }
    }
    // Whether the light of each of the first two swatches shows.
    std::vector<bool> lit() const {
        std::vector<bool> out;
        for (const char* path : {"color0/light", "color1/light"}) {
            auto light = node(path);
            // A missing light reads as false too, so false alone does not tell an unlit swatch
            // from one that has no light.
            out.push_back(light && light->visible());
        }
        return out;
    }
};

TEST_F(Paints, TheBuildShowsEachSwatchsColourAndLeavesTheRestAsPlaced) {
    SwitchScreen s;
    s.swatches = 3;
    // The colours differ from swatch number + 1 here: color1 must go to frame 3 and color2 to
    // frame 2, so a frame derived from the index would fail.
    build(s, {1, 3, 2});
    EXPECT_EQ(frameOf("color0"), 1);
    EXPECT_EQ(frameOf("color1"), 3);
    EXPECT_EQ(frameOf("color2"), 2);
    EXPECT_EQ(game->crtColor, 0) << "no colour is current";
    EXPECT_EQ(lit(), (std::vector<bool>{true, true})) << "the lights stay as the content places them";
    EXPECT_EQ(itemFrames(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(game->colors.size(), 3u);
    EXPECT_EQ(traced(), "");
}

// ---- Clicks ----

struct PaintRow {
    const char* name;
    std::vector<int> colorIndexs;
    Steps steps;
    std::vector<int> frames;  // of btn0 .. btn2 after the steps
    // The item frame the next click paints, which is colour + 1: 2 for colour 1, 4 for colour 3.
    // It is 0 until a swatch click or a restart sets it.
    int crtColor;
    std::vector<bool> lit;  // the lights of color0 and color1
};

void PrintTo(const PaintRow& r, std::ostream* out) { *out << r.name; }

class PaintClicks : public Paints, public ::testing::WithParamInterface<PaintRow> {};

TEST_P(PaintClicks, AClickPaintsRepaintsOrClearsAnItem) {
    const auto& row = GetParam();
    build({}, row.colorIndexs);
    run(row.steps);
    EXPECT_EQ(itemFrames(), row.frames);
    EXPECT_EQ(game->crtColor, row.crtColor);
    EXPECT_EQ(lit(), row.lit);
    EXPECT_EQ(traced(), "");
}

const std::vector<int> kRedBlue{1, 3};  // color0 offers colour 1, color1 colour 3
// Swaps the colours so that swatch number and colour disagree: color1 turns on its own light but
// sets crtColor to 1 + 1 = 2.
const std::vector<int> kBlueRed{3, 1};  // color0 offers colour 3, color1 colour 1

// An item click compares the frame shown with crtColor. In "clearAfterARepaint", color0 sets
// crtColor to 2 and btn0 goes from 1 to 2; color1 sets 4, which differs from 2, so btn0 is
// repainted to 4; the last click finds 4 equal to 4 and takes it back to 1.
INSTANTIATE_TEST_SUITE_P(
    Sessions, PaintClicks,
    ::testing::Values(
        PaintRow{
            "itemBeforeAnyColourStaysUncoloured", kRedBlue, {"btn0", "btn0"}, {1, 1, 1}, 0, {true, true}},
        PaintRow{"paint", kRedBlue, {"color0", "btn0"}, {2, 1, 1}, 2, {true, false}},
        PaintRow{"paintThenClear", kRedBlue, {"color0", "btn0", "btn0"}, {1, 1, 1}, 2, {true, false}},
        PaintRow{"repaintInTheOtherColour",
                 kRedBlue,
                 {"color0", "btn0", "color1", "btn0"},
                 {4, 1, 1},
                 4,
                 {false, true}},
        PaintRow{"clearAfterARepaint",
                 kRedBlue,
                 {"color0", "btn0", "color1", "btn0", "btn0"},
                 {1, 1, 1},
                 4,
                 {false, true}},
        PaintRow{"twoColoursSideBySide",
                 kRedBlue,
                 {"color1", "btn2", "color0", "btn1"},
                 {1, 2, 4},
                 2,
                 {true, false}},
        PaintRow{"restartClearsAndMakesColourOneCurrent",
                 kRedBlue,
                 {"color1", "btn0", "btn1", "restart"},
                 {1, 1, 1},
                 2,
                 {true, false}},
        PaintRow{"restartThenPaint", kRedBlue, {"restart", "btn2"}, {1, 1, 2}, 2, {true, false}},
        // The index comes from the name, the colour from the frame shown.
        PaintRow{
            "swatchOneIsSwatchOneWhateverItShows", kBlueRed, {"color1", "btn0"}, {2, 1, 1}, 2, {false, true}},
        PaintRow{"swatchZeroOffersColourThree", kBlueRed, {"color0", "btn0"}, {4, 1, 1}, 4, {true, false}},
        PaintRow{"restartIsColourOneWhateverSwatchZeroOffers",
                 kBlueRed,
                 {"color0", "restart", "btn1"},
                 {1, 2, 1},
                 2,
                 {true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Paints, AnItemTheContentLeftColouredIsClearedByAClickBeforeAnyColour) {
    build();
    // Colours the item behind the game's back. With crtColor still 0 a click has no paint to put
    // on, yet it must still take the item from frame 3 to frame 1.
    clip("btn1")->showFrame(3);
    clickOn("btn1");
    EXPECT_EQ(frameOf("btn1"), 1);
    EXPECT_EQ(game->crtColor, 0);
    EXPECT_EQ(traced(), "");
}

// ---- The two checks ----

struct PaintCheckRow {
    const char* name;
    // With no key the overloads without an argument run, which judge the answer given to Init.
    std::optional<std::vector<int>> key;  // none: against ans {3, 0, 1}
    bool check, ignoringColour;
    std::string line;  // written by each of the two, if any
};

void PrintTo(const PaintCheckRow& r, std::ostream* out) { *out << r.name; }

class PaintChecks : public Paints, public ::testing::WithParamInterface<PaintCheckRow> {};

TEST_P(PaintChecks, CheckJudgesColoursAndCheckIngoreColorOnlyWhetherColoured) {
    const auto& row = GetParam();
    // The answer holds the two colours of the session swapped, so the rows without a key must fail
    // Check and pass CheckIngoreColor.
    build({}, kRedBlue, {3, 0, 1});
    run({"color0", "btn0", "color1", "btn2"});
    // An assertion that stops the test, since the verdicts in the table mean nothing unless the
    // items show these frames.
    ASSERT_EQ(itemFrames(), (std::vector<int>{2, 1, 4})) << "colour 1, none, colour 3";
    // Drops what the build and the clicks wrote, leaving the lines of the two checks alone.
    trace();
    EXPECT_EQ(row.key ? game->Check(*row.key) : game->Check(), row.check);
    EXPECT_EQ(row.key ? game->CheckIngoreColor(*row.key) : game->CheckIngoreColor(), row.ignoringColour);
    const std::string line = row.line.empty() ? "" : kWho + row.line + "\n";
    // Both checks judge the same key and report the same fault, so the line is expected twice, or
    // not at all.
    EXPECT_EQ(traced(), line + line);
}

// A key entry of 0 stands for frame 1 and an entry c for frame c + 1. Against items on 2, 1, 4,
// the key {3, 0, 1} asks for 4, 1, 2: wrong colours, but coloured in the right places. A short key
// leaves the items past its end unjudged, so an empty one passes, while a fourth entry has no item
// to judge and fails both checks.
INSTANTIATE_TEST_SUITE_P(
    Keys, PaintChecks,
    ::testing::Values(
        PaintCheckRow{"rightColours", std::vector<int>{1, 0, 3}, true, true, ""},
        PaintCheckRow{"colouredRightInOtherColours", std::vector<int>{3, 0, 1}, false, true, ""},
        PaintCheckRow{"answerInOtherColours", std::nullopt, false, true, ""},
        PaintCheckRow{"anItemLeftUncoloured", std::vector<int>{1, 3, 3}, false, false, ""},
        PaintCheckRow{"anItemColouredThatMustNotBe", std::vector<int>{0, 0, 3}, false, false, ""},
        PaintCheckRow{"shorterKeyMet", std::vector<int>{1}, true, true, ""},
        PaintCheckRow{"shorterKeyInAnotherColour", std::vector<int>{3}, false, true, ""},
        PaintCheckRow{"emptyKey", std::vector<int>{}, true, true, ""},
        PaintCheckRow{"longerKey", std::vector<int>{1, 0, 3, 0}, false, false,
                      "the key has 4 entries for 3 items: btn3 is not an item; the check fails"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Paints, AfterARestartOnlyAnAllUncolouredKeyIsMet) {
    build({}, kRedBlue, {0, 0, 0});
    run({"color1", "btn0", "btn1", "restart"});
    EXPECT_TRUE(game->Check());
    EXPECT_TRUE(game->CheckIngoreColor());
    // The second entry wants btn1 on frame 2, but the restart put it back on frame 1.
    EXPECT_FALSE(game->Check({0, 1}));
    EXPECT_FALSE(game->CheckIngoreColor({0, 0, 3}));
}

// ---- Faults ----

TEST_F(Paints, MissingObjectsAreNamedOnceAndTheRestWorks) {
    SwitchScreen s;
    s.swatches = 3;
    s.missingItems = {1};
    s.missingSwatches = {1};
    s.unlit = {2};
    // Entry 1 is 0, which an uncoloured item would meet; the check must fail because btn1 is
    // absent, not because of a colour.
    build(s, {1, 3, 2}, {0, 0, 2});
    EXPECT_EQ(traced(), std::string(kWho) + "no object \"btn1\"\n" + kWho + "no object \"color1\"\n" + kWho +
                            "color2 has no child light; it is never lit\n");
    // btn0 is painted to 3, repainted to 2 and cleared by the restart. The restart also makes
    // colour 1 current, so color2 has to be clicked again before btn2 can go to 3.
    run({"color2", "btn0", "btn2", "color0", "btn0", "restart", "color2", "btn2"});
    EXPECT_EQ(frameOf("btn0"), 1);
    EXPECT_EQ(frameOf("btn2"), 3) << "colour 2, from the swatch without its light";
    EXPECT_FALSE(node("color0/light")->visible()) << "color2 is the one chosen, though it shows no light";
    // The key ends before btn1, so the missing item is never reached and no line is written.
    EXPECT_TRUE(game->Check({0}));
    EXPECT_FALSE(game->Check());
    EXPECT_EQ(traced(), std::string(kWho) + "the key judges btn1, which the movie lacks; the check fails\n");
}

TEST_F(Paints, ASwatchThatLostItsNumberChangesNothing) {
    build();
    run({"color0", "btn0"});
    // The swatch keeps its click handling under the new name, which shows that the name is read at
    // the click and not remembered from Init.
    node("color1")->setName("color");
    clickOn("color");
    EXPECT_EQ(game->crtColor, 2);
    EXPECT_EQ(lit(), (std::vector<bool>{true, false}));
    // The swatch still shows frame 3, so its colour is taken and crtColor becomes 4. The 7 is used
    // for the lights alone, and as it fits neither of the two swatches, the light of color0 goes
    // out with none to replace it.
    node("color")->setName("color7");
    clickOn("color7");
    EXPECT_EQ(game->crtColor, 4) << "its colour is current";
    EXPECT_FALSE(node("color0/light")->visible());
    EXPECT_EQ(traced(),
              std::string(kWho) +
                  "clicked swatch \"color\", which has no number after \"color\"; the colour stays\n" + kWho +
                  "swatch 7 is not one of the 2 swatches; none is lit\n");
}

struct PaintArgsRow {
    const char* name;
    int count;
    std::vector<int> colorIndexs;
    std::vector<int> ans;
    // The lines expected from Init, in order and without the prefix.
    std::vector<std::string> lines;
};

void PrintTo(const PaintArgsRow& r, std::ostream* out) { *out << r.name; }

class PaintArgs : public Paints, public ::testing::WithParamInterface<PaintArgsRow> {};

TEST_P(PaintArgs, ABadArgumentIsOneLineAndASoundOutcome) {
    const auto& row = GetParam();
    build({}, row.colorIndexs, row.ans, row.count);
    std::vector<std::string> expected;
    for (const auto& l : row.lines) expected.push_back(kWho + l);
    EXPECT_EQ(trace(), expected);
    // A restart must work even with no items or no swatches: colour 1 becomes current regardless,
    // and the complaints of Init are not repeated.
    game->Restart();
    EXPECT_EQ(game->crtColor, 2);
    EXPECT_EQ(traced(), "");
}

// Each row breaks one argument while the movie itself stays whole. In "aColourNoSwatchOffers" the
// swatches give 1 and 3, so the 2 at entry 1 can never be reached.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PaintArgs,
    ::testing::Values(
        PaintArgsRow{"negativeCount", -1, kRedBlue, {}, {"-1 items asked for; there are none"}},
        PaintArgsRow{"keyLongerThanTheItems",
                     2,
                     kRedBlue,
                     {1, 0, 3},
                     {"the answer key has 3 entries for 2 items; the check can never pass"}},
        PaintArgsRow{"aColourNoSwatchOffers",
                     3,
                     kRedBlue,
                     {1, 2, 0},
                     {"answer entry 1 is colour 2, which no swatch offers; the check can never pass"}},
        PaintArgsRow{"noSwatches", 3, {}, {0, 0, 0}, {"no swatches; only a restart makes a colour current"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Paints, FramesAnObjectLacksAreNamedOnceAndLeaveItAsItIs) {
    SwitchScreen s;
    s.itemFrames = 2;  // colour 3 needs frame 4
    // color1 is asked for frame 3 and stays on 1, so it offers colour 1 just as color0 does.
    s.swatchFrames = 2;
    build(s, {1, 3});
    EXPECT_EQ(traced(), std::string(kWho) + "color1 has no frame 3 (it has 2); it stays on frame 1\n");
    // Both swatches now give crtColor 2, so btn0 is painted, cleared by the click after color1 and
    // painted again: 2, 1, 2.
    run({"color0", "btn0", "color1", "btn0", "btn0", "btn1"});
    EXPECT_EQ(game->crtColor, 2) << "color1 still shows frame 1: colour 1";
    EXPECT_EQ(itemFrames(), (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(traced(), "");

    build(s, {1, 3});
    clip("color1")->showFrame(2);  // the content shows colour 2 after all
    // The second build reports the missing swatch frame again; that line is dropped here.
    trace();
    // Colour 2 needs item frame 3, which btn0 lacks. It is clicked twice but must be named once.
    run({"color1", "btn0", "btn0"});
    EXPECT_EQ(game->crtColor, 3);
    EXPECT_EQ(frameOf("btn0"), 1);
    EXPECT_EQ(traced(), std::string(kWho) + "btn0 has no frame 3 (it has 2); it stays on frame 1\n");
}

TEST_F(Paints, OutOfOrderCallsAreOneLineEach) {
    open();
    game = std::make_shared<Click_SwitchColorV2>();
    game->Restart();
    EXPECT_FALSE(game->Check());
    EXPECT_FALSE(game->CheckIngoreColor());
    EXPECT_EQ(game->crtColor, 0);
    EXPECT_EQ(traced(),
              "Click_SwitchColorV2: Restart before Init; nothing to restart\n"
              "Click_SwitchColorV2: Check before Init; nothing to judge, so it fails\n"
              "Click_SwitchColorV2: Check before Init; nothing to judge, so it fails\n");
    // The calls made too early must not use up the one Init that counts.
    game->Init("btn", 3, kRedBlue, {0, 0, 0}, root);
    // Were this call to take effect, its key {1} would want btn0 coloured and the last check would
    // fail.
    game->Init("btn", 1, kRedBlue, {1}, root);
    EXPECT_EQ(traced(), std::string(kWho) + "Init runs once; a second call is ignored\n");
    EXPECT_TRUE(game->Check());
}

}  // namespace
