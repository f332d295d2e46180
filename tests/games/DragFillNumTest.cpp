// Drag to fill with number pieces, on the screen of DragFillScreen.h.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DragFillScreen.h"
#include "Tovrane/Games/Drag_FillNum.h"

using namespace drag_fill_test;
using Games::Drag_FillNum;
using Games::NumText;
using stage::Point;

namespace {

class DragFillNum : public DragFillScreen {};

TEST_F(DragFillNum, NumberPiecesFillTheAreasTheyCoverAndEqualNumbersAreInterchangeable) {
    open(layout(true));
    auto game = std::make_shared<Drag_FillNum>();
    game->Init("btn", "area", {3, "4", 3.0}, {"3", 4}, root);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(textOf(node("btn0")), "3");
    EXPECT_EQ(textOf(node("btn1")), "4");
    EXPECT_EQ(textOf(node("btn2")), "3");
    ASSERT_EQ(game->Areas().size(), 2u);
    EXPECT_EQ(game->Areas()[1], node("area1"));

    dragFrom({610, 160}, {330, 480});  // btn2, the second 3
    dragPiece("btn1", {650, 400});
    expectAt(node("btn2"), {300, 450});
    expectAt(node("btn1"), {700, 450});
    EXPECT_TRUE(game->Check());
    EXPECT_EQ(textOf(node("area0")), "3");
    EXPECT_EQ(textOf(node("area1")), "4");
    EXPECT_TRUE(trace().empty());

    // The other 3 does as well. The areas keep their texts over a restart.
    game->Restart();
    EXPECT_EQ(textOf(node("area1")), "4");
    dragPiece("btn0", {300, 450});
    dragPiece("btn1", {700, 450});
    EXPECT_TRUE(game->Check());
    // An area that no piece covers shows an empty text, which passes only against an empty entry.
    dragPiece("btn1", {1000, 600});
    EXPECT_FALSE(game->Check());
    EXPECT_EQ(trace(), lines("Drag_FillNum", {"area1 shows \"\" where the key asks for \"4\""}));
    EXPECT_EQ(textOf(node("area1")), "");
    EXPECT_TRUE(game->Check({3, ""}));
    EXPECT_EQ(game->ans, (std::vector<NumText>{3, 4}));
    expectAt(node("btn0"), {300, 450});
}

TEST_F(DragFillNum, TheNumberCheckTestsTheAreaPositionAgainstThePieceBox) {
    // area1 is shrunk to 20 x 20: a piece whose origin lies 30 from area1's
    // position misses its box, yet the piece's box covers the position.
    auto objs = layout(true);
    objs[1].extra = "\"scaleX\": 0.1, \"scaleY\": 0.1";
    open(objs);
    auto game = std::make_shared<Drag_FillNum>();
    game->Init("btn", "area", {1, 2, 3}, {3, 2}, root);
    dragPiece("btn1", {730, 450});
    expectAt(node("btn1"), {730, 450});  // no snap
    dragPiece("btn0", {250, 400});
    dragPiece("btn2", {350, 500});  // both cover area0's position: the higher index shows
    EXPECT_TRUE(game->Check());
    EXPECT_EQ(textOf(node("area0")), "3");
    EXPECT_EQ(textOf(node("area1")), "2");
}

TEST_F(DragFillNum, WithTransformAPieceTakesTheAreaTransformAndAMissTakesBackItsRotation) {
    auto objs = layout(true);
    objs[1].extra = "\"rotation\": 30, \"scaleX\": 1.5, \"scaleY\": 0.75";
    objs[2].extra = "\"rotation\": 10, \"scaleX\": 0.8, \"scaleY\": 0.8";
    open(objs);
    auto game = std::make_shared<Drag_FillNum>();
    game->Init("btn", "area", {5, 6, 7}, {"", 5}, root, true);
    EXPECT_TRUE(game->isTransform);
    const auto* trans = node("btn0")->fieldAs<Games::PieceTransform>(Drag_FillNum::transField);
    ASSERT_NE(trans, nullptr);
    EXPECT_DOUBLE_EQ(trans->rotation, 10);

    auto btn0 = node("btn0");
    dragPiece("btn0", {650, 480});
    expectAt(btn0, {700, 450});
    EXPECT_DOUBLE_EQ(btn0->rotation(), 30);
    EXPECT_DOUBLE_EQ(btn0->scaleX(), 1.5);
    EXPECT_DOUBLE_EQ(btn0->scaleY(), 0.75);
    EXPECT_TRUE(game->Check());

    // Let go outside every area: the start rotation, the area's scale, where it was let go.
    dragPiece("btn0", {1000, 200});
    expectAt(btn0, {1000, 200});
    EXPECT_DOUBLE_EQ(btn0->rotation(), 10);
    EXPECT_DOUBLE_EQ(btn0->scaleX(), 1.5);

    game->Restart();
    expectAt(btn0, {200, 150});
    EXPECT_DOUBLE_EQ(btn0->rotation(), 10);
    EXPECT_DOUBLE_EQ(btn0->scaleX(), 0.8);
    EXPECT_DOUBLE_EQ(btn0->scaleY(), 0.8);
    EXPECT_TRUE(trace().empty());
}

TEST_F(DragFillNum, WithoutTransformALandingTakesOnlyThePosition) {
    auto objs = layout(true);
    objs[1].extra = "\"rotation\": 30, \"scaleX\": 1.5, \"scaleY\": 1.5";
    open(objs);
    auto game = std::make_shared<Drag_FillNum>();
    game->Init("btn", "area", {5, 6, 7}, {"", 5}, root);
    EXPECT_FALSE(node("btn0")->hasField(Drag_FillNum::transField));
    dragPiece("btn0", {700, 450});
    expectAt(node("btn0"), {700, 450});
    EXPECT_DOUBLE_EQ(node("btn0")->rotation(), 0);
    EXPECT_DOUBLE_EQ(node("btn0")->scaleX(), 1);
    EXPECT_TRUE(game->Check());
}

TEST(DragFillNumText, NumbersAndTextsCompareAsTheTextTheyShow) {
    struct Row {
        NumText value;
        const char* text;
    };
    for (const Row& r :
         {Row{3, "3"}, Row{3.0, "3"}, Row{"3", "3"}, Row{-2, "-2"}, Row{2.5, "2.5"}, Row{0.1, "0.1"},
          Row{-0.0, "0"}, Row{1e20, "100000000000000000000"}, Row{1e21, "1e+21"},
          Row{123456789012LL, "123456789012"}, Row{std::string(" 3"), " 3"}, Row{0.0 / 0.0, "NaN"}})
        EXPECT_EQ(r.value.text(), r.text);
    EXPECT_EQ(NumText(3), NumText("3"));
    EXPECT_FALSE(NumText(3) == NumText("3.0"));
}

}  // namespace
