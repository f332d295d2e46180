// Sorting pieces into category areas, on a small screen, bottom to top:
//
//   bg         the whole stage
//   area0      300 x 300 centred on (300, 300): its box is 150..450 x 150..450
//   area1      300 x 300 centred on (900, 300): 750..1050 x 150..450
//   area2      200 x 200 centred on (450, 300): 350..550 x 200..400, over part of area0
//   btn0..btn3 60 x 60 centred on their origins, at kStart[i]; btn0 can instead
//              be a 200 x 200 picture lying right of and below its origin
//   btnRotate  80 x 80 centred on (1180, 620)

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "TestScreen.h"
#include "Tovrane/Games/ClassifyNeeds.h"
#include "Tovrane/Games/Drag_Classify.h"
#include "Tovrane/Games/MechanicListen.h"

namespace {

using Games::Drag_Classify;
using games_test::mainMovie;
using games_test::place;
using games_test::square;
using stage::Point;

const Point kStart[] = {{100, 520}, {250, 620}, {400, 620}, {550, 620}};
const Point kArea[] = {{300, 300}, {900, 300}, {450, 300}};
constexpr Point kRotateAt{1180, 620};

struct Shape {
    std::vector<std::string> missing;  // names the movie leaves out
    bool rotateIsShape = false;        // btnRotate is a bare shape, not a clip
    bool bigPiece = false;             // btn0's picture is 200 x 200, its origin at the top left
    double btn1Scale = 1;              // btn1 as the movie places it
};

std::string screen(const Shape& shape) {
    auto absent = [&](const std::string& name) {
        for (const auto& m : shape.missing)
            if (m == name) return true;
        return false;
    };
    std::vector<std::string> layers{place("bg", "\"shape\": \"bg\"", 0, 0)};
    const char* areaArt[] = {"\"symbol\": \"Area\"", "\"symbol\": \"Area\"", "\"symbol\": \"SmallArea\""};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "area" + std::to_string(i);
        if (!absent(name)) layers.push_back(place(name, areaArt[i], kArea[i].x, kArea[i].y));
    }
    for (int i = 0; i < 4; ++i) {
        const std::string name = "btn" + std::to_string(i);
        const char* art = i == 0 && shape.bigPiece ? "\"symbol\": \"BigPiece\"" : "\"symbol\": \"Piece\"";
        if (!absent(name))
            layers.push_back(place(name, art, kStart[i].x, kStart[i].y, i == 1 ? shape.btn1Scale : 1));
    }
    if (!absent("btnRotate"))
        layers.push_back(place("btnRotate",
                               shape.rotateIsShape ? "\"shape\": \"button\"" : "\"symbol\": \"Button\"",
                               kRotateAt.x, kRotateAt.y));
    auto symbol = [](const std::string& name, const std::string& art) {
        return "\"" + name + "\": {\"layers\": [" + place("art", "\"shape\": \"" + art + "\"", 0, 0) + "]}";
    };
    return mainMovie(
        {"\"Screen\": {\"layers\": [" + games_test::join(layers) + "]}", symbol("Area", "area"),
         symbol("SmallArea", "smallArea"), symbol("Piece", "piece"), symbol("BigPiece", "bigPiece"),
         symbol("Button", "button")},
        {"\"bg\": " + square(1280, 720, "#DDEEFF", false), "\"area\": " + square(300, 300, "#FFE0A0", true),
         "\"smallArea\": " + square(200, 200, "#E0FFA0", true),
         "\"piece\": " + square(60, 60, "#E03020", true),
         "\"bigPiece\": " + square(200, 200, "#2030E0", false),
         "\"button\": " + square(80, 80, "#208040", true)});
}

// For the k-th piece let go in an area, a spot of its own inside the area's box.
Point spotIn(int area, int k) {
    const Point c = kArea[area];
    return {c.x - 100 + 60.0 * k, c.y - 100 + 60.0 * k};
}

class Classify : public games_test::ScreenTest {
protected:
    std::shared_ptr<Drag_Classify> game;

