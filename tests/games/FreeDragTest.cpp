// The four free-drag mechanics on the screen of FreeDragScreen.h, driven by
// pointer input through the stage: the drag, the current piece, the rotate
// button, the restarts, the landing on an area and the faults.

#include <gtest/gtest.h>

#include "FreeDragScreen.h"

using namespace free_drag_test;

namespace {

// ---- The drag, per class ----

struct DragRow {
    const char* name;
    Kind kind;
    bool setTop;
    Point landed;  // btn0's origin after it is let go with the pointer at (450, 310)
    bool current;  // the mechanic makes btn0 its current piece
    bool onTop;    // the press brought btn0 to the front
};

void PrintTo(const DragRow& r, std::ostream* out) { *out << r.name; }

class Drag : public FreeDragScreen, public ::testing::WithParamInterface<DragRow> {};

TEST_P(Drag, ThePieceFollowsTheFingerKeepingItsOffsetAndRestsWhereItIsLetGo) {
    const DragRow& row = GetParam();
    open();
    Params p;
    p.setTop = row.setTop;
    Built game = build(row.kind, root, p);
    const int startIndex = stackIndex("btn0");
    // The mechanic lives on with its container: the test's own hold plays no part.
    game = Built{};

    host->press({110, 605});  // 10 right of btn0's origin, 5 below
    host->move({300, 505});
    host->step(1);
    EXPECT_DOUBLE_EQ(node("btn0")->x(), 290);
    EXPECT_DOUBLE_EQ(node("btn0")->y(), 500);
    EXPECT_EQ(stackIndex("btn0"), row.onTop ? topIndex() : startIndex);
    host->move({450, 310});
    host->step(1);
    host->release({450, 310});

    EXPECT_EQ(host->stage().dragged(), nullptr);
    EXPECT_DOUBLE_EQ(node("btn0")->x(), row.landed.x);
    EXPECT_DOUBLE_EQ(node("btn0")->y(), row.landed.y);
    EXPECT_EQ(stackIndex("btn0"), row.onTop ? topIndex() : startIndex);
    // The other pieces stayed.
    EXPECT_DOUBLE_EQ(node("btn1")->x(), pieceStart(1).x);
    EXPECT_TRUE(trace().empty());

    // The current piece shows in the rotate button's click.
    std::string error;
    ASSERT_TRUE(host->clickOn("btnRotate", error)) << error;
    EXPECT_DOUBLE_EQ(node("btn0")->rotation(), row.current ? -1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, Drag,
    ::testing::Values(DragRow{"Free", Kind::Free, false, {440, 305}, true, false},
                      DragRow{"CountArea", Kind::Count, false, {440, 305}, false, false},
                      DragRow{"CountAreaSetTop", Kind::Count, true, {440, 305}, false, true},
                      DragRow{"CountAreaV2SetTop", Kind::CountV2, true, {440, 305}, false, true},
                      DragRow{"PinBanLandsOnArea0", Kind::PinBan, false, {400, 300}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The current piece and the rotate button ----

class Current : public FreeDragScreen, public ::testing::WithParamInterface<Kind> {};

TEST_P(Current, APressAndReleaseWithoutAMoveMakesTheCurrentPieceAndLeavesItInPlace) {
    open();
    Built game = build(GetParam(), root);
    EXPECT_EQ(game.current(), nullptr);
    host->click(grip(pieceStart(1)));
    EXPECT_EQ(game.current(), node("btn1"));
    EXPECT_DOUBLE_EQ(node("btn1")->x(), pieceStart(1).x);
    EXPECT_DOUBLE_EQ(node("btn1")->y(), pieceStart(1).y);
    movePiece("btn2", {800, 500});
    EXPECT_EQ(game.current(), node("btn2"));
    game.restart();
    EXPECT_EQ(game.current(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Classes, Current, ::testing::Values(Kind::Free, Kind::PinBan),
                         [](const auto& info) { return std::string(className(info.param)); });

struct RotateRow {
    const char* name;
    Kind kind;
    bool stepGiven;
    double step;
    bool button;       // the screen has btnRotate
    bool makeCurrent;  // btn0 is let go before the clicks
    double expected;   // btn0's rotation after three clicks where the button is (or would be)
};

void PrintTo(const RotateRow& r, std::ostream* out) { *out << r.name; }

class Rotate : public FreeDragScreen, public ::testing::WithParamInterface<RotateRow> {};

TEST_P(Rotate, EachClickTurnsTheCurrentPieceByTheStep) {
    const RotateRow& row = GetParam();
    Layout layout;
    if (!row.button) layout.rotate = Layout::Rotate::None;
    open(layout);
    Params p;
    if (row.stepGiven) p.rotateTri = row.step;
    std::shared_ptr<Games::Drag_Free_NoCopy> free;
    std::shared_ptr<Games::Drag_Free_NoCopy_PinBan> pinBan;
    if (row.kind == Kind::Free) {
        free = std::make_shared<Games::Drag_Free_NoCopy>();
        if (row.stepGiven)
            free->InitGame(3, "btn", root, {}, row.step);
        else
            free->InitGame(3, "btn", root);
    } else {
        pinBan = std::make_shared<Games::Drag_Free_NoCopy_PinBan>();
        if (row.stepGiven)
            pinBan->InitGame(3, "btn", 2, root, {}, row.step);
        else
            pinBan->InitGame(3, "btn", 2, root);
    }
    if (row.makeCurrent) movePiece("btn0", {800, 500});
    for (int i = 0; i < 3; ++i) host->click({1150, 650});
    EXPECT_DOUBLE_EQ(node("btn0")->rotation(), row.expected);
    EXPECT_DOUBLE_EQ(node("btn1")->rotation(), 0);
    EXPECT_TRUE(trace().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Rotate,
    ::testing::Values(RotateRow{"FreeDefaultIsMinusOne", Kind::Free, false, 0, true, true, -3},
                      RotateRow{"PinBanDefaultIsMinusOne", Kind::PinBan, false, 0, true, true, -3},
                      RotateRow{"FreeGivenStep", Kind::Free, true, 15, true, true, 45},
                      RotateRow{"PinBanGivenStep", Kind::PinBan, true, -40, true, true, -120},
                      RotateRow{"FreeNoButtonNoTurn", Kind::Free, true, 15, false, true, 0},
                      RotateRow{"PinBanNoButtonNoTurn", Kind::PinBan, true, 15, false, true, 0},
                      RotateRow{"FreeNoCurrentPiece", Kind::Free, true, 15, true, false, 0},
                      RotateRow{"PinBanNoCurrentPiece", Kind::PinBan, true, 15, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FreeDragScreen, APositiveStepTurnsClockwiseOnScreen) {
    open();
    auto game = std::make_shared<Games::Drag_Free_NoCopy>();
    game->InitGame(3, "btn", root, {}, 90);
    movePiece("btn0", {800, 300});
    std::string error;
    ASSERT_TRUE(host->clickOn("btnRotate", error)) << error;
    // The bar ran right from its origin; turned clockwise it runs down.
    const stage::Rect r = node("btn0")->boundsIn(nullptr);
    EXPECT_NEAR(r.x, 790, 1e-6);
    EXPECT_NEAR(r.y, 300, 1e-6);
    EXPECT_NEAR(r.bottom(), 360, 1e-6);
}

// ---- Restart, per class ----

struct RestartRow {
    const char* name;
    Kind kind;
    Params params;
    // After the screen set every piece to scale 2 and rotation 30 and btn0
    // was dragged away: what a restart leaves.
    double scale;
    double rotation;
    bool btn0OnTop;  // the stacking of the drag stays
};

void PrintTo(const RestartRow& r, std::ostream* out) { *out << r.name; }

class Restart : public FreeDragScreen, public ::testing::WithParamInterface<RestartRow> {};

TEST_P(Restart, RestoresWhatTheClassRestoresAndNothingElse) {
    const RestartRow& row = GetParam();
    open();
    Built game = build(row.kind, root, row.params);
    const int startIndex = stackIndex("btn0");
    movePiece("btn0", {700, 500});
    movePiece("btn1", {420, 310});
    for (const auto& piece : game.btns()) {
        piece->setScaleX(2);
        piece->setScaleY(2);
        piece->setRotation(30);
    }
    game.restart();
    for (int i = 0; i < 3; ++i) {
        const auto piece = node("btn" + std::to_string(i));
        SCOPED_TRACE(piece->name());
        EXPECT_DOUBLE_EQ(piece->x(), pieceStart(i).x);
        EXPECT_DOUBLE_EQ(piece->y(), pieceStart(i).y);
        EXPECT_DOUBLE_EQ(piece->scaleX(), row.scale);
        EXPECT_DOUBLE_EQ(piece->scaleY(), row.scale);
        EXPECT_DOUBLE_EQ(piece->rotation(), row.rotation);
    }
    EXPECT_EQ(stackIndex("btn0"), row.btn0OnTop ? topIndex() - 1 : startIndex);  // btn1 went up after it
    EXPECT_EQ(game.current(), nullptr);
}

Params with(std::vector<double> scales, bool resetRotation, bool setTop = false) {
    Params p;
    p.scales = std::move(scales);
    p.resetRotation = resetRotation;
    p.setTop = setTop;
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Classes, Restart,
    ::testing::Values(RestartRow{"FreeScalesAndRotation", Kind::Free, with({0.5, 3}, true), 0.5, 0, false},
                      RestartRow{"FreeKeepsRotation", Kind::Free, with({0.5}, false), 0.5, 30, false},
                      RestartRow{"FreeWithoutScales", Kind::Free, with({}, true), 2, 0, false},
                      RestartRow{"PinBanScales", Kind::PinBan, with({0.5}, false), 0.5, 0, false},
                      RestartRow{"PinBanAlwaysUnturns", Kind::PinBan, with({}, false), 2, 0, false},
                      RestartRow{"CountAreaOnlyPositions", Kind::Count, with({}, true), 2, 30, false},
                      RestartRow{"CountAreaSetTopStaysOnTop", Kind::Count, with({}, true, true), 2, 30, true},
                      RestartRow{"CountAreaV2SetTopStaysOnTop", Kind::CountV2, with({}, true, true), 2, 30,
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

class BuildScale : public FreeDragScreen, public ::testing::WithParamInterface<Kind> {};

TEST_P(BuildScale, ThePiecesTakeTheFirstScaleAlreadyAtTheBuild) {
    open();
    Params p;
    p.scales = {0.5, 4};
    Built game = build(GetParam(), root, p);
    for (const auto& piece : game.btns()) {
        EXPECT_DOUBLE_EQ(piece->scaleX(), 0.5);
        EXPECT_DOUBLE_EQ(piece->scaleY(), 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, BuildScale, ::testing::Values(Kind::Free, Kind::PinBan),
                         [](const auto& info) { return std::string(className(info.param)); });

TEST_F(FreeDragScreen, ARestartUnderAHeldFingerPutsThePieceBackForGood) {
    open();
    Built game = build(Kind::Free, root);
    host->press(grip(pieceStart(0)));
    host->move({700, 400});
    host->step(1);
    game.restart();
    EXPECT_EQ(host->stage().dragged(), nullptr);
    host->move({720, 420});
    host->step(1);
    host->release({720, 420});
    EXPECT_DOUBLE_EQ(node("btn0")->x(), pieceStart(0).x);
    EXPECT_DOUBLE_EQ(node("btn0")->y(), pieceStart(0).y);
    // The release after the restart is no drop: there is still no current piece.
    EXPECT_EQ(game.current(), nullptr);
    // The next drag is an ordinary one.
    movePiece("btn0", {800, 500});
    EXPECT_EQ(game.current(), node("btn0"));
}

// ---- The landing of Drag_Free_NoCopy_PinBan ----

struct LandingRow {
    const char* name;
    bool isClose;
    bool btn1OnArea0;  // btn1 was let go first with its origin on area0's
    Point release;     // where the pointer lets btn0 go
    Point landed;      // btn0's origin afterwards
};

void PrintTo(const LandingRow& r, std::ostream* out) { *out << r.name; }

class Landing : public FreeDragScreen, public ::testing::WithParamInterface<LandingRow> {};

TEST_P(Landing, APieceLetGoOverAnAreaLandsOnItsOriginAndElsewhereStays) {
    const LandingRow& row = GetParam();
    Layout layout;
    layout.extra = {place("myareaHint", "\"symbol\": \"Area\"", 200, 150)};  // not one of area0, area1
    open(layout);
    Params p;
    p.isClose = row.isClose;
    Built game = build(Kind::PinBan, root, p);
    if (row.btn1OnArea0) {
        movePiece("btn1", {400, 300});
        ASSERT_DOUBLE_EQ(node("btn1")->x(), 400);
        ASSERT_DOUBLE_EQ(node("btn1")->y(), 300);
    }
    dragPiece("btn0", row.release);
    EXPECT_DOUBLE_EQ(node("btn0")->x(), row.landed.x);
    EXPECT_DOUBLE_EQ(node("btn0")->y(), row.landed.y);
    EXPECT_EQ(game.current(), node("btn0"));
    EXPECT_TRUE(trace().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Drops, Landing,
    ::testing::Values(LandingRow{"OverArea0", true, false, {340, 380}, {400, 300}},
                      LandingRow{"OverTheTopOfTwoAreas", true, false, {480, 300}, {560, 300}},
                      LandingRow{"OverAnyClipNamedArea", true, false, {250, 150}, {200, 150}},
                      // areaX lies in the board at (900, 100): its origin is at (950, 150) on the stage.
                      LandingRow{"OverAnAreaInAnotherClip", true, false, {990, 120}, {950, 150}},
                      LandingRow{"OverAnotherPiece", true, false, {280, 600}, {250, 600}},
                      LandingRow{"OverAPieceOnAnArea", true, true, {450, 305}, {420, 305}},
                      LandingRow{"OverEmptySpace", true, false, {800, 500}, {770, 500}},
                      LandingRow{"CloseOffOverArea0", false, false, {340, 380}, {310, 380}},
                      LandingRow{"CloseOffOverAPieceOnAnArea", false, true, {450, 305}, {420, 305}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FreeDragScreen, APieceLetGoOverNothingDrawnStaysWhereItIsLetGo) {
    Layout layout;
    layout.backdrop = false;
    open(layout);
    Built game = build(Kind::PinBan, root);
    dragPiece("btn0", {800, 500});
    EXPECT_DOUBLE_EQ(node("btn0")->x(), 770);
    EXPECT_DOUBLE_EQ(node("btn0")->y(), 500);
    EXPECT_EQ(game.current(), node("btn0"));
}

TEST_F(FreeDragScreen, TheClipThatHoldsThePieceIsNoAreaWhateverItsName) {
    open();
    root->setName("playarea");
    Built game = build(Kind::PinBan, root);
    dragPiece("btn0", {800, 500});  // over the backdrop, drawn directly in the root
    EXPECT_DOUBLE_EQ(node("btn0")->x(), 770);
    EXPECT_DOUBLE_EQ(node("btn0")->y(), 500);
    dragPiece("btn1", {340, 380});
    EXPECT_DOUBLE_EQ(node("btn1")->x(), 400);
    // On screen the piece lies over the area it landed on.
    const std::string file = (app.dir / "landed.png").string();
    std::string error;
    ASSERT_TRUE(host->snapshot(file, error)) << error;
    games_test::Snapshot shot(file);
    ASSERT_TRUE(shot.ok());
    EXPECT_TRUE(games_test::near(shot.at(430, 300), {0xE0, 0x30, 0x20})) << shot.at(430, 300);
    EXPECT_TRUE(games_test::near(shot.at(470, 300), {0xFF, 0xE0, 0xA0})) << shot.at(470, 300);
}

}  // namespace
