/*
 * Drives the drag-to-copy mechanic through a pointer on a headless stage and checks the resulting
 * scene tree, the error trace and, in two tests, rendered pixels. A fixture opens a generated
 * movie, creates a mechanic through std::make_shared and hands it the screen root; a press on a
 * palette piece then makes a copy in host, moves carry it, and the release puts it down and makes
 * it current. The movie has to be open before InitGame, since the mechanic looks up its objects
 * under that root. Parameter rows hold the expected values beside their inputs, so a change of
 * rule shows up in a table. Later parts cover the menu and scrolling of the panel wrapper, then
 * compare the declared movie needs with what a build looks up.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include "CopyScreen.h"
#include "Tovrane/Games/DragCopyCore.h"
#include "Tovrane/Games/DragCopyNeeds.h"
#include "Tovrane/Games/Drag_Free_Copy_Tanmi3.h"
#include "stage/scene/TextField.h"

using namespace games_test;
using Games::Drag_Free_Copy;
using Games::Drag_Free_Copy_Tanmi3;
using Games::Drag_Free_CopyInHost;
using Games::DragCopyCore;

namespace {

// Matches a part of a line, so a test pins the wording that matters and not the whole message. An
// empty trace gives false.
bool contains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::string textOf(const stage::Node::Ptr& piece) {
    auto txt = piece ? piece->childByName("txt") : nullptr;
    if (!txt || txt->kind() != stage::NodeKind::Text) return "<none>";
    return std::static_pointer_cast<stage::TextField>(txt)->text();
}

class DragCopy : public CopyScreen {
protected:
    // Shared because the mechanic refuses to work outside std::make_shared; empty until build or
    // the test itself fills it.
    std::shared_ptr<DragCopyCore> game;

    // The core in the panel (or on the screen), with the screen's three pieces.
    void build(std::vector<int> limits, std::vector<double> scales = {}, double rotate = -1,
               std::vector<std::string> txts = {}, bool setTop = false, const ScreenShape& shape = {}) {
        // The movie comes first: InitGame searches under root, which belongs to the opened movie.
        open(shape);
        // The class has to match where the shape puts the pieces: under panelHost for
        // Drag_Free_CopyInHost, directly on the root for Drag_Free_Copy.
        if (shape.panel)
            game = std::make_shared<Drag_Free_CopyInHost>();
        else
            game = std::make_shared<Drag_Free_Copy>();
        game->InitGame(3, "btn", limits, root, scales, rotate, txts, setTop);
    }
    // The index is checked by at(), so a wrong one throws. The result can still be null, because a
    // piece that was not found keeps an empty slot in Btns().
    stage::Node::Ptr piece(int i) const { return game->Btns().at(static_cast<std::size_t>(i)); }
};

// ---- Copy limits ----

struct LimitRow {
    // The limit of btn0 alone; the test gives the other two pieces 5.
    int limit;
    // After each of three presses on the piece: copies made, the piece shown.
    std::vector<std::size_t> copies;
    // Indexed by press like copies, so both need an entry for all three presses.
    std::vector<bool> shown;
};

// GoogleTest finds this by argument-dependent lookup and prints it in failure messages, so it has
// to stay in the namespace of LimitRow.
void PrintTo(const LimitRow& r, std::ostream* out) { *out << "limit " << r.limit; }

class CopyLimits : public DragCopy, public ::testing::WithParamInterface<LimitRow> {};

// With limit 2 the first press gives one copy and leaves the piece shown, the second gives the
// last copy and hides it, and the third lands where the hidden piece was and changes nothing.
TEST_P(CopyLimits, ThePieceGivesItsLimitOfCopiesAndLeavesThePaletteWithTheLast) {
    const LimitRow& row = GetParam();
    build({row.limit, 5, 5});
    for (int press = 0; press < 3; ++press) {
        // The drops are at x 300, 400 and 500. Copies 80 across do not overlap there and stay
        // clear of the palette at x 1100, so the next press cannot pick up an earlier copy.
        dragFrom(pieceAt(0), {300.0 + 100 * press, 300});
        EXPECT_EQ(copies().size(), row.copies[static_cast<std::size_t>(press)]) << "press " << press + 1;
        EXPECT_EQ(game->AddedBtns().size(), row.copies[static_cast<std::size_t>(press)]);
        EXPECT_EQ(piece(0)->visible(), row.shown[static_cast<std::size_t>(press)]) << "press " << press + 1;
        EXPECT_EQ(host->stage().dragged(), nullptr) << "the release puts every copy down";
    }
    // Another piece is not affected by the first one's limit.
    dragFrom(pieceAt(1), {300, 500});
    // One more than the first piece ended with: for limit 0 that is 0 + 1, which shows that limits
    // are counted per piece.
    EXPECT_EQ(copies().size(), row.copies.back() + 1);
    // A limit of 0 is a valid setting, not a fault, so even that row leaves the trace empty.
    EXPECT_TRUE(trace().empty());
}

INSTANTIATE_TEST_SUITE_P(Limits, CopyLimits,
                         ::testing::Values(
                             // No copy; the piece stays in the palette.
                             LimitRow{0, {0, 0, 0}, {true, true, true}},
                             // Hidden the moment its one copy is made.
                             LimitRow{1, {1, 1, 1}, {false, false, false}},
                             LimitRow{2, {1, 2, 2}, {true, false, false}}),
                         [](const auto& info) { return "limit" + std::to_string(info.param.limit); });

TEST_F(DragCopy, AMissingLimitGivesNoCopyAndIsReported) {
    // One limit for three pieces: btn0 may give two copies, while btn1 and btn2 behave as if their
    // limit were 0.
    build({2});
    const auto lines = trace();
    EXPECT_TRUE(contains(lines, "copy limits for 1 of 3 pieces")) << ::testing::PrintToString(lines);
    dragFrom(pieceAt(1), {300, 300});
    EXPECT_TRUE(copies().empty());
    EXPECT_TRUE(piece(1)->visible());
    // The short list does not spoil the entry it does hold.
    dragFrom(pieceAt(0), {300, 300});
    EXPECT_EQ(copies().size(), 1u);
}

// ---- Where a copy goes and how it follows the pointer ----

TEST_F(DragCopy, TheFirstDragHoldsTheCopyCentredAndALaterOneKeepsThePointersOffset) {
    // At scale 1.5 a copy is 80 * 1.5 = 120 across, so the later press 20 right and 10 down from
    // its middle still hits it.
    build({3, 3, 3}, {1.5, 1.5});
    // Press, move and release are sent one by one here, because the position has to be checked
    // while the copy is still held.
    host->press(pieceAt(0));
    ASSERT_EQ(copies().size(), 1u);
    auto copy = copies().front();
    EXPECT_EQ(host->stage().dragged(), copy.get());
    EXPECT_EQ(copy->name(), "");
    // Its registration point is on the pointer, in host's coordinates.
    EXPECT_DOUBLE_EQ(copy->x(), pieceAt(0).x - kHostAt.x);
    // The copy lives in host, so the host's place is taken off the stage place: y is 100 - 40 =
    // 60, and x is 1100 - 50 = 1050.
    EXPECT_DOUBLE_EQ(copy->y(), pieceAt(0).y - kHostAt.y);
    host->move({400, 300});
    EXPECT_DOUBLE_EQ(copy->x(), 400 - kHostAt.x);
    EXPECT_DOUBLE_EQ(copy->y(), 300 - kHostAt.y);
    host->release({400, 300});
    EXPECT_EQ(host->stage().dragged(), nullptr);
    // The release, not the press, makes the copy current.
    EXPECT_EQ(game->CrtBtn(), copy);

    // Picked up off its middle, it keeps that offset to the pointer.
    host->press({420, 310});
    EXPECT_EQ(host->stage().dragged(), copy.get());
    host->move({520, 410});
    // The pointer was 20 right of the middle when it picked the copy up, so at 520 the middle is
    // at 500; likewise 410 - 10 = 400 for y.
    EXPECT_DOUBLE_EQ(copy->x(), 500 - kHostAt.x);
    EXPECT_DOUBLE_EQ(copy->y(), 400 - kHostAt.y);
    host->release({520, 410});
    EXPECT_EQ(copies().size(), 1u) << "picking a copy up makes no copy of it";
    EXPECT_EQ(host->stage().dragged(), nullptr);
}

TEST_F(DragCopy, OnTheScreenItselfTheCopyComesUnderThePointerToo) {
    ScreenShape shape;
    shape.panel = false;
    build({2, 2, 2}, {}, -1, {}, false, shape);
    ASSERT_NE(piece(2), nullptr);
    // Guards the setup: without the panel the piece has to be a direct child of the screen, or the
    // test would repeat the panel case.
    EXPECT_EQ(piece(2)->parent(), root.get());
    dragFrom(pieceAt(2), {300, 200});
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_DOUBLE_EQ(copies().front()->x(), 300 - kHostAt.x);
    EXPECT_DOUBLE_EQ(copies().front()->y(), 200 - kHostAt.y);
    EXPECT_EQ(game->CrtBtn(), copies().front());
    EXPECT_TRUE(trace().empty());
}

TEST_F(DragCopy, TheCurrentPieceIsTheCopyLastPutDown) {
    build({3, 3, 3});
    EXPECT_EQ(game->CrtBtn(), nullptr);
    dragFrom(pieceAt(0), {300, 300});
    auto first = game->CrtBtn();
    dragFrom(pieceAt(1), {600, 300});
    auto second = game->CrtBtn();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // AddedBtns() lists copies in the order they were made, which is not their stacking order in
    // host.
    EXPECT_EQ(game->AddedBtns(), (std::vector<stage::Node::Ptr>{first, second}));
    // A tap on the first copy, without moving it, makes it current again.
    host->click({300, 300});
    // A press and release in one place count as putting the copy down, so a tap is enough to
    // choose which copy the rotate button turns.
    EXPECT_EQ(game->CrtBtn(), first);
    EXPECT_DOUBLE_EQ(first->x(), 300 - kHostAt.x);
}

// ---- Stacking ----

struct StackRow {
    // Whether a press on an existing copy brings it to the front; it does not change where a new
    // copy is inserted.
    bool setTop;
    // Copies by the piece they were made of, bottom to top of host, after three
    // copies and after the third copy (of btn2) is pressed again.
    std::string madeOrder, afterPress;
    Rgb overlap;  // the colour where the three copies overlap, after the press
};

void PrintTo(const StackRow& r, std::ostream* out) { *out << (r.setTop ? "set-top on" : "set-top off"); }

class CopyStacking : public DragCopy, public ::testing::WithParamInterface<StackRow> {};

// A new copy goes in just below the topmost child. From bottom to top, host holds "0", then "10",
// then "120", so the first copy stays in front. Pressing copy 2 changes this to "102" with set-top
// and leaves it alone without.
TEST_P(CopyStacking, ANewCopyGoesBeneathTheTopmostAndAPressedOneRisesOnlyWithSetTop) {
    const StackRow& row = GetParam();
    build({1, 1, 1}, {}, -1, {}, row.setTop);
    // Copies have no name, so the node address is what tells which piece a copy came from.
    std::map<stage::Node*, char> made;
    for (int i = 0; i < 3; ++i) {
        // Each 80 across, put down 20 to the right of the one before.
        dragFrom(pieceAt(i), {400.0 + 20 * i, 300});
        // Has to be read right after the drag, while the newest entry of AddedBtns() is the copy
        // of piece i.
        made[game->AddedBtns().back().get()] = static_cast<char>('0' + i);
    }
    // children() runs from bottom to top, and so does the string.
    auto order = [&] {
        std::string s;
        for (const auto& c : copies()) s += made[c.get()];
        return s;
    };
    EXPECT_EQ(order(), row.madeOrder);
    // The btn2 copy is centred at 440 and reaches from 400 to 480, while the btn1 copy ends at 460
    // and the btn0 copy at 440. At 470 the press can therefore hit no other copy, whatever the
    // stacking.
    host->click({470, 300});  // where only the btn2 copy lies
    EXPECT_EQ(order(), row.afterPress);
    EXPECT_EQ(game->CrtBtn(), game->AddedBtns()[2]);

    host->step();
    const auto png = (app.dir / "stack.png").string();
    std::string error;
    ASSERT_TRUE(host->snapshot(png, error)) << error;
    Snapshot shot(png);
    ASSERT_TRUE(shot.ok());
    // Inside all three copies, clear of the labels.
    EXPECT_TRUE(near(shot.at(435, 285), row.overlap)) << shot.at(435, 285);
}

INSTANTIATE_TEST_SUITE_P(SetTop, CopyStacking,
                         ::testing::Values(
                             // The first copy stays in front of every later one.
                             StackRow{false, "120", "120", kRed}, StackRow{true, "120", "102", kBlue}),
                         [](const auto& info) { return info.param.setTop ? "on" : "off"; });

// ---- Scales and labels ----

struct ScaleRow {
    const char* name;
    // Either empty or two values: the first for pieces that were given a label, the second for the
    // rest.
    std::vector<double> scales;
    // Labels by piece index. A shorter list leaves the later pieces with the text of their art and
    // with the second scale.
    std::vector<std::string> txts;
    double scale0, scale1, scale2;  // of the copies of btn0, btn1 and btn2
    std::string txt0, txt1;         // the texts of the palette pieces and of their copies
};

void PrintTo(const ScaleRow& r, std::ostream* out) { *out << r.name; }

class CopyScales : public DragCopy, public ::testing::WithParamInterface<ScaleRow> {};

// The scale replaces the palette's 0.5 and is not multiplied by it: a given 1.5 makes a copy 80 *
// 1.5 = 120 across, not 60.
TEST_P(CopyScales, CopiesTakeTheGivenAbsoluteScaleAndThePiecesLabel) {
    const ScaleRow& row = GetParam();
    build({1, 1, 1}, row.scales, -1, row.txts);
    // Labels are written into the palette pieces during InitGame, so they are there before any
    // copy is made.
    EXPECT_EQ(textOf(piece(0)), row.txt0);
    EXPECT_EQ(textOf(piece(1)), row.txt1);
    // The palette pieces keep their own half size.
    EXPECT_DOUBLE_EQ(piece(0)->scaleX(), 0.5);
    // The drops lie 300 apart, because copies at scale 2 are 160 across and must overlap neither
    // each other nor the palette.
    dragFrom(pieceAt(0), {300, 300});
    dragFrom(pieceAt(1), {600, 300});
    dragFrom(pieceAt(2), {900, 300});
    const auto& added = game->AddedBtns();
    ASSERT_EQ(added.size(), 3u);
    EXPECT_DOUBLE_EQ(added[0]->scaleX(), row.scale0);
    EXPECT_DOUBLE_EQ(added[0]->scaleY(), row.scale0);
    EXPECT_DOUBLE_EQ(added[1]->scaleX(), row.scale1);
    EXPECT_DOUBLE_EQ(added[1]->scaleY(), row.scale1);
    EXPECT_DOUBLE_EQ(added[2]->scaleX(), row.scale2);
    // Displayed: the 80-unit art at the copy's own scale, whatever the palette shows.
    EXPECT_NEAR(added[1]->width(), 80 * row.scale1, 1);
    EXPECT_EQ(textOf(added[0]), row.txt0);
    EXPECT_EQ(textOf(added[1]), row.txt1);
    EXPECT_EQ(textOf(added[2]), "<none>");
    EXPECT_TRUE(trace().empty());
}

INSTANTIATE_TEST_SUITE_P(Scales, CopyScales,
                         ::testing::Values(
                             // Without scales, copies are at scale 1, twice the palette's size.
                             ScaleRow{"none", {}, {}, 1, 1, 1, "sun", "leaf"},
                             // Without labels the first scale plays no part.
                             ScaleRow{"unlabelled", {2, 1.5}, {}, 1.5, 1.5, 1.5, "sun", "leaf"},
                             // A labelled piece takes the first scale, the others the second.
                             ScaleRow{"oneLabel", {2, 1.5}, {"moon"}, 2, 1.5, 1.5, "moon", "leaf"},
                             ScaleRow{"twoLabels", {2, 1.5}, {"moon", "star"}, 2, 2, 1.5, "moon", "star"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DragCopy, ALabelForAPieceWithoutTextIsReportedAndStillTakesTheFirstScale) {
    // The fourth label has no piece and is ignored.
    build({1, 1, 1}, {2, 1.5}, -1, {"a", "b", "c", "d"});
    const auto lines = trace();
    EXPECT_TRUE(contains(lines, "btn2 has no text field txt for its label \"c\""));
    // Exactly one line: the missing text field is reported, the surplus label "d" is not.
    EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    dragFrom(pieceAt(2), {300, 300});
    ASSERT_EQ(copies().size(), 1u);
    // The scale follows from the piece having a label at its index, not from the label being
    // shown, so btn2 gets 2 and not 1.5.
    EXPECT_DOUBLE_EQ(copies().front()->scaleX(), 2);
}

// ---- Rotation ----

struct RotateRow {
    const char* name;
    // Degrees added per click; a negative step turns anticlockwise.
    double step;
    int clicks;
    // The step times the clicks, for example 15 * 4 = 60, since the turn adds up from click to
    // click.
    double rotation;
};

void PrintTo(const RotateRow& r, std::ostream* out) { *out << r.name; }

class CopyRotation : public DragCopy, public ::testing::WithParamInterface<RotateRow> {};

// The second copy was put down last, so it alone turns; the first copy and the palette piece it
// came from keep rotation 0.
TEST_P(CopyRotation, TheRotateButtonTurnsOnlyTheCurrentPiece) {
    const RotateRow& row = GetParam();
    build({2, 2, 2}, {}, row.step);
    dragFrom(pieceAt(0), {300, 300});
    dragFrom(pieceAt(1), {600, 300});
    for (int k = 0; k < row.clicks; ++k) host->click(kRotateAt);
    EXPECT_DOUBLE_EQ(game->AddedBtns()[1]->rotation(), row.rotation);
    EXPECT_DOUBLE_EQ(game->AddedBtns()[0]->rotation(), 0);
    EXPECT_DOUBLE_EQ(piece(1)->rotation(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, CopyRotation,
                         ::testing::Values(RotateRow{"default", -1, 3, -3}, RotateRow{"quarter", 90, 1, 90},
                                           RotateRow{"fifteen", 15, 4, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DragCopy, TheDefaultStepTurnsOneDegreeAnticlockwisePerClick) {
    open();
    // Made by hand and not through build(), which passes a value for every parameter and so would
    // never exercise the defaults of InitGame.
    game = std::make_shared<Drag_Free_CopyInHost>();
    game->InitGame(3, "btn", {1, 1, 1}, root);  // every later parameter left at its default
    dragFrom(pieceAt(0), {300, 300});
    host->click(kRotateAt);
    host->click(kRotateAt);
    EXPECT_DOUBLE_EQ(game->CrtBtn()->rotation(), -2);
}

TEST_F(DragCopy, ARotateClickWithoutACurrentPieceDoesNothing) {
    build({2, 2, 2}, {}, 30);
    // Comes before any drag, so there is no current piece and the click must neither make a copy
    // nor turn a palette piece.
    host->click(kRotateAt);
    EXPECT_TRUE(copies().empty());
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(piece(i)->rotation(), 0);

    // While the first copy is still held, nothing has been put down yet.
    host->press(pieceAt(0));
    EXPECT_EQ(game->CrtBtn(), nullptr);
    host->release({300, 300});
    host->click(kRotateAt);
    EXPECT_DOUBLE_EQ(game->CrtBtn()->rotation(), 30);

    // Restart also drops the current piece. Otherwise the next rotate click would act on a copy no
    // longer on the screen.
    game->Restart();
    EXPECT_EQ(game->CrtBtn(), nullptr);
    host->click(kRotateAt);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(piece(i)->rotation(), 0);
    EXPECT_TRUE(trace().empty());
}

TEST_F(DragCopy, WithoutARotateButtonThereIsNoRotation) {
    ScreenShape shape;
    shape.rotate = false;
    build({1, 1, 1}, {}, -1, {}, false, shape);
    dragFrom(pieceAt(0), {300, 300});
    // Clicks the empty place where the button would be; the step passed in must have no effect by
    // itself.
    host->click(kRotateAt);
    EXPECT_DOUBLE_EQ(game->CrtBtn()->rotation(), 0);
    EXPECT_TRUE(trace().empty()) << "the rotate button is optional";
}

// ---- Restart ----

TEST_F(DragCopy, RestartEmptiesHostAndPutsEveryPieceBackAsItWasBuilt) {
    // btn0 gets a limit of 1 so that its single copy hides it, giving Restart a hidden piece to
    // bring back.
    build({1, 2, 1}, {1.5, 1.5}, 45);
    dragFrom(pieceAt(0), {300, 300});
    dragFrom(pieceAt(1), {400, 300});
    host->click(kRotateAt);
    // Something else put into host, and a piece that was moved, turned and scaled.
    hostClip().addChild(testing_support::square("note", 10, 10));
    // Changes position, rotation and one scale axis directly on the node, so Restart has to
    // restore stored values and cannot rely on its own record of drags.
    piece(1)->setPosition(5, 5);
    piece(1)->setRotation(30);
    piece(1)->setScaleX(2);
    ASSERT_FALSE(piece(0)->visible());

    game->Restart();
    // host is emptied completely, including the note that the mechanic did not make, so nothing
    // that should survive a restart can be kept there.
    EXPECT_EQ(hostClip().childCount(), 0u);
    EXPECT_TRUE(game->AddedBtns().empty());
    EXPECT_EQ(game->CrtBtn(), nullptr);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("btn" + std::to_string(i));
        EXPECT_TRUE(piece(i)->visible());
        // Positions are in the panel's coordinates: 1100 - 1000 = 100 for x.
        EXPECT_DOUBLE_EQ(piece(i)->x(), pieceAt(i).x - kPanelAt.x);
        EXPECT_DOUBLE_EQ(piece(i)->y(), pieceAt(i).y - kPanelAt.y);
        EXPECT_DOUBLE_EQ(piece(i)->scaleX(), 0.5);
        EXPECT_DOUBLE_EQ(piece(i)->scaleY(), 0.5);
        EXPECT_DOUBLE_EQ(piece(i)->rotation(), 0);
    }
    // The counts start again: btn0 gives its one copy once more.
    dragFrom(pieceAt(0), {300, 300});
    EXPECT_EQ(copies().size(), 1u);
    EXPECT_FALSE(piece(0)->visible());
}

TEST_F(DragCopy, RestartWhileACopyIsHeldEndsItsDrag) {
    build({2, 2, 2});
    host->press(pieceAt(0));
    ASSERT_NE(host->stage().dragged(), nullptr);
    // Restart removes the copy under a pressed pointer. The move and release that follow still
    // reach the stage and must not bring that copy back as the dragged or current piece.
    game->Restart();
    host->move({500, 500});
    host->release({500, 500});
    EXPECT_EQ(host->stage().dragged(), nullptr);
    EXPECT_TRUE(copies().empty());
    EXPECT_EQ(game->CrtBtn(), nullptr) << "a removed copy does not become current";
}

// ---- What is drawn ----

TEST_F(DragCopy, ACopyBeingDraggedIsDrawnUnderThePointerOnTheNextFrame) {
    // Scale 1.5 makes the copy 120 across, so it reaches 60 to each side of the pointer, which the
    // bounds and pixel checks below rely on.
    build({1, 1, 1}, {1.5, 1.5});
    host->press(pieceAt(2));
    host->move({400, 300});
    host->step();
    auto copy = copies().front();
    // Bounds relative to no node are in stage coordinates, so they compare directly with the
    // pointer at (400, 300).
    const stage::Rect box = copy->boundsIn(nullptr);
    EXPECT_NEAR(box.x, 400 - 60, 0.5);
    EXPECT_NEAR(box.y, 300 - 60, 0.5);
    EXPECT_NEAR(box.width, 120, 0.5);

    const auto png = (app.dir / "drag.png").string();
    std::string error;
    ASSERT_TRUE(host->snapshot(png, error)) << error;
    Snapshot shot(png);
    ASSERT_TRUE(shot.ok());
    EXPECT_TRUE(near(shot.at(400, 300), kBlue)) << shot.at(400, 300);
    EXPECT_TRUE(near(shot.at(400 + 55, 300 - 55), kBlue)) << "the copy at its scale, 120 across";
    // The right edge is at 400 + 60 = 460: the pixel at 455 lies inside the copy and the one at
    // 465 just outside.
    EXPECT_FALSE(near(shot.at(400 + 65, 300), kBlue)) << shot.at(465, 300);
    // Its palette piece is gone with its only copy.
    EXPECT_FALSE(near(shot.at(static_cast<int>(pieceAt(2).x), static_cast<int>(pieceAt(2).y)), kBlue));
    host->release({400, 300});
}

// ---- Faults of content and of callers ----

TEST_F(DragCopy, MissingObjectsAreReportedAndNothingBreaks) {
    ScreenShape shape;
    shape.host = false;
    open(shape);
    game = std::make_shared<Drag_Free_CopyInHost>();
    // Asks for five pieces where the movie has three and no host, so both kinds of missing object
    // come up in one build.
    game->InitGame(5, "btn", {1, 1, 1, 1, 1}, root);
    const auto lines = trace();
    EXPECT_TRUE(contains(lines, "Drag_Free_CopyInHost: no object \"host\""))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(contains(lines, "no object \"btn3\""));
    EXPECT_TRUE(contains(lines, "no object \"btn4\""));
    // Pieces not found keep a null slot, so the index in Btns() still matches the number in the
    // name.
    ASSERT_EQ(game->Btns().size(), 5u);
    EXPECT_EQ(game->Btns()[4], nullptr);
    host->drag({pieceAt(0), {300, 300}});
    EXPECT_TRUE(contains(trace(), "no copy of btn0: no host"));
    // The limit is 1, so a press that was counted would have hidden the piece.
    EXPECT_TRUE(piece(0)->visible()) << "no copy was made, so none was counted";
    // No check follows: the test passes if Restart and the rotate click get through without a host
    // and with null pieces.
    game->Restart();
    host->click(kRotateAt);
}

TEST_F(DragCopy, APrefixThatIsNotTheStartOfThePieceNamesIsReportedAndGivesNoCopies) {
    ScreenShape shape;
    shape.panel = false;
    open(shape);
    // The pieces moved into a clip "row": a prefix with the clip's name finds
    // them, but their names do not start with it.
    auto row = std::make_shared<stage::Clip>();
    row->setName("row");
    root->addChild(row);
    // Adding a piece to row takes it out of the screen root. It keeps its local position, so the
    // press at its old stage place still finds it.
    for (int i = 0; i < 3; ++i) row->addChild(node("btn" + std::to_string(i)));
    game = std::make_shared<Drag_Free_Copy>();
    // The prefix serves as a lookup path and as the start of the node's name. "row/btn" works for
    // the first but not the second, since the node is called just "btn0", so no palette index can
    // be read from it.
    game->InitGame(3, "row/btn", {1, 1, 1}, root);
    EXPECT_TRUE(contains(trace(), "btn0 is named \"btn0\", without its index after \"row/btn\""));
    host->drag({pieceAt(0), {300, 300}});
    EXPECT_TRUE(contains(trace(), "pressed btn0, which has no palette index after \"row/btn\""));
    EXPECT_TRUE(copies().empty());
}

TEST_F(DragCopy, ScalesAndStepsThatAreNotNumbersAreReported) {
    // Without labels the second scale is the one in use, so the copy gets 2 although the first
    // entry is not a number; the third is left out.
    build({1, 1, 1}, {std::nan(""), 2, 3}, std::nan(""));
    const auto lines = trace();
    EXPECT_TRUE(contains(lines, "two copy scales expected, 3 given"));
    EXPECT_TRUE(contains(lines, "copy scale 0 is not a number"));
    EXPECT_TRUE(contains(lines, "the rotation step is not a number; it is -1"));
    dragFrom(pieceAt(0), {300, 300});
    host->click(kRotateAt);
    EXPECT_DOUBLE_EQ(game->CrtBtn()->scaleX(), 2);
    // An unusable step falls back to the default, so one click gives -1 and not a rotation that is
    // no number.
    EXPECT_DOUBLE_EQ(game->CrtBtn()->rotation(), -1);
}

TEST_F(DragCopy, AMechanicNotMadeSharedOrBuiltTwiceSaysSo) {
    open();
    // Deliberately a plain local object: without a shared owner the mechanic reports the fault,
    // and a press gives no copy.
    Drag_Free_CopyInHost onStack;
    onStack.InitGame(3, "btn", {1, 1, 1}, root);
    EXPECT_TRUE(contains(trace(), "made outside std::make_shared"));
    host->drag({pieceAt(0), {300, 300}});
    EXPECT_TRUE(copies().empty());

    game = std::make_shared<Drag_Free_CopyInHost>();
    // Restart before InitGame is reported and does no lasting harm: the same object can still be
    // built afterwards.
    game->Restart();
    EXPECT_TRUE(contains(trace(), "Restart before InitGame"));
    game->InitGame(3, "btn", {1, 1, 1}, root);
    // The repeated build changes nothing, and the palette goes on working from the first call.
    game->InitGame(3, "btn", {1, 1, 1}, root);
    EXPECT_TRUE(contains(trace(), "a second call is ignored"));
    dragFrom(pieceAt(0), {300, 300});
    EXPECT_EQ(copies().size(), 1u) << "one press handler, one copy";
}

TEST_F(DragCopy, TheContainerKeepsTheMechanicAliveAndTheMechanicDoesNotKeepTheContainer) {
    open();
    {
        // The caller's reference ends with this block, so from here on the mechanic lives on what
        // the container holds.
        auto built = std::make_shared<Drag_Free_CopyInHost>();
        built->InitGame(3, "btn", {2, 2, 2}, root);
    }
    dragFrom(pieceAt(0), {300, 300});
    EXPECT_EQ(copies().size(), 1u) << "the screen's palette works after the caller let go";

    std::weak_ptr<stage::Node> screen = root;
    // Drops the fixture's own references to the screen. If the mechanic held its container
    // strongly, the two would keep each other alive and the weak pointer would not expire.
    root.reset();
    host.reset();
    EXPECT_TRUE(screen.expired()) << "the screen and its mechanic end with the movie";
}

// ---- The panel wrapper ----

class PanelMenu : public CopyScreen {
protected:
    std::shared_ptr<Drag_Free_Copy_Tanmi3> game;

    // Both scales are 1.5, so labels would make no difference, and the step of 20 differs from the
    // default so that a turn is easy to recognise.
    void build(const ScreenShape& shape = {}, std::vector<int> limits = {2, 2, 2}) {
        open(shape);
        game = std::make_shared<Drag_Free_Copy_Tanmi3>();
        game->InitGame(3, "btn", limits, root, {1.5, 1.5}, 20);
    }
    // Not the opposite of menuClosed(): if menu and panelHost disagree, both give false, so a
    // half-open state fails either check.
    bool menuOpen() const { return node("menu")->visible() && node("panelHost")->visible(); }
    bool menuClosed() const { return !node("menu")->visible() && !node("panelHost")->visible(); }
    stage::Node& panel() const { return *node("panelHost"); }
};

TEST_F(PanelMenu, TheMenuIsClosedAfterTheBuildAndEveryRestartAndItsButtonTogglesIt) {
    build();
    EXPECT_TRUE(menuClosed());
    host->click(kMenuAt);
    EXPECT_TRUE(menuOpen());
    host->click(kMenuAt);
    EXPECT_TRUE(menuClosed());
    host->click(kMenuAt);
    ASSERT_TRUE(menuOpen());

    // The core works inside: copies, their limit, the rotate button.
    dragFrom(pieceAt(0), {300, 300});
    dragFrom(pieceAt(0), {500, 300});
    host->click(kRotateAt);
    ASSERT_EQ(node("host")->childCount(), 2u);
    EXPECT_FALSE(node("panelHost/btn0")->visible());
    // Child 0 is the second copy, not the first, because a new copy goes beneath the topmost one.
    // It was put down last and is therefore the one that turns.
    EXPECT_DOUBLE_EQ(node("host")->childAt(0)->rotation(), 20);

    game->Restart();
    EXPECT_TRUE(menuClosed());
    EXPECT_EQ(node("host")->childCount(), 0u);
    EXPECT_TRUE(node("panelHost/btn0")->visible());
    host->click(kMenuAt);
    EXPECT_TRUE(menuOpen());
    EXPECT_TRUE(trace().empty());
}

TEST_F(PanelMenu, WithoutAMenuButtonThePaletteStaysOutOfSight) {
    ScreenShape shape;
    shape.menuButton = false;
    build(shape);
    EXPECT_TRUE(menuClosed());
    host->click(kMenuAt);
    EXPECT_TRUE(menuClosed());
    // Without the button the palette can still be opened from code.
    game->OpenMenu(true);
    EXPECT_TRUE(menuOpen());
}

struct ScrollRow {
    const char* name;
    stage::Point by;  // how far the pointer goes from the press on the background
    // The expected place of the panel, not the distance it moved; x starts at 1000 and y at 0.
    stage::Point panelAt;
};

void PrintTo(const ScrollRow& r, std::ostream* out) { *out << r.name; }

class PanelScroll : public PanelMenu, public ::testing::WithParamInterface<ScrollRow> {};

// The panel follows the pointer, but y is held between 600 - 1000 = -400 and 0, and x between 1000
// and 1001. The row "right" asks for 5 and gets 1, while "slightlyRight" keeps its 0.5.
TEST_P(PanelScroll, ThePanelScrollsWithinTheCoverAndItsXStaysWithinOneUnit) {
    const ScrollRow& row = GetParam();
    build();
    host->click(kMenuAt);
    const stage::Point from = kPanelBackground;
    // The pointer is not released in this test, so the limits are checked during the scroll and
    // not after some correction at its end.
    host->press(from);
    host->move({from.x + row.by.x / 2, from.y + row.by.y / 2});
    host->move({from.x + row.by.x, from.y + row.by.y});
    EXPECT_DOUBLE_EQ(panel().x(), row.panelAt.x);
    EXPECT_DOUBLE_EQ(panel().y(), row.panelAt.y);
    EXPECT_TRUE(node("host")->children().empty()) << "the background gives no copy";
}

INSTANTIATE_TEST_SUITE_P(Bounds, PanelScroll,
                         ::testing::Values(
                             // Cover 600 high, panel 1000: y from -400 (the bottoms meet) up to 0.
                             ScrollRow{"up", {0, -150}, {1000, -150}},
                             ScrollRow{"farUp", {0, -2000}, {1000, -400}},
                             ScrollRow{"down", {0, 300}, {1000, 0}},
                             // Sideways it moves one unit at most (and the pointer leaving the
                             // background ends the drag, see below).
                             ScrollRow{"left", {-10, 0}, {1000, 0}},
                             ScrollRow{"slightlyRight", {0.5, -100}, {1000.5, -100}},
                             ScrollRow{"right", {5, -100}, {1001, -100}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelMenu, TheScrollEndsAtTheReleaseOrWhenThePointerLeavesTheBackground) {
    build();
    host->click(kMenuAt);
    // From y 50 to -50 is 100 upwards, and the panel follows to -100.
    host->drag({kPanelBackground, {1020, -50}});
    EXPECT_DOUBLE_EQ(panel().y(), -100);
    host->move({1020, 200});
    EXPECT_DOUBLE_EQ(panel().y(), -100) << "released: the panel stays";

    // Off the panel's left edge the pointer leaves the background.
    host->press({1020, 200});
    host->move({1020, 150});
    EXPECT_DOUBLE_EQ(panel().y(), -150);
    // Leaves bg sideways at an unchanged height, so the step out adds no scroll of its own. The
    // next move, 50 further up, would give -200 if the scroll were still running.
    host->move({900, 150});
    host->move({900, 100});
    EXPECT_DOUBLE_EQ(panel().y(), -150) << "the scroll ended when the pointer left bg";
    host->release({900, 100});

    // The panel keeps its scroll through closing, opening and a restart.
    host->click(kMenuAt);
    // Restart closes the menu and resets the pieces but leaves the panel's position alone, so the
    // palette reopens where the user had scrolled it.
    game->Restart();
    host->click(kMenuAt);
    EXPECT_DOUBLE_EQ(panel().y(), -150);
}

TEST_F(PanelMenu, ACopyDraggedOffThePanelIsNotDroppedByTheBackground) {
    build();
    host->click(kMenuAt);
    host->press(pieceAt(0));
    // Leaving bg ends a scroll. The pointer crosses it here with a copy in hand, and that exit
    // must not end the copy's drag as well.
    host->move({1020, 100});  // over the background
    host->move({600, 100});   // and off the panel
    auto copy = node("host")->childAt(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(host->stage().dragged(), copy.get());
    host->move({500, 300});
    host->release({500, 300});
    EXPECT_DOUBLE_EQ(copy->x(), 500 - kHostAt.x);
    EXPECT_DOUBLE_EQ(panel().y(), 0) << "the panel did not scroll";
}

TEST_F(PanelMenu, APanelThatFitsInTheCoverDoesNotScroll) {
    ScreenShape shape;
    // The lower limit would be 600 - 500 = 100, above the upper limit of 0, so there is no range
    // to scroll in and the panel has to stay at 0.
    shape.panelHeight = 500;  // shorter than the cover's 600
    build(shape);
    host->click(kMenuAt);
    host->press(kPanelBackground);
    // Tries both directions within one press, because a wrong limit could let the panel slip in
    // just one of them.
    host->move({kPanelBackground.x, kPanelBackground.y + 200});
    host->move({kPanelBackground.x, kPanelBackground.y - 200});
    EXPECT_DOUBLE_EQ(panel().y(), 0);
    EXPECT_DOUBLE_EQ(panel().x(), 1000);
    host->release({kPanelBackground.x, kPanelBackground.y - 200});
}

// ---- What a movie must hold ----

struct NeedsRow {
    const char* name;
    Games::DragCopyUse use;
    // The order counts, since the whole vector is compared; " (text)" marks paths that have to be
    // text fields.
    std::vector<std::string> paths;
};

void PrintTo(const NeedsRow& r, std::ostream* out) { *out << r.name; }

class CopyNeeds : public CopyScreen, public ::testing::WithParamInterface<NeedsRow> {};

// Checks the declaration from two sides: against the expected list, and against a movie on which
// the real class builds without a complaint and where the declared paths are found.
TEST_P(CopyNeeds, TheDeclaredObjectsAreWhatTheMechanicLooksUp) {
    const NeedsRow& row = GetParam();
    Tovrane::MovieNeeds needs;
    Games::declareDragCopy(row.use, needs);
    Games::declareDragCopy(row.use, needs);  // a second declaration adds nothing
    std::vector<std::string> paths;
    for (const auto& o : needs.objects) paths.push_back(o.path + (o.textField ? " (text)" : ""));
    EXPECT_EQ(paths, row.paths);

    // A movie that holds them builds without a line in the trace.
    ScreenShape shape;
    // The wrapper needs panelHost even when inPanel is false, as in its row, so either flag calls
    // for the panel.
    shape.panel = row.use.inPanel || row.use.wrapper;
    open(shape);
    std::vector<std::string> txts(static_cast<std::size_t>(row.use.labelCount), "x");
    std::vector<int> limits(static_cast<std::size_t>(row.use.btnCount), 1);
    // The wrapper is tested first because it also sets shape.panel and would otherwise be built as
    // the plain panel class.
    if (row.use.wrapper) {
        auto g = std::make_shared<Drag_Free_Copy_Tanmi3>();
        g->InitGame(row.use.btnCount, row.use.btnName, limits, root, {}, -1, txts);
    } else if (shape.panel) {
        auto g = std::make_shared<Drag_Free_CopyInHost>();
        g->InitGame(row.use.btnCount, row.use.btnName, limits, root, {}, -1, txts);
    } else {
        auto g = std::make_shared<Drag_Free_Copy>();
        g->InitGame(row.use.btnCount, row.use.btnName, limits, root, {}, -1, txts);
    }
    EXPECT_TRUE(trace().empty());
    for (const auto& o : needs.objects) {
        auto found = root->find(o.path);
        ASSERT_NE(found, nullptr) << o.path;
        if (o.textField) {
            EXPECT_EQ(found->kind(), stage::NodeKind::Text) << o.path;
        }
    }
}

// Fields not named in a row keep their defaults: the second row leaves out inPanel and still
// expects panelHost. A label count of 1 adds a txt path for btn0 alone, and btnRotate is listed
// just where rotate is set.
INSTANTIATE_TEST_SUITE_P(
    Uses, CopyNeeds,
    ::testing::Values(
        NeedsRow{"onScreen",
                 {.btnCount = 3, .btnName = "btn", .inPanel = false},
                 {"host", "btn0", "btn1", "btn2"}},
        NeedsRow{"inPanelWithRotate",
                 {.btnCount = 2, .btnName = "btn", .rotate = true, .labelCount = 1},
                 {"host", "panelHost", "panelHost/btn0", "panelHost/btn0/txt (text)", "panelHost/btn1",
                  "btnRotate"}},
        NeedsRow{
            "wrapper",
            {.btnCount = 3, .btnName = "btn", .inPanel = false, .wrapper = true, .labelCount = 2},
            {"host", "panelHost", "panelHost/btn0", "panelHost/btn0/txt (text)", "panelHost/btn1",
             "panelHost/btn1/txt (text)", "panelHost/btn2", "btnMenu", "menu", "mcCover", "panelHost/bg"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
