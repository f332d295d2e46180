// The count check of the counting free-drag mechanics, what the free-drag
// mechanics declare a movie must hold, and their fault lines, on the screen of
// FreeDragScreen.h.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "FreeDragScreen.h"
#include "Tovrane/Games/FreeDragNeeds.h"

using namespace free_drag_test;

namespace {

// The start of each line a mechanic writes once it has a container. Tests look for it with
// rfind(..., 0), which matches only at the very beginning of the line.
std::string who(Kind k) { return std::string(className(k)) + " in "; }

// ---- Counting the pieces in the areas ----

struct CountRow {
    const char* name;
    std::vector<std::pair<const char*, Point>> moves;  // pieces moved, their origins afterwards
    std::vector<int> counts;                           // per area
};

// GoogleTest finds this overload by the type of the parameter and prints the row's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const CountRow& r, std::ostream* out) { *out << r.name; }

class Counting : public FreeDragScreen, public ::testing::WithParamInterface<CountRow> {};

// The expected counts are also given as the answer key, so one row tests both: Counts has to
// return them and Check has to accept them.
TEST_P(Counting, APieceCountsInEveryAreaWhoseBoxHoldsItsOrigin) {
    const CountRow& row = GetParam();
    open();
    Params p;
    p.ans = row.counts;
    Built game = build(Kind::Count, root, p);
    for (const auto& [name, at] : row.moves) movePiece(name, at);
    EXPECT_EQ(game.count->Counts(), row.counts);
    // Empties the trace before the check, so the single line read afterwards is the one Check
    // wrote.
    trace();
    EXPECT_TRUE(game.count->Check());
    // The counts and the key, side by side, in the debug trace.
    std::string listed;
    // Joins the numbers with commas as the trace does: {2, 1} becomes "2,1".
    for (int n : row.counts) listed += (listed.empty() ? "" : ",") + std::to_string(n);
    const auto lines = trace();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(who(Kind::Count), 0), 0u) << lines[0];
    EXPECT_TRUE(anyHas(lines, ": counts " + listed + " key " + listed)) << lines[0];
}

