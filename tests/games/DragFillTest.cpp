// Drag to fill with picture pieces, and the restart of both forms, on the
// screen of DragFillScreen.h.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DragFillScreen.h"
#include "Tovrane/Games/Drag_Fill.h"
#include "Tovrane/Games/Drag_FillNum.h"

using namespace drag_fill_test;
using Games::Drag_Fill;
using Games::Drag_FillNum;
using stage::Point;

namespace {

class DragFill : public DragFillScreen {};

TEST_F(DragFill, PiecesDraggedOntoTheirAreasSnapThereAndPassTheCheck) {
    open(layout(false));
    auto game = std::make_shared<Drag_Fill>();
    game->Init("btn", "area", {1, 0}, root);
    // As many pieces as areas: btn2 is not bound, which a child would find odd.
    EXPECT_EQ(trace(),
              lines("Drag_Fill", {"the movie holds btn2 past the 2 pieces bound; it is not dragged"}));
    ASSERT_EQ(game->Btns().size(), 2u);
    EXPECT_EQ(game->Btns()[1], node("btn1"));
    const std::vector<int> order{stackIndex("btn0"), stackIndex("btn1"), stackIndex("btn2")};

    EXPECT_FALSE(game->Check());
    // Grabbed off-centre, let go with the origin inside area0's box near a corner.
    dragFrom({420, 170}, {230, 380});
    expectAt(node("btn1"), {300, 450});
    EXPECT_FALSE(game->Check());
    dragFrom({180, 130}, {760, 520});
    expectAt(node("btn0"), {700, 450});
    EXPECT_TRUE(game->Check());
    // Neither piece came to the top; btn2 never moves.
    EXPECT_EQ((std::vector<int>{stackIndex("btn0"), stackIndex("btn1"), stackIndex("btn2")}), order);
    dragFrom({600, 150}, {300, 450});
    expectAt(node("btn2"), {600, 150});
    EXPECT_TRUE(trace().empty());
}

struct DropRow {
    const char* what;
    const char* piece;
    Point grab, release;  // stage points of the press and of the release
    int area;             // where it lands; -1: nowhere
    Point rest;           // where it then lies
};

class DragFillDrop : public DragFill, public ::testing::WithParamInterface<DropRow> {};

TEST_P(DragFillDrop, TheOriginDecidesWhereAPieceLands) {
    const DropRow& row = GetParam();
    auto objs = layout(false);
    objs[4] = {"btn2", "FarPiece", 600, 150};  // its art around (750, 150)
    open(objs);
    auto game = std::make_shared<Drag_Fill>();
    game->Init("btn", "area", {-1, -1}, root, 3);
    dragFrom(row.grab, row.release);
    expectAt(node(row.piece), row.rest);
    const int index = row.piece[3] - '0';
    for (int a = 0; a < 2; ++a) {
        std::vector<int> key{-1, -1};
        key[static_cast<std::size_t>(a)] = index;
        EXPECT_EQ(game->Check(key), a == row.area) << "area" << a;
    }
    EXPECT_TRUE(trace().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DragFillDrop,
    ::testing::Values(DropRow{"InsideNearACorner", "btn0", {200, 150}, {205, 355}, 0, {300, 450}},
                      DropRow{"OnTheBoxEdge", "btn0", {200, 150}, {200, 450}, 0, {300, 450}},
                      DropRow{"JustOutsideTheBox", "btn0", {200, 150}, {199, 450}, -1, {199, 450}},
                      DropRow{"JustBelowTheBox", "btn0", {200, 150}, {300, 551}, -1, {300, 551}},
                      // The pointer over area1, the origin 30 to its left, outside.
                      DropRow{"PointerInsideOriginOutside", "btn0", {230, 150}, {620, 450}, -1, {590, 450}},
                      DropRow{"PointerOutsideOriginInside", "btn0", {170, 150}, {580, 450}, 1, {700, 450}},
                      // Held by art 150 from its origin: the origin lands on area0 while the
                      // pointer is between the areas, and misses while the pointer is on area1.
                      DropRow{"FarOriginLands", "btn2", {750, 150}, {470, 450}, 0, {300, 450}},
                      DropRow{"FarOriginMisses", "btn2", {750, 150}, {700, 450}, -1, {550, 450}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(DragFill, WhereAreaBoxesOverlapTheLowerIndexWinsWhateverTheStacking) {
    for (bool area0OnTop : {false, true}) {
        std::vector<Obj> objs{
            {"area0", "Area", 400, 450}, {"area1", "Area", 500, 450}, {"btn0", "Piece", 200, 150}};
        if (area0OnTop) std::swap(objs[0], objs[1]);
        open(objs);
        auto game = std::make_shared<Drag_Fill>();
        game->Init("btn", "area", {0, -1}, root, 1);
        dragPiece("btn0", {450, 460});  // inside both boxes
        expectAt(node("btn0"), {400, 450});
        EXPECT_TRUE(game->Check()) << area0OnTop;
    }
}

TEST_F(DragFill, TwoPiecesOnOneAreaBothLieThereAndTheRightOneStillPasses) {
    open(layout(false));
    auto game = std::make_shared<Drag_Fill>();
    game->Init("btn", "area", {0, -1}, root, 3);
    dragPiece("btn0", {320, 430});
    dragPiece("btn1", {260, 500});
    expectAt(node("btn0"), {300, 450});
    expectAt(node("btn1"), {300, 450});
    EXPECT_TRUE(game->Check());         // a second, wrong piece does not fail it
    EXPECT_TRUE(game->Check({1, -1}));  // and both are on area0
    EXPECT_FALSE(game->Check({0, 1}));  // area1 holds neither
}

TEST_F(DragFill, ACheckJudgesTheKeyGivenAndLeavesTheStoredOne) {
    open(layout(false));
    auto game = std::make_shared<Drag_Fill>();
    game->Init("btn", "area", {0, 1}, root, 3);
    EXPECT_TRUE(game->Check({-1, -1}));  // nothing placed, nothing judged
    dragPiece("btn0", {300, 450});
    dragPiece("btn1", {700, 450});
    struct Row {
        std::vector<int> key;
        bool passes;
    };
    for (const Row& r : {Row{{0, 1}, true}, Row{{1, 0}, false}, Row{{-1, -1}, true}, Row{{-1, 1}, true},
                         Row{{0, -7}, true}, Row{{2, -1}, false}, Row{{-1, 2}, false}}) {
        std::string key;
        for (int k : r.key) key += std::to_string(k) + " ";
        EXPECT_EQ(game->Check(r.key), r.passes) << key;
    }
    EXPECT_EQ(game->ans, (std::vector<int>{0, 1}));
    EXPECT_TRUE(game->Check());
    expectAt(node("btn0"), {300, 450});  // a check never moves a piece
    EXPECT_TRUE(trace().empty());
}

TEST_F(DragFill, APieceLetGoBesideATinyAreaNeverCountsAsOnIt) {
    auto objs = layout(false);
    objs[1].extra = "\"scaleX\": 0.01, \"scaleY\": 0.01";  // a box of 2 x 2 around (700, 450)
    open(objs);
    auto game = std::make_shared<Drag_Fill>();
    game->Init("btn", "area", {-1, 0}, root, 3);
    dragPiece("btn0", {702, 450.5});
    expectAt(node("btn0"), {702, 450.5});
    EXPECT_FALSE(game->Check());
    dragPiece("btn0", {700.5, 449.5});
    expectAt(node("btn0"), {700, 450});
    EXPECT_TRUE(game->Check());
}

TEST_F(DragFill, AReleaseOverAClipAboveThePieceDropsAndSnapsIt) {
    auto objs = layout(false);
    objs.push_back({"roof", "Roof", 700, 450});  // over area1's middle, above every piece
    open(objs);
    auto game = std::make_shared<Drag_Fill>();
    game->Init("btn", "area", {-1, 0}, root);
    dragFrom({200, 150}, {690, 440});  // the finger lifts over the roof
    expectAt(node("btn0"), {700, 450});
    EXPECT_EQ(host->stage().dragged(), nullptr);
    EXPECT_LT(stackIndex("btn0"), stackIndex("roof"));
    EXPECT_TRUE(game->Check());
    // The pointer moving on drags nothing.
    host->move({100, 100});
    host->step();
    expectAt(node("btn0"), {700, 450});
}

TEST_F(DragFill, ARestartWhileAPieceIsHeldPutsItBackForGood) {
    open(layout(false));
    auto game = std::make_shared<Drag_Fill>();
    game->Init("btn", "area", {0, -1}, root, 3);
    host->press({200, 150});
    host->move({250, 300});
    host->step();
    game->Restart();
    expectAt(node("btn0"), {200, 150});
    host->move({300, 450});
    host->step();
    host->release({300, 450});
    expectAt(node("btn0"), {200, 150});
    EXPECT_FALSE(game->Check());
    dragPiece("btn0", {300, 450});  // and it drags as before
    EXPECT_TRUE(game->Check());
    EXPECT_TRUE(trace().empty());
}

// ---- Restart, both forms ----

struct RestartRow {
    const char* what;
    bool numbers, transform;
    bool keepsTurn;  // the rotation and scale set after Init survive the restart
};

class DragFillRestart : public DragFill, public ::testing::WithParamInterface<RestartRow> {};

TEST_P(DragFillRestart, PiecesGoBackToTheirStart) {
    const RestartRow& row = GetParam();
    auto objs = layout(row.numbers);
    objs[2].extra = "\"rotation\": 10, \"scaleX\": 0.8, \"scaleY\": 0.8";
    open(objs);
    std::function<void()> restart;
    if (row.numbers) {
        auto game = std::make_shared<Drag_FillNum>();
        game->Init("btn", "area", {1, 2, 3}, {1, 2}, root, row.transform);
        restart = [game] { game->Restart(); };
    } else {
        auto game = std::make_shared<Drag_Fill>();
        game->Init("btn", "area", {0, 1}, root, 3);
        restart = [game] { game->Restart(); };
    }
    dragPiece("btn0", {700, 450});
    dragPiece("btn1", {1000, 600});
    auto btn0 = node("btn0");
    btn0->setRotation(45);
    btn0->setScaleX(2);
    root->swap(btn0.get(), node("btn2").get());
    const int stacked = stackIndex("btn0");
    restart();
    expectAt(btn0, {200, 150});
    expectAt(node("btn1"), {400, 150});
    EXPECT_DOUBLE_EQ(btn0->rotation(), row.keepsTurn ? 45 : 10);
    EXPECT_DOUBLE_EQ(btn0->scaleX(), row.keepsTurn ? 2 : 0.8);
    EXPECT_EQ(stackIndex("btn0"), stacked);  // the stacking order stays
    EXPECT_TRUE(trace().empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, DragFillRestart,
                         ::testing::Values(RestartRow{"Pictures", false, false, true},
                                           RestartRow{"Numbers", true, false, true},
                                           RestartRow{"NumbersWithTransform", true, true, false}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
