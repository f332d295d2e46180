/*
 * Plays Click_SwitchV2, where one swatch picks up a single paint and item clicks then toggle
 * between a plain and a switched frame, and checks the outcome through item frames, verdicts and
 * trace lines. Answer keys here hold frame numbers, not colours. The last part takes the objects
 * that declareClickSwitch lists for either game, builds a movie with just the frames they ask for
 * and plays it, so that the declaration and the games' real lookups cannot drift apart. Reading
 * the trace empties it, so the order of reads and calls matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ClickSwitchScreen.h"
#include "Tovrane/Games/ClickSwitchNeeds.h"
#include "Tovrane/Games/Click_SwitchColorV2.h"
#include "Tovrane/Games/Click_SwitchV2.h"

using namespace click_switch_test;
using Games::Click_SwitchV2;

namespace {

// Expected on lines from Init onwards; earlier calls are traced under the bare class name.
constexpr const char* kWho = "Click_SwitchV2 in main.movie: ";

// A step of a session: a click on an object through the stage, or "restart".
using Steps = std::vector<std::string>;

class OnePaint : public SwitchTest {
protected:
    std::shared_ptr<Click_SwitchV2> game;

    // The answer comes before the frames in this list but after them in Init, so take care when
    // passing arguments by position.
    void build(const SwitchScreen& s = {}, std::vector<int> ans = {2, 1, 1}, int count = 3, int plain = 1,
               int switched = 2) {
        open(s);
        game = std::make_shared<Click_SwitchV2>();
        // The swatch is handed over as an object, not found by name, so it must be fetched after
        // open has loaded the movie.
        game->Init(plain, switched, ans, count, root, node("color0"));
    }
    void run(const Steps& steps) {
        for (const auto& step : steps) {
            if (step == "restart")
                game->Restart();
            else
                clickOn(step);
        }
    }
};

// ---- Clicks ----

struct OnePaintRow {
    const char* name;
    Steps steps;
    std::vector<int> frames;  // of btn0 .. btn2 after the steps
    // Turns true at the first click on the swatch and stays so; a restart does not take the paint
    // away.
    bool picked;              // selectedColor
};

void PrintTo(const OnePaintRow& r, std::ostream* out) { *out << r.name; }

class OnePaintClicks : public OnePaint, public ::testing::WithParamInterface<OnePaintRow> {};

TEST_P(OnePaintClicks, ItemsSwitchOnlyOnceTheSwatchHasBeenClicked) {
    const auto& row = GetParam();
    build();
    // Init itself puts the items on the plain frame, so this holds before a single click.
    EXPECT_EQ(itemFrames(), (std::vector<int>{1, 1, 1})) << "the build ends with every item plain";
    EXPECT_FALSE(game->selectedColor);
    run(row.steps);
    EXPECT_EQ(itemFrames(), row.frames);
    EXPECT_EQ(game->selectedColor, row.picked);
    // Keys are frame numbers, so the frames a row expects can serve unchanged as a key that must
    // pass.
    EXPECT_TRUE(game->Check(row.frames)) << "the key of what the items show is met";
    EXPECT_EQ(traced(), "");
}

// Clicks made before the swatch are lost, not saved up: in "beforeThenAfter" btn1 stays on 1.
// Later clicks toggle, so "threeClicks" takes btn1 through 2, 1 and 2. After
// "restartKeepsThePaint" has put the items back on 1, btn2 switches without another click on the
// swatch.
INSTANTIATE_TEST_SUITE_P(
    Sessions, OnePaintClicks,
    ::testing::Values(
        OnePaintRow{"beforeTheSwatch", {"btn0", "btn1", "btn0"}, {1, 1, 1}, false},
        OnePaintRow{"afterTheSwatch", {"color0", "btn0", "btn2"}, {2, 1, 2}, true},
        OnePaintRow{"beforeThenAfter", {"btn1", "color0", "btn0"}, {2, 1, 1}, true},
        OnePaintRow{"doubleClickIsPlainAgain", {"color0", "btn1", "btn1"}, {1, 1, 1}, true},
        OnePaintRow{"threeClicks", {"color0", "btn1", "btn1", "btn1"}, {1, 2, 1}, true},
        OnePaintRow{"swatchTwice", {"color0", "btn0", "color0", "btn1"}, {2, 2, 1}, true},
        OnePaintRow{"restartKeepsThePaint", {"color0", "btn0", "btn1", "restart", "btn2"}, {1, 1, 2}, true},
        OnePaintRow{"restartBeforeTheSwatch", {"restart", "btn0"}, {1, 1, 1}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnePaint, AnyFrameButThePlainOneSwitchesBackToThePlainOne) {
    SwitchScreen s;
    s.itemFrames = 4;
    // Plain is frame 2 and switched is frame 3. The items start on frame 1 in the movie, so Init
    // has to move them to 2.
    build(s, {3, 2, 3}, 3, 2, 3);
    EXPECT_EQ(itemFrames(), (std::vector<int>{2, 2, 2})) << "plain is frame 2 here";
    // Frame 4 is neither plain nor switched. The click must lead to the plain frame 2 and not on
    // to 3.
    clip("btn1")->showFrame(4);  // a look the content itself put on
    // btn0 goes from 2 to 3, btn1 from 4 to 2, and btn2 through 3 and 2 to 3, which is the answer
    // given to Init.
    run({"color0", "btn0", "btn1", "btn2", "btn2", "btn2"});
    EXPECT_EQ(itemFrames(), (std::vector<int>{3, 2, 3}));
    EXPECT_TRUE(game->Check());
    game->Restart();
    EXPECT_EQ(itemFrames(), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(traced(), "");
}

// ---- The check ----

struct OnePaintCheckRow {
    const char* name;
    std::vector<int> ans;
    Steps steps;
    // When a key is given it is judged in place of ans, which several rows set to something the
    // items do not show.
    std::optional<std::vector<int>> key;  // none: Check() against ans
    bool passes;
    std::string line;  // the trace line it writes, if any
};

void PrintTo(const OnePaintCheckRow& r, std::ostream* out) { *out << r.name; }

class OnePaintChecks : public OnePaint, public ::testing::WithParamInterface<OnePaintCheckRow> {};

TEST_P(OnePaintChecks, EveryItemTheKeyReachesShowsItsFrame) {
    const auto& row = GetParam();
    build({}, row.ans);
    // Clears the lines of the build so that the row's line can come from the steps or the check
    // alone.
    trace();
    run(row.steps);
    EXPECT_EQ(row.key ? game->Check(*row.key) : game->Check(), row.passes);
    EXPECT_EQ(traced(), row.line.empty() ? "" : kWho + row.line + "\n");
}

const Steps kFirstSwitched{"color0", "btn0"};  // items show 2, 1, 1

// Entries are judged in order and the first failure ends the check. With items on 2, 1, 1, the key
// {2, 1, 1, 1} gets past three matches to the entry without an item and writes a line, while {1,
// 1, 1, 1} already fails at btn0 and writes nothing. Items past the end of a short key are not
// judged, so an empty key passes even where ans would fail.
INSTANTIATE_TEST_SUITE_P(
    Keys, OnePaintChecks,
    ::testing::Values(
        OnePaintCheckRow{"answerMet", {2, 1, 1}, kFirstSwitched, std::nullopt, true, ""},
        OnePaintCheckRow{"answerMissed", {2, 2, 1}, kFirstSwitched, std::nullopt, false, ""},
        OnePaintCheckRow{"allPlainAndAnswerAllPlain", {1, 1, 1}, {}, std::nullopt, true, ""},
        OnePaintCheckRow{"allPlainAndOneSwitchedInTheAnswer", {1, 1, 2}, {}, std::nullopt, false, ""},
        OnePaintCheckRow{
            "allPlainAfterARestart", {1, 1, 1}, {"color0", "btn1", "restart"}, std::nullopt, true, ""},
        OnePaintCheckRow{"fullKeyMet", {1, 1, 1}, kFirstSwitched, std::vector<int>{2, 1, 1}, true, ""},
        OnePaintCheckRow{"fullKeyMissed", {2, 1, 1}, kFirstSwitched, std::vector<int>{2, 1, 2}, false, ""},
        OnePaintCheckRow{
            "shorterKeyJudgesOnlyItsItems", {1, 1, 1}, kFirstSwitched, std::vector<int>{2}, true, ""},
        OnePaintCheckRow{"shorterKeyMissed", {2, 1, 1}, kFirstSwitched, std::vector<int>{1}, false, ""},
        OnePaintCheckRow{"emptyKeyJudgesNothing", {2, 2, 2}, {}, std::vector<int>{}, true, ""},
        OnePaintCheckRow{"longerKeyFails",
                         {2, 1, 1},
                         kFirstSwitched,
                         std::vector<int>{2, 1, 1, 1},
                         false,
                         "the key has 4 entries for 3 items: btn3 is not an item; the check fails"},
        OnePaintCheckRow{"longerKeyFailsFirstOnAMismatch",
                         {2, 1, 1},
                         kFirstSwitched,
                         std::vector<int>{1, 1, 1, 1},
                         false,
                         ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The swatch with the pressed look ----

TEST_F(OnePaint, ASwatchWithThePressedLookStillPicksUpThePaint) {
    SwitchScreen s;
    s.pressedLook = true;
    build(s);
    host->step(2);
    auto bg = clip("color0/bg");
    ASSERT_NE(bg, nullptr);
    // Press and release are sent apart, at the point where color0 is placed, to see the state
    // between them; clickOn would hide it.
    host->press(swatchAt(0));
    EXPECT_EQ(bg->currentFrame(), 2) << "pressed";
    EXPECT_FALSE(game->selectedColor) << "a press alone picks up nothing";
    // The release completes the click: the background returns to frame 1 and the paint is picked
    // up.
    host->release(swatchAt(0));
    EXPECT_EQ(bg->currentFrame(), 1);
    EXPECT_TRUE(game->selectedColor);
    // The pressed look moves bg alone; the swatch's own frame must not change.
    EXPECT_EQ(frameOf("color0"), 1);
    clickOn("btn2");
    EXPECT_EQ(itemFrames(), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(traced(), "");
}

// ---- Faults ----

TEST_F(OnePaint, MissingObjectsAreNamedOnceAndTheRestWorks) {
    SwitchScreen s;
    s.missingItems = {1};
    build(s, {1, 1, 2});
    EXPECT_EQ(traced(), std::string(kWho) + "no object \"btn1\"\n");
    // A missing item keeps its place as a null entry, so an index into btns is still the item's
    // number. Code that walks btns must expect null.
    ASSERT_EQ(game->btns.size(), 3u);
    EXPECT_EQ(game->btns[1], nullptr);
    // Both items are switched, the restart makes them plain, and btn2 switches again because the
    // paint is kept. That leaves 1 and 2 on the items that exist.
    run({"color0", "btn0", "btn2", "restart", "btn2"});
    EXPECT_EQ(frameOf("btn0"), 1);
    EXPECT_EQ(frameOf("btn2"), 2);
    EXPECT_TRUE(game->Check({1})) << "a key that stops short of the missing item";
    // btn0 matches the answer's first entry, then the missing btn1 ends the check before btn2 is
    // judged.
    EXPECT_FALSE(game->Check());
    EXPECT_EQ(traced(), std::string(kWho) + "the key judges btn1, which the movie lacks; the check fails\n");
}

TEST_F(OnePaint, WithoutASwatchTheItemsNeverSwitch) {
    open();
    game = std::make_shared<Click_SwitchV2>();
    // Calls Init directly because build passes color0 as the swatch. The movie still holds that
    // object, so the click below lands on it without the game taking notice.
    game->Init(1, 2, {1, 1, 1}, 3, root, nullptr);
    EXPECT_EQ(traced(),
              std::string(kWho) + "no swatch; nothing picks up the paint, so the items never switch\n");
    run({"color0", "btn0"});
    EXPECT_EQ(itemFrames(), (std::vector<int>{1, 1, 1}));
    // The items are plain and the answer is all plain, so a game without a swatch can still be
    // judged.
    EXPECT_TRUE(game->Check());
}

struct OnePaintArgsRow {
    const char* name;
    int plain, switched;
    std::vector<int> ans;
    int count;
    std::vector<std::string> lines;
    // Read from the movie and not from the game, so three frames are expected even where the game
    // was given no items.
    std::vector<int> framesAfterASwitch;  // of btn0 .. btn2, after color0 then btn0
};

void PrintTo(const OnePaintArgsRow& r, std::ostream* out) { *out << r.name; }

class OnePaintArgs : public OnePaint, public ::testing::WithParamInterface<OnePaintArgsRow> {};

TEST_P(OnePaintArgs, ABadArgumentIsOneLineAndASoundOutcome) {
    const auto& row = GetParam();
    build({}, row.ans, row.count, row.plain, row.switched);
    std::vector<std::string> expected;
    for (const auto& l : row.lines) expected.push_back(kWho + l);
    // The whole list is compared, which fixes the order of the lines as well as their wording.
    EXPECT_EQ(trace(), expected);
    run({"color0", "btn0"});
    EXPECT_EQ(itemFrames(), row.framesAfterASwitch);
    EXPECT_EQ(traced(), "");
}

// Frames below 1 are replaced before the answer is looked at: in "framesBelowOne" 0 becomes 1 and
// -1 becomes 2, so the entries 1 and 2 draw no complaint. That answer also shows that having fewer
// entries than items is accepted.
INSTANTIATE_TEST_SUITE_P(
    Arguments, OnePaintArgs,
    ::testing::Values(
        OnePaintArgsRow{"negativeCount", 1, 2, {}, -2, {"-2 items asked for; there are none"}, {1, 1, 1}},
        OnePaintArgsRow{"keyLongerThanTheItems",
                        1,
                        2,
                        {2, 1, 1, 1},
                        3,
                        {"the answer key has 4 entries for 3 items; the check can never pass"},
                        {2, 1, 1}},
        OnePaintArgsRow{
            "anEntryNoItemShows",
            1,
            2,
            {2, 3, 1},
            3,
            {"answer entry 1 is frame 3, which an item never shows (plain 1, switched 2); the check "
             "can never pass"},
            {2, 1, 1}},
        OnePaintArgsRow{
            "framesBelowOne",
            0,
            -1,
            {1, 2},
            3,
            {"the plain frame 0 is not a frame; it is 1", "the switched frame -1 is not a frame; it is 2"},
            {2, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnePaint, AnItemWithoutTheSwitchedFrameStaysAndIsNamedOnce) {
    SwitchScreen s;
    s.itemFrames = 1;
    build(s, {1, 1, 1});
    // The build does not report the missing switched frame; it comes to light at the first click
    // that needs it.
    EXPECT_EQ(traced(), "");
    // btn0 fails to switch twice but is named once, while btn1 gets a line of its own.
    run({"color0", "btn0", "btn0", "btn1"});
    EXPECT_EQ(itemFrames(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(traced(), std::string(kWho) + "btn0 has no frame 2 (it has 1); it stays on frame 1\n" + kWho +
                            "btn1 has no frame 2 (it has 1); it stays on frame 1\n");
}

TEST_F(OnePaint, OutOfOrderCallsAreOneLineEach) {
    open();
    game = std::make_shared<Click_SwitchV2>();
    game->Restart();
    EXPECT_FALSE(game->Check());
    EXPECT_EQ(traced(),
              "Click_SwitchV2: Restart before Init; nothing to restart\n"
              "Click_SwitchV2: Check before Init; nothing to judge, so it fails\n");
    // The early calls must leave the game ready for its first Init.
    game->Init(1, 2, {1, 1, 1}, 3, root, node("color0"));
    // Count and answer both differ from the first call. Three entries in btns and a passing check
    // on plain items show that neither was taken over.
    game->Init(1, 2, {2, 2, 2}, 2, root, node("color0"));
    EXPECT_EQ(traced(), std::string(kWho) + "Init runs once; a second call is ignored\n");
    EXPECT_EQ(game->btns.size(), 3u);
    EXPECT_TRUE(game->Check());
}

// ---- What a movie must hold ----

struct NeedsRow {
    const char* name;
    Games::ClickSwitchUse use;
    // In the order they are declared; an object with no frame requirement appears without a
    // number.
    std::vector<std::string> paths;  // with the frames needed, if any
};

void PrintTo(const NeedsRow& r, std::ostream* out) { *out << r.name; }

class SwitchNeeds : public SwitchTest, public ::testing::WithParamInterface<NeedsRow> {};

TEST_P(SwitchNeeds, TheDeclaredObjectsAreWhatTheMechanicLooksUpAndShows) {
    const auto& row = GetParam();
    const auto& use = row.use;
    const bool paints = use.kind == Games::ClickSwitchUse::Kind::Paints;
    Tovrane::MovieNeeds needs;
    Games::declareClickSwitch(use, needs);
    // Without the merging of repeats, two mechanics in the same movie would list their shared
    // objects twice and the comparison below would fail.
    Games::declareClickSwitch(use, needs);  // a second declaration adds nothing
    std::vector<std::string> paths;
    for (const auto& o : needs.objects)
        paths.push_back(o.path + (o.minFrames ? " (" + std::to_string(o.minFrames) + ")" : ""));
    EXPECT_EQ(paths, row.paths);

    // A movie with no more than the declared frames builds and plays every
    // look without a line in the trace.
    SwitchScreen s;
    s.items = use.btnCount;
    s.swatches = paints ? static_cast<int>(use.colorIndexs.size()) : 1;
    // Takes the first declared object as an item, so a use needs at least one item and the items
    // must be declared ahead of the swatches. The items share one symbol, so one frame count
    // serves them.
    s.itemFrames = needs.objects.front().minFrames;
    s.swatchFrames = 1;
    // The swatches share a symbol too, so the largest need among them counts: 1 and 3 give 3.
    // Paths with a slash are children such as color0/bg, whose frames belong to another symbol.
    for (const auto& o : needs.objects)
        if (o.path.rfind("color", 0) == 0 && o.path.find('/') == std::string::npos)
            s.swatchFrames = std::max(s.swatchFrames, o.minFrames);
    s.pressedLook = use.pressedLook;
    open(s);
    // Holds whichever game is built beyond its branch, so that it is still alive when the clicks
    // below arrive.
    std::shared_ptr<void> keep;
    if (paints) {
        auto g = std::make_shared<Games::Click_SwitchColorV2>();
        g->Init(use.btnName, use.btnCount, use.colorIndexs, {}, root);
        // Included so that a restart, too, is shown to need nothing beyond the declared objects.
        g->Restart();
        keep = g;
    } else {
        auto g = std::make_shared<Click_SwitchV2>();
        g->Init(use.btnDefaultFrame, use.btnJumpFrame, {}, use.btnCount, root, node(use.swatch), use.btnName);
        keep = g;
    }
    host->step(2);
    // Going through the items after each swatch shows them in each colour: for colours 1 and 3
    // they reach frames 2 and 4, the last being the highest frame declared. A declaration one
    // frame short would leave a trace line.
    for (int k = 0; k < s.swatches; ++k) {
        clickOn("color" + std::to_string(k));
        for (int i = 0; i < use.btnCount; ++i) clickOn(use.btnName + std::to_string(i));
    }
    EXPECT_EQ(traced(), "");
    // Checks the other direction: what is declared really exists in a movie that plays, so no
    // invented path slips in.
    for (const auto& o : needs.objects) EXPECT_NE(node(o.path), nullptr) << o.path;
}

using Kind = Games::ClickSwitchUse::Kind;

// Items need the highest frame they can show. With one paint that is the larger of plain and
// switched, so 3 and 1 give 3; with several it is the highest colour + 1, so {1, 3} gives 4 and
// {2, 1} gives 3. A swatch needs the frame of its own colour.
INSTANTIATE_TEST_SUITE_P(
    Uses, SwitchNeeds,
    ::testing::Values(
        NeedsRow{"onePaint",
                 {.kind = Kind::OnePaint, .btnCount = 3},
                 {"btn0 (2)", "btn1 (2)", "btn2 (2)", "color0"}},
        NeedsRow{"onePaintOnOtherFrames",
                 {.kind = Kind::OnePaint, .btnCount = 2, .btnDefaultFrame = 3, .btnJumpFrame = 1},
                 {"btn0 (3)", "btn1 (3)", "color0"}},
        NeedsRow{"onePaintWithThePressedLook",
                 {.kind = Kind::OnePaint, .btnCount = 2, .pressedLook = true},
                 {"btn0 (2)", "btn1 (2)", "color0", "color0/bg (2)"}},
        NeedsRow{"paints",
                 {.kind = Kind::Paints, .btnCount = 2, .colorIndexs = {1, 3}},
                 {"btn0 (4)", "btn1 (4)", "color0 (1)", "color0/light", "color1 (3)", "color1/light"}},
        NeedsRow{"paintsWithThePressedLook",
                 {.kind = Kind::Paints, .btnCount = 1, .colorIndexs = {2, 1}, .pressedLook = true},
                 {"btn0 (3)", "color0 (2)", "color0/light", "color0/bg (2)", "color1 (1)", "color1/light",
                  "color1/bg (2)"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
