// The drag that the piece mechanics share, on a small screen: a backdrop, an
// area, a piece beneath a roof that lies above it in the stacking order.
//
//   bg     the whole stage
//   area0  200 x 200 centred on (600, 300)
//   btn0   80 x 80 centred on (200, 300)
//   roof   300 x 100 centred on (600, 300), above the piece

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestScreen.h"
#include "Tovrane/Games/PieceDrag.h"

namespace {

using games_test::mainMovie;
using games_test::place;
using games_test::square;
using stage::Point;

struct Owner : std::enable_shared_from_this<Owner> {
    std::vector<std::string> drops;  // "piece on target" per drop
};

class PieceDragTest : public games_test::ScreenTest {
protected:
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();

    void open() {
        openMovie(mainMovie(
            {"\"Screen\": {\"layers\": [" + place("bg", "\"shape\": \"bg\"", 0, 0) + ", " +
                 place("area0", "\"symbol\": \"Area\"", 600, 300) + ", " +
                 place("btn0", "\"symbol\": \"Piece\"", 200, 300) + ", " +
                 place("roof", "\"symbol\": \"Roof\"", 600, 300) + "]}",
             "\"Area\": {\"layers\": [" + place("art", "\"shape\": \"area\"", 0, 0) + "]}",
             "\"Piece\": {\"layers\": [" + place("art", "\"shape\": \"piece\"", 0, 0) + "]}",
             "\"Roof\": {\"layers\": [" + place("art", "\"shape\": \"roof\"", 0, 0) + "]}"},
            {"\"bg\": " + square(1280, 720, "#DDEEFF", false), "\"area\": " + square(200, 200, "#FFE0A0", true),
             "\"piece\": " + square(80, 80, "#E03020", true), "\"roof\": " + square(300, 100, "#208040", true)}));
    }
    void bind(bool toTop) { bindFor(*owner, toTop); }
    void bindFor(Owner& who, bool toTop) {
        auto pieces = Games::bindNamed(*root, "btn", 1, [](const std::string&) {});
        ASSERT_NE(pieces[0], nullptr);
        Games::storeStartPos(*pieces[0]);
        Games::makeDraggable<Owner>(*pieces[0], who, toTop,
                                    [](Owner& o, stage::Node& piece, const stage::Node::Ptr& target) {
                                        std::string on = "nothing";
                                        if (target) on = target->parent() ? target->parent()->name() : target->name();
                                        if (on.empty()) on = "the screen";
                                        o.drops.push_back(piece.name() + " on " + on);
                                    });
    }
};

TEST_F(PieceDragTest, AReleaseUnderAClipAboveThePieceStillDropsIt) {
    open();
    bind(false);
    host->drag({{210, 310}, {400, 310}, {610, 310}});
    EXPECT_EQ(owner->drops, std::vector<std::string>{"btn0 on roof"});
    EXPECT_EQ(host->stage().dragged(), nullptr);
    // The piece kept the pointer's offset and its place beneath the roof.
    EXPECT_DOUBLE_EQ(node("btn0")->x(), 600);
    EXPECT_DOUBLE_EQ(node("btn0")->y(), 300);
    EXPECT_LT(root->childIndex(node("btn0").get()), root->childIndex(node("roof").get()));
    // Under the roof the piece can no longer be pressed; moves change nothing more.
    host->move({700, 500});
    EXPECT_DOUBLE_EQ(node("btn0")->x(), 600);
}

TEST_F(PieceDragTest, EveryPressEndsInExactlyOneDropAndToTopLiftsThePiece) {
    open();
    bind(true);
    host->drag({{200, 300}, {300, 500}});
    host->drag({{300, 500}, {310, 500}});
    host->click({310, 500});  // a press and release without a move
    EXPECT_EQ(owner->drops.size(), 3u);
    EXPECT_EQ(root->childIndex(node("btn0").get()), static_cast<int>(root->childCount()) - 1);
    // The start position stays what it was at the binding, and a reset returns there.
    const auto* pos = node("btn0")->fieldAs<Point>(Games::startPosField);
    ASSERT_NE(pos, nullptr);
    EXPECT_DOUBLE_EQ(pos->x, 200);
    Games::resetToStart({std::static_pointer_cast<stage::Clip>(node("btn0"))});
    EXPECT_DOUBLE_EQ(node("btn0")->x(), 200);
    EXPECT_DOUBLE_EQ(node("btn0")->y(), 300);
}

// A screen may snap one piece by two rules: each mechanic that made it
// draggable gets every drop, the first made so first and with the target.
TEST_F(PieceDragTest, TwoMechanicsOnOnePieceEachGetEveryDropInTheirOrder) {
    open();
    auto second = std::make_shared<Owner>();
    bind(false);
    bindFor(*second, false);
    host->drag({{210, 310}, {300, 400}, {400, 500}});
    host->drag({{400, 500}, {610, 310}});
    EXPECT_EQ(owner->drops, (std::vector<std::string>{"btn0 on the screen", "btn0 on roof"}));
    EXPECT_EQ(second->drops, (std::vector<std::string>{"btn0 on nothing", "btn0 on nothing"}));
    EXPECT_EQ(host->stage().dragged(), nullptr);
    EXPECT_DOUBLE_EQ(node("btn0")->x(), 600);
    EXPECT_DOUBLE_EQ(node("btn0")->y(), 300);
}

TEST_F(PieceDragTest, TheLandingTestGoesByThePieceOriginAgainstTheAreaBox) {
    open();
    auto piece = node("btn0");
    auto area = std::static_pointer_cast<stage::Clip>(node("area0"));
    struct Row {
        Point origin;
        bool inside;
    };
    for (Row r : {Row{{600, 300}, true}, Row{{500, 200}, true}, Row{{700, 400}, true}, Row{{499, 300}, false},
                  Row{{600, 401}, false}}) {
        piece->setPosition(r.origin.x, r.origin.y);
        EXPECT_EQ(Games::boxHoldsOrigin(*area, *piece), r.inside) << r.origin.x << ", " << r.origin.y;
        EXPECT_EQ(Games::firstAreaHolding({nullptr, area}, *piece), r.inside ? 1 : -1);
    }
}

TEST_F(PieceDragTest, AMissingPieceIsOneLineAndAHoleInTheList) {
    open();
    std::vector<std::string> lines;
    auto pieces = Games::bindNamed(*root, "btn", 3, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_NE(pieces[0], nullptr);
    EXPECT_EQ(pieces[1], nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"no object \"btn1\"", "no object \"btn2\""}));
    Games::storeStartPos(*pieces[0]);
    Games::resetToStart(pieces);  // holes are skipped without a word
    EXPECT_TRUE(trace().empty());
}

}  // namespace