    void build(const std::vector<int>& key, int areaCount = 2, bool autoPos = false, double rotate = -1,
               const Shape& shape = {}) {
        openMovie(screen(shape));
        game = std::make_shared<Drag_Classify>();
        game->InitGame("btn", "area", areaCount, key, root, autoPos, {}, rotate);
    }
    stage::Node::Ptr piece(int i) const { return node("btn" + std::to_string(i)); }
    Point at(int i) const { return {piece(i)->x(), piece(i)->y()}; }
    // Presses the piece `grab` away from its origin, moves with a tick after
    // each move, and lets go where its origin is at `origin`.
    void letGo(int i, Point origin, Point grab = {0, 0}) {
        const Point from = at(i);
        host->drag({{from.x + grab.x, from.y + grab.y},
                    {(from.x + origin.x) / 2 + grab.x, (from.y + origin.y) / 2 + grab.y},
                    {origin.x + grab.x, origin.y + grab.y}});
    }
    static std::string restartLine() { return "restart"; }
    // The trace without the restart lines.
    std::vector<std::string> faults() {
        std::vector<std::string> out;
        for (const auto& l : trace())
            if (l != restartLine()) out.push_back(l);
        return out;
    }
};

TEST_F(Classify, APressDragsThePieceOnTopKeepingItsOffsetAndTheReleaseMakesItCurrent) {
    build({0, 0, 1, 1});
    const Point start = at(2);
    host->press({start.x + 10, start.y + 10});
    EXPECT_EQ(root->childIndex(piece(2).get()), static_cast<int>(root->childCount()) - 1);
    host->move({500, 500});
    host->step(1);
    host->move({310, 310});
    host->step(1);
    EXPECT_DOUBLE_EQ(piece(2)->x(), 300);
    EXPECT_DOUBLE_EQ(piece(2)->y(), 300);
    EXPECT_EQ(game->crtBtn, nullptr);  // not at the press
    host->release({310, 310});
    EXPECT_EQ(game->crtBtn, piece(2));
    EXPECT_EQ(host->stage().dragged(), nullptr);
    host->move({700, 600});
    host->step(1);
    EXPECT_DOUBLE_EQ(piece(2)->x(), 300);  // let go, nothing snapped
    EXPECT_FALSE(game->Check());
}

TEST_F(Classify, OnlyThePieceOriginDecidesWhetherItLiesInItsArea) {
    // btn0's picture lies right of and below its origin, so it can cover the
    // area while its origin is outside, and the pointer can be far from both.
    struct Row {
        const char* name;
        Point origin, grab;
        bool passes;
    };
    for (const Row& r : {Row{"origin at the top left corner", {150, 150}, {50, 50}, true},
                         Row{"origin at the bottom right corner", {450, 450}, {50, 50}, true},
                         Row{"origin just left, the picture inside", {149, 200}, {50, 50}, false},
                         Row{"origin just above, the picture inside", {200, 149}, {50, 50}, false},
                         Row{"pointer inside, origin outside", {100, 100}, {150, 150}, false},
                         Row{"pointer outside, origin inside", {420, 420}, {150, 150}, true}}) {
        SCOPED_TRACE(r.name);
        Shape shape;
        shape.bigPiece = true;
        build({0}, 2, false, -1, shape);
        letGo(0, r.origin, r.grab);
        EXPECT_EQ(game->crtBtn, piece(0));
        EXPECT_EQ(game->Check(), r.passes);
        EXPECT_DOUBLE_EQ(piece(0)->x(), r.origin.x);  // nothing moved it, not the drop, not the check
        EXPECT_DOUBLE_EQ(piece(0)->y(), r.origin.y);
    }
}

TEST_F(Classify, EachPieceIsJudgedByItselfAndANegativeEntryPassesAnywhere) {
    struct Row {
        std::vector<int> key;
        std::vector<int> where;  // the area each piece is let go in; -1: left at its start
        bool passes;
    };
    for (const Row& r : {Row{{0, 0, 1, 1}, {0, 0, 1, 1}, true}, Row{{0, 0, 0, 0}, {0, 0, 0, 0}, true},
                         Row{{0, 0, 1, 1}, {0, 0, 0, 1}, false}, Row{{0, 0, 1, 1}, {0, 0, 1, -1}, false},
                         Row{{0, 0, 1, 1}, {1, 1, 0, 0}, false}, Row{{0, -1, 1, -1}, {0, 1, 1, -1}, true},
                         Row{{-1, -1, -1, -1}, {-1, 1, 0, -1}, true}}) {
        SCOPED_TRACE(::testing::PrintToString(r.key) + " with " + ::testing::PrintToString(r.where));
        build(r.key);
        int inArea[2] = {0, 0};
        for (int i = 0; i < 4; ++i)
            if (r.where[i] >= 0) letGo(i, spotIn(r.where[i], inArea[r.where[i]]++));
        EXPECT_EQ(game->Check(), r.passes);
        for (int i = 0; i < 4; ++i)
            if (r.where[i] < 0) {
                EXPECT_DOUBLE_EQ(piece(i)->x(), kStart[i].x);
            }
        EXPECT_TRUE(faults().empty());
    }
}