// The edges belong to the box: (300, 200) counts in area0 and (660, 400) in area1, while x = 299,
// y = 401 and x = 661 miss by one. The point (480, 300) lies in both areas, so two pieces can give
// counts of 2 and 1. Pieces left at their starting places count nowhere.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Counting,
    ::testing::Values(
        CountRow{"NoneMoved", {}, {0, 0}},
        CountRow{"InOneAndInBothWhereTheyOverlap", {{"btn0", {400, 300}}, {"btn1", {480, 300}}}, {2, 1}},
        // The bar runs 60 to the right of its origin: nearly all of it lies in area0.
        CountRow{"OriginJustLeftOfTheBoxThoughThePictureIsIn", {{"btn0", {299, 300}}}, {0, 0}},
        CountRow{"OriginOnTheBoxCorner", {{"btn0", {300, 200}}}, {1, 0}},
        CountRow{"OriginJustBelowTheBox", {{"btn0", {400, 401}}}, {0, 0}},
        CountRow{
            "AllInTheSecond", {{"btn0", {600, 300}}, {"btn1", {650, 210}}, {"btn2", {660, 400}}}, {0, 3}},
        CountRow{"OneOutsideAll", {{"btn0", {600, 300}}, {"btn1", {661, 300}}}, {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyRow {
    const char* name;
    std::vector<int> key;  // with btn0 in area0 only: counts 1,0
    bool result;
    const char* buildLine;  // a part of the line the build writes about the key; "" for none
    const char* checkLine;  // a part of a line the check writes beyond the counts; "" for none
};

void PrintTo(const KeyRow& r, std::ostream* out) { *out << r.name; }

class Keys : public FreeDragScreen, public ::testing::WithParamInterface<KeyRow> {};

// Compares various keys with fixed counts of 1 and 0. Faults in the key are reported once at the
// build, and those that decide the result again at the check.
TEST_P(Keys, EveryAreaMustHoldItsEntry) {
    const KeyRow& row = GetParam();
    open();
    Params p;
    p.ans = row.key;
    Built game = build(Kind::Count, root, p);
    const auto built = trace();
    // The first character decides: an empty string ends at once and means that no line is
    // expected.
    if (*row.buildLine) {
        ASSERT_EQ(built.size(), 1u);
        EXPECT_TRUE(anyHas(built, row.buildLine)) << built[0];
    } else {
        EXPECT_TRUE(built.empty());
    }
    movePiece("btn0", {400, 300});
    EXPECT_EQ(game.count->Check(), row.result);
    const auto checked = trace();
    // One line for the counts is written each time, plus one more when an area has no entry. With
    // an empty key both areas lack one, but only area0 is named, so the number is still 2.
    EXPECT_EQ(checked.size(), *row.checkLine ? 2u : 1u);
    if (*row.checkLine) {
        EXPECT_TRUE(anyHas(checked, row.checkLine));
    }
}

// A key that is too long is harmless, so {1, 0, 7} passes on its first two entries. One that is
// too short fails even if the entries it has are met, as {1} does for area0. An entry of -1 cannot
// match either, as the count there is 0.
INSTANTIATE_TEST_SUITE_P(
    Entries, Keys,
    ::testing::Values(
        KeyRow{"Matches", {1, 0}, true, "", ""}, KeyRow{"FirstDiffers", {0, 0}, false, "", ""},
        KeyRow{"SecondDiffers", {1, 1}, false, "", ""},
        KeyRow{"EntriesBeyondTheAreasAreNotUsed", {1, 0, 7}, true, "entries beyond the areas", ""},
        KeyRow{"AnAreaWithoutAnEntryFails",
               {1},
               false,
               "an area without an entry",
               "\"area1\" has no answer entry"},
        KeyRow{"NoKey", {}, false, "an answer key of 0 entries for 2 areas", "\"area0\" has no answer entry"},
        KeyRow{"ANegativeEntryIsNeverMet", {1, -1}, false, "is below zero", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Passing a key to Check replaces the kept one, and later calls without a key use the replacement.
// The piece in area0 gives 1,0, so the first key passes and 0,1 fails until the piece is moved.
TEST_F(FreeDragScreen, TheSecondCountingKindJudgesByTheLastKeyItWasGiven) {
    open();
    Params p;
    p.ans = {1, 0};
    Built game = build(Kind::CountV2, root, p);
    movePiece("btn0", {400, 300});
    EXPECT_TRUE(game.v2->Check());
    EXPECT_FALSE(game.v2->Check(std::vector<int>{0, 1}));
    EXPECT_EQ(game.v2->ans, (std::vector<int>{0, 1}));
    EXPECT_FALSE(game.v2->Check());
    // The piece moved to the second area: the kept key is met, by either face.
    movePiece("btn0", {600, 300});
    EXPECT_TRUE(game.v2->Check());
    EXPECT_TRUE(game.count->Check());
    const auto lines = trace();
    // One line for each of the five checks so far, so index 1 is the first check against the new
    // key and index 4 the last one made through the base type.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(anyHas({lines[1]}, "counts 1,0 key 0,1"));
    EXPECT_TRUE(anyHas({lines[4]}, "counts 0,1 key 0,1"));
    // A restart keeps the key too.
    game.restart();
    // Restart has put the piece back at its start, so the counts are 0,0. They fail against the
    // kept 0,1 and pass once 0,0 is given, which is then kept in turn.
    EXPECT_FALSE(game.v2->Check());
    EXPECT_TRUE(game.v2->Check(std::vector<int>{0, 0}));
    EXPECT_TRUE(game.v2->Check());
}

TEST_F(FreeDragScreen, AnAreaMissingFromTheScreenFailsTheCheck) {
    Layout layout;
    layout.areas = 1;
    open(layout);
    Params p;
    p.ans = {1, 0};
    Built game = build(Kind::Count, root, p);
    const auto built = trace();
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].rfind(who(Kind::Count), 0), 0u);
    EXPECT_TRUE(anyHas(built, "no object \"area1\""));
    movePiece("btn0", {400, 300});
    // A missing area keeps its slot in the result, with -1 in it, so the other counts stay lined
    // up with their areas. The trace shows that slot as a dash.
    EXPECT_EQ(game.count->Counts(), (std::vector<int>{1, -1}));
    // area0 meets its entry of 1, yet the check fails as a whole because the second area cannot be
    // counted.
    EXPECT_FALSE(game.count->Check());
    const auto checked = trace();
    EXPECT_TRUE(anyHas(checked, "counts 1,- key 1,0"));
    EXPECT_TRUE(anyHas(checked, "no area \"area1\" to count in; the check fails"));
}

// ---- What a screen's movie must hold ----

struct NeedsRow {
    // The paths are the expected declarations, in the order the declaration adds them: pieces,
    // areas, then the rotate button.
    const char* name;
    Games::FreeDragUse use;
    std::vector<std::string> paths;
};

void PrintTo(const NeedsRow& r, std::ostream* out) { *out << r.name; }

class FreeDragNeeds : public FreeDragScreen, public ::testing::WithParamInterface<NeedsRow> {
protected:
    // A screen holding exactly the objects of `paths` (the rotate button as a clip).
    void openHolding(const std::vector<std::string>& paths) {
        Layout l;
        // Switches off all that the layout would place by itself, so the screen holds only the
        // objects listed in extra. A default piece left on would hide a missing declaration.
        l.pieces = l.areas = 0;
        l.board = l.backdrop = false;
        l.rotate = Layout::Rotate::None;
        double x = 50;
        for (const auto& path : paths) {
            const char* symbol = path == "btnRotate" ? "\"symbol\": \"Button\"" : "\"symbol\": \"Piece\"";
            l.extra.push_back(place(path, symbol, x, 300));
            x += 100;
        }
        open(l);
    }
    // Builds the mechanic that belongs to the declared use. The counting one gets a key of zeros,
    // one per area, so that no line about the key's length turns up in the trace. The pin-ban one
    // takes an area count but no area name.
    void buildFor(const Games::FreeDragUse& u) {
        using K = Games::FreeDragUse::Kind;
        if (u.kind == K::Free) {
            std::make_shared<Games::Drag_Free_NoCopy>()->InitGame(u.btnCount, u.btnName, root);
        } else if (u.kind == K::PinBan) {
            std::make_shared<Games::Drag_Free_NoCopy_PinBan>()->InitGame(u.btnCount, u.btnName, u.areaCount,
                                                                         root);
        } else {
            std::make_shared<Games::Drag_Free_NoCopy_CountArea>()->InitGame(
                u.btnName, u.areaName, u.btnCount, u.areaCount,
                std::vector<int>(static_cast<std::size_t>(u.areaCount), 0), root);
        }
    }
};

// Holds the declaration against the mechanic from both sides. A movie with just the declared
// objects has to build silently, and taking out one piece or area has to produce a line naming it,
// so nothing is declared in vain or forgotten.
TEST_P(FreeDragNeeds, TheDeclaredObjectsAreWhatTheMechanicLooksUp) {
    const NeedsRow& row = GetParam();
    Tovrane::MovieNeeds needs;
    Games::declareFreeDrag(row.use, needs);
    Games::declareFreeDrag(row.use, needs);  // a second declaration adds nothing
    std::vector<std::string> paths;
    for (const auto& o : needs.objects) {
        paths.push_back(o.path);
        EXPECT_FALSE(o.textField);
        EXPECT_EQ(o.minFrames, 0);
    }
    EXPECT_EQ(paths, row.paths);

    // A movie that holds them builds without a line in the trace ...
    openHolding(paths);
    buildFor(row.use);
    EXPECT_TRUE(trace().empty());
    // ... and one that lacks a piece or an area names it.
    for (const auto& left : paths) {
        if (left == "btnRotate") continue;  // a screen without it has no rotation: no fault
        std::vector<std::string> others;
        for (const auto& p : paths)
            if (p != left) others.push_back(p);
        openHolding(others);
        buildFor(row.use);
        EXPECT_TRUE(anyHas(trace(), "no object \"" + left + "\"")) << left;
    }
}

using UseKind = Games::FreeDragUse::Kind;

// Some settings are given on purpose where they have no effect: areas for the free kind, a rotate
// button for the counting kind and the area name box for the pin-ban kind, which uses area0 and
// area1 regardless.
INSTANTIATE_TEST_SUITE_P(
    Uses, FreeDragNeeds,
    ::testing::Values(
        NeedsRow{"FreeWithRotate",
                 {.kind = UseKind::Free, .btnCount = 2, .btnName = "pic", .rotate = true},
                 {"pic0", "pic1", "btnRotate"}},
        NeedsRow{"FreeHasNoAreas", {.kind = UseKind::Free, .btnCount = 1, .areaCount = 3}, {"btn0"}},
        NeedsRow{
            "CountAreaNeverRotates",
            {.kind = UseKind::CountArea, .btnCount = 2, .areaCount = 2, .areaName = "box", .rotate = true},
            {"btn0", "btn1", "box0", "box1"}},
        NeedsRow{"PinBanAreasAreAlwaysArea",
                 {.kind = UseKind::PinBan, .btnCount = 1, .areaCount = 2, .areaName = "box", .rotate = true},
                 {"btn0", "area0", "area1", "btnRotate"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Faults ----

struct FaultRow {
    const char* name;
    Kind kind;
    Layout layout;
    Params params;
    const char* line;  // a part of the one line of the build
    int bound;         // pieces that can still be dragged
    double turnedBy;   // a rotate click's turn of the current piece
};

void PrintTo(const FaultRow& r, std::ostream* out) { *out << r.name; }

class Faults : public FreeDragScreen, public ::testing::WithParamInterface<FaultRow> {};

// Each row holds one fault, which has to give exactly one line at the build and none afterwards.
TEST_P(Faults, AFaultIsOneLineNamingTheMovieAndTheMechanicWorksWithWhatThereIs) {
    const FaultRow& row = GetParam();
    open(row.layout);
    Built game = build(row.kind, root, row.params);
    const auto lines = trace();
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    ASSERT_EQ(lines.size(), 1u) << all;
    EXPECT_EQ(lines[0].rfind(who(row.kind), 0), 0u) << lines[0];
    EXPECT_TRUE(anyHas(lines, row.line)) << lines[0];
    int present = 0;
    // The list keeps an empty pointer where a piece is missing, so its size is not the number of
    // usable pieces.
    for (const auto& piece : game.btns()) present += piece ? 1 : 0;
    EXPECT_EQ(present, row.bound);
    // The pieces that are there drag, turn and restart as ever.
    if (row.bound > 0) {
        // The drag also makes btn0 the current piece, which the click on the rotate button's place
        // then turns. Where rotation is not available, the expected turn is 0.
        movePiece("btn0", {800, 500});
        EXPECT_DOUBLE_EQ(node("btn0")->x(), 800);
        host->click({1150, 650});
        EXPECT_DOUBLE_EQ(node("btn0")->rotation(), row.turnedBy);
    }
    game.restart();
    if (row.bound > 0) {
        EXPECT_DOUBLE_EQ(node("btn0")->x(), pieceStart(0).x);
    }
    EXPECT_TRUE(trace().empty());
}

Layout piecesOnScreen(int n) {
    Layout l;
    l.pieces = n;
    return l;
}
Layout rotateAsShape() {
    Layout l;
    l.rotate = Layout::Rotate::Shape;
    return l;
}
Params counts(int btnCount, int areaCount) {
    Params p;
    p.btnCount = btnCount;
    p.areaCount = areaCount;
    // A negative count is raised to 0 before the cast. Without that, -1 would turn into a huge
    // unsigned size and the assign would fail before the mechanic was ever called.
    p.ans.assign(static_cast<std::size_t>(std::max(areaCount, 0)), 0);
    return p;
}
Params step(double s) {
    Params p;
    p.rotateTri = s;
    return p;
}
Params scale(double s) {
    Params p;
    p.scales = {s};
    return p;
}

// A fault takes away only what depends on it. A piece missing from three leaves two to drag, a
// rotate button that is a shape leaves them unturned, a step that is not a number falls back to
// -1, and a scale of 0 or -1 leaves dragging and turning as they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, Faults,
    ::testing::Values(
        FaultRow{"FreeMissingPiece", Kind::Free, piecesOnScreen(2), {}, "no object \"btn2\"", 2, -1},
        FaultRow{"CountMissingPiece", Kind::Count, piecesOnScreen(2), counts(3, 2), "no object \"btn2\"", 2,
                 0},
        FaultRow{"PinBanMissingArea", Kind::PinBan, {}, counts(3, 3), "no object \"area2\"", 3, -1},
        FaultRow{
            "NegativePieceCount", Kind::Free, {}, counts(-2, 2), "a count of -2 pieces; none is bound", 0, 0},
        FaultRow{"NegativeAreaCount",
                 Kind::CountV2,
                 {},
                 counts(3, -1),
                 "a count of -1 areas; none is bound",
                 3,
                 0},
        FaultRow{"RotateButtonNotAClip",
                 Kind::Free,
                 rotateAsShape(),
                 {},
                 "btnRotate is a shape, not a clip",
                 3,
                 0},
        FaultRow{
            "PinBanRotateButtonNotAClip", Kind::PinBan, rotateAsShape(), {}, "btnRotate is a shape", 3, 0},
        FaultRow{"StepNotANumber",
                 Kind::Free,
                 {},
                 step(std::numeric_limits<double>::quiet_NaN()),
                 "the rotation step is not a number; it is -1",
                 3,
                 -1},
        FaultRow{"ZeroScale", Kind::Free, {}, scale(0), "the piece scale 0 is not a positive number", 3, -1},
        FaultRow{
            "NegativeScale", Kind::PinBan, {}, scale(-1), "the piece scale -1 is not a positive", 3, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FreeDragScreen, AMechanicIsBuiltOnceAndOnlyOnAContainer) {
    open();
    auto free = std::make_shared<Games::Drag_Free_NoCopy>();
    free->Restart();
    auto count = std::make_shared<Games::Drag_Free_NoCopy_CountAreaV2>();
    // Refused before the build, and the key passed in is not kept either, which is why ans is
    // still empty.
    EXPECT_FALSE(count->Check(std::vector<int>{0, 0}));
    EXPECT_TRUE(count->ans.empty());
    auto pinBan = std::make_shared<Games::Drag_Free_NoCopy_PinBan>();
    pinBan->InitGame(3, "btn", 2, nullptr);
    auto lines = trace();
    ASSERT_EQ(lines.size(), 3u);
    // Without a container there is no movie to name, so these lines carry the class name alone,
    // without the "in" part found in the others.
    EXPECT_EQ(lines[0], "Drag_Free_NoCopy: Restart before InitGame; nothing to restart");
    EXPECT_EQ(lines[1], "Drag_Free_NoCopy_CountAreaV2: Check before InitGame; nothing to check");
    EXPECT_EQ(lines[2], "Drag_Free_NoCopy_PinBan: no container; nothing is built");

    free->InitGame(3, "btn", root);
    // The second call asks for a step of 45 and is refused completely, so the step stays at the -1
    // of the first.
    free->InitGame(3, "btn", root, {}, 45);
    lines = trace();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(anyHas(lines, "InitGame runs once"));
    EXPECT_DOUBLE_EQ(free->perRotateValue, -1);
    // Built once, a piece moves once per drag.
    movePiece("btn0", {800, 500});
    EXPECT_DOUBLE_EQ(node("btn0")->x(), 800);
}

}  // namespace