TEST_F(Classify, APieceWhereTwoAreasOverlapPassesForEither) {
    build({0, 2, 2, 1}, 3);
    letGo(0, {400, 300});  // in area0 and area2
    letGo(1, {420, 250});
    letGo(2, {500, 350});  // in area2 only
    letGo(3, {900, 300});
    EXPECT_TRUE(game->Check());
    EXPECT_TRUE(game->Check({2, 0, 2, 1}));
    EXPECT_FALSE(game->Check({0, 2, 0, 1}));  // btn2 lies outside area0
    EXPECT_FALSE(game->Check({1, 2, 2, 1}));
}

TEST_F(Classify, AnotherKeyJudgesAgainstItselfAndLeavesTheStoredKey) {
    const std::vector<int> key{0, 0, 1, 1}, swapped{1, 1, 0, 0};
    build(key);
    for (int i = 0; i < 4; ++i) letGo(i, spotIn(i < 2 ? 0 : 1, i));
    EXPECT_TRUE(game->Check());
    EXPECT_FALSE(game->Check(swapped));
    EXPECT_EQ(game->ans, key);
    EXPECT_TRUE(game->Check());
    // The groups the other way round.
    for (int i = 0; i < 4; ++i) letGo(i, spotIn(i < 2 ? 1 : 0, i));
    EXPECT_TRUE(game->Check(swapped));
    EXPECT_FALSE(game->Check());
    EXPECT_EQ(game->ans, key);
}

TEST_F(Classify, WithAutoPosAPieceSnapsOntoTheFirstAreaHoldingItsOrigin) {
    struct Row {
        const char* name;
        bool autoPos;
        Point drop, rests;
    };
    for (const Row& r :
         {Row{"area0 only", true, {200, 200}, kArea[0]}, Row{"area2 only", true, {520, 380}, kArea[2]},
          Row{"area0 and area2: the lower index", true, {400, 300}, kArea[0]},
          Row{"area1", true, {1000, 420}, kArea[1]}, Row{"no area", true, {620, 500}, {620, 500}},
          Row{"no snapping", false, {400, 300}, {400, 300}}}) {
        SCOPED_TRACE(r.name);
        build({0, 0, 0, 0}, 3, r.autoPos);
        letGo(1, r.drop, {12, -8});
        EXPECT_DOUBLE_EQ(piece(1)->x(), r.rests.x);
        EXPECT_DOUBLE_EQ(piece(1)->y(), r.rests.y);
        EXPECT_EQ(game->crtBtn, piece(1));
    }
}

TEST_F(Classify, TheRotateButtonTurnsThePieceOfTheLastReleaseClockwiseForPositiveSteps) {
    for (double step : {-1.0, 15.0, 90.0}) {
        SCOPED_TRACE(step);
        build({0, 0, 1, 1}, 2, false, step);
        std::string error;
        ASSERT_TRUE(host->clickOn("btnRotate", error)) << error;  // nothing let go yet
        letGo(0, spotIn(0, 0));
        // btn2 held: the current piece is still the one let go last.
        host->press(at(2));
        host->move({800, 250});
        host->step(1);
        EXPECT_EQ(game->crtBtn, piece(0));
        host->release({800, 250});
        ASSERT_TRUE(host->clickOn("btnRotate", error)) << error;
        EXPECT_DOUBLE_EQ(piece(0)->rotation(), 0);
        EXPECT_DOUBLE_EQ(piece(2)->rotation(), step);
        // On screen, with y downwards, a positive angle turns clockwise.
        const Point tip = piece(2)->localToStage({10, 0});
        const double rad = step * std::numbers::pi / 180;
        EXPECT_NEAR(tip.x, 800 + 10 * std::cos(rad), 1e-9);
        EXPECT_NEAR(tip.y, 250 + 10 * std::sin(rad), 1e-9);
        ASSERT_TRUE(host->clickOn("btnRotate", error)) << error;
        EXPECT_DOUBLE_EQ(piece(2)->rotation(), 2 * step);
        for (int i : {1, 3}) EXPECT_DOUBLE_EQ(piece(i)->rotation(), 0);
    }
}

TEST_F(Classify, RestartUndoesTurnsScalesAndPlacesKeepsTheStackingAndLeavesNoCurrentPiece) {
    Shape shape;
    shape.btn1Scale = 0.5;
    build({0, 0, 1, 1}, 2, false, 30, shape);
    EXPECT_DOUBLE_EQ(piece(1)->scaleX(), 1);  // the build ends with a restart
    EXPECT_EQ(trace(), std::vector<std::string>{restartLine()});
    letGo(0, spotIn(0, 0));
    letGo(3, spotIn(1, 0));
    std::string error;
    ASSERT_TRUE(host->clickOn("btnRotate", error)) << error;
    piece(0)->setScaleX(1.5);  // a screen may size a piece
    piece(0)->setScaleY(0.75);
    std::vector<std::string> order;
    for (const auto& c : root->children()) order.push_back(c->name());
    ASSERT_EQ(order.back(), "btn3");  // the drags brought btn0, then btn3, to the top

    game->Restart();
    EXPECT_EQ(trace(), std::vector<std::string>{restartLine()});
    EXPECT_EQ(game->crtBtn, nullptr);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(piece(i)->x(), kStart[i].x);
        EXPECT_DOUBLE_EQ(piece(i)->y(), kStart[i].y);
        EXPECT_DOUBLE_EQ(piece(i)->scaleX(), 1);
        EXPECT_DOUBLE_EQ(piece(i)->scaleY(), 1);
        EXPECT_DOUBLE_EQ(piece(i)->rotation(), 0);
    }
    std::vector<std::string> after;
    for (const auto& c : root->children()) after.push_back(c->name());
    EXPECT_EQ(after, order);
    ASSERT_TRUE(host->clickOn("btnRotate", error)) << error;  // nothing is current
    EXPECT_DOUBLE_EQ(piece(3)->rotation(), 0);
}

TEST_F(Classify, RestartLetsGoOfAPieceStillHeld) {
    build({0, 0, 1, 1});
    host->press(at(1));
    host->move({600, 400});
    host->step(1);
    game->Restart();
    host->move({700, 450});
    host->step(1);
    EXPECT_DOUBLE_EQ(piece(1)->x(), kStart[1].x);
    host->release({700, 450});
    EXPECT_DOUBLE_EQ(piece(1)->x(), kStart[1].x);
    EXPECT_EQ(game->crtBtn, piece(1));
}

struct NeedsRow {
    Games::ClassifyUse use;
    std::vector<std::string> paths;
};

TEST_F(Classify, TheDeclaredObjectsAreWhatTheMechanicLooksUp) {
    for (const NeedsRow& r :
         {NeedsRow{{4, "btn", 2, "area", false}, {"btn0", "btn1", "btn2", "btn3", "area0", "area1"}},
          NeedsRow{{2, "btn", 3, "area", true}, {"btn0", "btn1", "area0", "area1", "area2", "btnRotate"}}}) {
        SCOPED_TRACE(r.paths.back());
        Tovrane::MovieNeeds needs;
        Games::declareClassify(r.use, needs);
        Games::declareClassify(r.use, needs);  // a second declaration adds nothing
        std::vector<std::string> paths;
        for (const auto& o : needs.objects) paths.push_back(o.path);
        EXPECT_EQ(paths, r.paths);
        // A movie that holds them builds without a line but the restart.
        Shape shape;
        if (!r.use.rotate) shape.missing = {"btnRotate"};
        build(std::vector<int>(static_cast<std::size_t>(r.use.btnCount), 0), r.use.areaCount, false, -1,
              shape);
        EXPECT_EQ(faults(), std::vector<std::string>{});
    }
}

TEST_F(Classify, WhatTheContentLacksIsOneLineAtTheBuildAndTheRestStillWorks) {
    struct Row {
        const char* name;
        std::vector<std::string> missing;
        bool rotateIsShape;
        int areaCount;
        std::vector<int> key;
        std::string buildLine;  // the end of the one line the build writes
        std::string checkLine;  // the end of the line of the check of the pieces let go by their key
    };
    const char* noPiece = "btn1 belongs in area0, but the movie has no btn1; the check fails";
    for (const Row& r : {
             Row{"a missing piece", {"btn1"}, false, 2, {0, 0, 1, 1}, "no object \"btn1\"", noPiece},
             Row{"a missing area",
                 {"area1"},
                 false,
                 2,
                 {0, 0, 1, 1},
                 "no object \"area1\"",
                 "btn2 belongs in area1, which the movie lacks; the check fails"},
             Row{"a key entry past the areas",
                 {},
                 false,
                 2,
                 {0, 0, 5, 1},
                 "the key puts btn2 in area5, past the 2 areas; those pieces never pass",
                 "btn2 belongs in area5, past the 2 areas; the check fails"},
             Row{"a negative area count",
                 {},
                 false,
                 -2,
                 {-1, -1, -1, -1},
                 "an area count of -2; there are no areas",
                 ""},
             Row{"a rotate button that is not a clip",
                 {},
                 true,
                 2,
                 {0, 0, 1, 1},
                 "btnRotate is not a clip; nothing turns the pieces",
                 ""},
         }) {
        SCOPED_TRACE(r.name);
        Shape shape;
        shape.missing = r.missing;
        shape.rotateIsShape = r.rotateIsShape;
        build(r.key, r.areaCount, false, 45, shape);
        const std::string who = Games::mechanicWho("Drag_Classify", root.get());
        ASSERT_NE(who, "Drag_Classify");  // the line names the movie
        EXPECT_EQ(faults(), std::vector<std::string>{who + ": " + r.buildLine});
        // The pieces there are still drag and land by their key.
        int last = -1;
        for (int i = 0; i < 4; ++i)
            if (piece(i) && r.key[i] >= 0) letGo(last = i, spotIn(std::min(r.key[i], 1), i));
        EXPECT_EQ(game->Check(), r.checkLine.empty());
        if (r.checkLine.empty())
            EXPECT_TRUE(faults().empty());
        else
            EXPECT_EQ(faults(), std::vector<std::string>{who + ": " + r.checkLine});
        host->click(kRotateAt);
        for (int i = 0; i < 4; ++i)
            if (piece(i)) {
                EXPECT_DOUBLE_EQ(piece(i)->rotation(), i == last && !r.rotateIsShape ? 45 : 0);
            }
        game->Restart();
    }
}

TEST_F(Classify, AKeyOfTheWrongLengthOrForMissingPiecesIsALine) {
    build({0, 0, 1, 1}, 2, false, -1, Shape{{"btn1"}});
    trace();
    for (int i : {0, 2, 3}) letGo(i, spotIn(i < 2 ? 0 : 1, i));
    struct Row {
        std::vector<int> key;
        bool passes;
        std::string line;
    };
    for (const Row& r :
         {Row{{0, -1, 1, 1}, true, ""},  // the missing piece is not judged
          Row{{0, 0, 1, 1}, false, "btn1 belongs in area0, but the movie has no btn1; the check fails"},
          Row{{0, -1, 1}, false, "a key of 3 entries for 4 pieces; btn3 has none, so the check fails"},
          Row{{0, -1, 1, 1, -1}, true, ""},
          Row{{0, -1, 1, 1, 0}, false, "the key puts btn4 in area0, past the 4 pieces; the check fails"}}) {
        SCOPED_TRACE(::testing::PrintToString(r.key));
        EXPECT_EQ(game->Check(r.key), r.passes);
        const auto lines = trace();
        if (r.line.empty())
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string>{Games::mechanicWho("Drag_Classify", root.get()) + ": " +
                                                      r.line});
    }
}

TEST_F(Classify, AMechanicNotBuiltJudgesNothingAndABuildRunsOnce) {
    openMovie(screen({}));
    auto unbuilt = std::make_shared<Drag_Classify>();
    unbuilt->Restart();
    EXPECT_FALSE(unbuilt->Check());
    EXPECT_EQ(trace().size(), 2u);
    build({0});
    game->InitGame("btn", "area", 2, {1, 1}, root);
    EXPECT_EQ(faults().size(), 1u);
    EXPECT_EQ(game->ans, std::vector<int>{0});
}

}  // namespace
