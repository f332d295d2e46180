// The creation screen of every lesson, played in the built volume by pointer
// input alone, as a child plays it: opened by the menu's fourth entry, its
// answer written below from its picture and words (never from its key), the
// untouched screen failing, the made one cheering, one wrong move failing
// again, and the round arrow bringing the untouched screen back. The rules of
// their own that five screens add are played move by move.

#include <map>
#include <string>
#include <vector>

#include "Codes/baobao.h"
#include "PlayedScreen.h"
#include "shell/ShellFixture.h"

using namespace shell_test;
using Codes::GameVariant;
using stage::Point;

namespace {

class CreationScreens : public PlayedScreen, public ::testing::WithParamInterface<int> {
protected:
    // Opens the lesson's creation screen from its menu; the sounds of its start.
    std::vector<std::string> open(int lesson) {
        auto heard = openEntry(lesson, 4);
        settle();
        auto screen = shell->screen();
        EXPECT_NE(screen, nullptr);
        if (screen) variant = Codes::baobao::variantOf(screen->variant());
        shell->trace();
        return heard;
    }
    ::testing::AssertionResult openVariant(int lesson) {
        open(lesson);
        if (!variant) return ::testing::AssertionFailure() << "the creation screen is the bare frame";
        if (variant->number != lesson)
            return ::testing::AssertionFailure() << "variant " << variant->number << ", not " << lesson;
        return ::testing::AssertionSuccess();
    }
    Point stageOrigin(const std::string& name) const {
        auto n = object(name);
        if (!n || !n->parent()) return {};
        return n->parent()->localToStage({n->x(), n->y()});
    }
    // Drags each piece of the list to the middle of the area, one after the other.
    void carryAll(const std::vector<int>& pieces, const std::string& area) {
        for (int i : pieces) EXPECT_TRUE(carry("btn" + std::to_string(i), middleOf(area))) << "btn" << i;
    }
    void carryInRow(const std::vector<int>& pieces, const std::string& area) {
        std::vector<std::string> names;
        for (int i : pieces) names.push_back("btn" + std::to_string(i));
        PlayedScreen::carryInRow(names, area);
    }
};

// What each creation screen's picture and words ask, as the child's taps and drags.
const std::map<int, std::vector<std::string>>& answers() {
    static const std::map<int, std::vector<std::string>> table = {
        // Lesson 3: the paint, then the five fish (the three shells stay white).
        {3, {"tap color0", "tap btn0", "tap btn1", "tap btn2", "tap btn3", "tap btn4"}},
        // Lesson 4: the two bees into the hive, the three flowers into the vase.
        {4, {"drag btn0 area0", "drag btn1 area0", "drag btn2 area1", "drag btn3 area1", "drag btn4 area1"}},
        // Lesson 5: the clouds numbered 1 to 4, each its number of drops (two drops spare).
        {5, {"drag btn0 area0", "drag btn1 area1", "drag btn2 area1", "drag btn3 area2", "drag btn4 area2",
             "drag btn5 area2", "drag btn6 area3", "drag btn7 area3", "drag btn8 area3", "drag btn9 area3"}},
        // Lesson 6: the flowers numbered 5, 4, 3 and 2, each its number of butterflies (one spare).
        {6, {"drag btn0 area0", "drag btn1 area0", "drag btn2 area0", "drag btn3 area0", "drag btn4 area0",
             "drag btn5 area1", "drag btn6 area1", "drag btn7 area1", "drag btn8 area1", "drag btn9 area2",
             "drag btn10 area2", "drag btn11 area2", "drag btn12 area3", "drag btn13 area3"}},
        // Lesson 7: the three red apples into the baskets (the other fruits stay out).
        {7, {"drag btn0 area0", "drag btn1 area0", "drag btn2 area1"}},
        // Lesson 8: the roof, the door and the chimney in any paint (the six windows stay white).
        {8, {"tap btnC0", "tap btnA0", "tap btnC2", "tap btnA1", "tap btnC3", "tap btnA2"}},
        // Lesson 9: the paint, then the four bare trees (the three houses stay white).
        {9, {"tap color0", "tap btn0", "tap btn1", "tap btn2", "tap btn3"}},
        // Lesson 10: the three umbrellas into the stand, the three pairs of boots onto the mat.
        {10, {"drag btn0 area0", "drag btn1 area0", "drag btn2 area0", "drag btn3 area1", "drag btn4 area1",
              "drag btn5 area1"}},
        // Lesson 11: the friend in the engine red, the one in the last car blue.
        {11, {"tap color0", "tap btn0", "tap color1", "tap btn4"}},
        // Lesson 12: the car, the bus and the truck each on its shadow in the car park.
        {12, {"drag btn0 area0", "drag btn1 area1", "drag btn2 area2"}},
        // Lesson 13: the cow into her stall, the two sheep into the two pens.
        {13, {"drag btn0 area0", "drag btn1 area1", "drag btn2 area2"}},
        // Lesson 14: moons, stars and rockets, one kind to a box; the last rocket
        // carried is the first of its kind, so that the answer short of it fails.
        {14, {"drag btn0 area0", "drag btn1 area0", "drag btn2 area0", "drag btn3 area1", "drag btn4 area1",
              "drag btn5 area1", "drag btn7 area2", "drag btn8 area2", "drag btn6 area2"}},
        // Lesson 15: the hat, the nose, the scarf, the mitten and the broom each on its shadow.
        {15, {"drag btn0 area0", "drag btn1 area1", "drag btn2 area2", "drag btn3 area3", "drag btn4 area4"}},
        // Lesson 16: crabs, fish and shells each in a pool of their own, small to big.
        {16, {"row btn0 btn1 btn2 area0", "row btn3 btn4 btn5 area1", "row btn6 btn7 btn8 area2"}},
        // Lesson 17: the nest and the bird each on its shadow on the branch.
        {17, {"drag btn0 area0", "drag btn1 area1"}},
        // Lesson 18: the teddy, the drum and the ball each on its shadow on the shelf.
        {18, {"drag btn0 area0", "drag btn1 area1", "drag btn2 area2"}},
        // Lesson 19: the paint, then the six carrots (ladybugs and snails stay white).
        {19, {"tap color0", "tap btn0", "tap btn1", "tap btn2", "tap btn3", "tap btn4", "tap btn5"}},
        // Lesson 20: the paint, then the four candles on the cake.
        {20, {"tap color0", "tap btn0", "tap btn1", "tap btn2", "tap btn3"}},
    };
    return table;
}

std::vector<int> everyLesson() {
    std::vector<int> all;
    for (int lesson = 1; lesson <= 20; ++lesson) all.push_back(lesson);
    return all;
}

}  // namespace

TEST_P(CreationScreens, OpensWithItsTitleAndIsMadeByPointerAlone) {
    const int lesson = GetParam();
    const auto heard = open(lesson);
    ASSERT_NE(variant, nullptr) << "the creation screen is the bare frame";
    EXPECT_EQ(variant->number, lesson);
    auto screen = shell->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->crtLes, "Baobao");
    bool title = false;
    for (const auto& line : heard) title = title || line.find("Baobao_Title.mp3") != std::string::npos;
    EXPECT_TRUE(title) << "the title plays";
    EXPECT_EQ(object("btnPrev"), nullptr);
    EXPECT_EQ(object("btnNext"), nullptr);
    EXPECT_TRUE(reach("btnCheck")) << "every creation screen shows its check button";

    const bool judged = variant->check == GameVariant::CheckButton::Standard ||
                        variant->check == GameVariant::CheckButton::Own;
    if (!judged) {
        // Drawing and free arranging are never judged: the button answers nothing.
        EXPECT_EQ(check(), Verdict::None);
        EXPECT_TRUE(linesMatch(shell->trace(), {}, false, true));
        return;
    }
    const auto answer = answers().find(lesson);
    ASSERT_NE(answer, answers().end()) << "no answer written for this screen";
    playJudged(answer->second);
}

INSTANTIATE_TEST_SUITE_P(EveryLesson, CreationScreens, ::testing::ValuesIn(everyLesson()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "lesson" + std::to_string(info.param);
                         });

// Lesson 7: three apples among fourteen other fruits. The apples may share a
// basket; any other fruit in a basket fails, even with the apples all in.
TEST_F(CreationScreens, OnlyTheRightPiecesMayLieInTheAreas) {
    ASSERT_TRUE(openVariant(7));
    carryAll({0, 1}, "area0");
    carryAll({2}, "area1");
    EXPECT_EQ(check(), Verdict::Cheer) << "two in one basket, one in the other";
    carryAll({16}, "area1");
    EXPECT_EQ(check(), Verdict::Fail) << "another fruit in a basket";
    restart();
    carryAll({0, 1, 2}, "area1");
    EXPECT_EQ(check(), Verdict::Cheer) << "all three in one basket";
    carryAll({2}, "area0");
    carryAll({3}, "area0");
    EXPECT_EQ(check(), Verdict::Fail);
}

// Lesson 12: the vehicles on their places; a passed check plays the clip mc
// and hides the pieces, a second check passes and plays it again, and the
// round arrow brings the pieces and the clip's first frame back.
TEST_F(CreationScreens, APassedFillPlaysTheClipHidesThePiecesAndPassesAgain) {
    ASSERT_TRUE(openVariant(12));
    ASSERT_NE(clipOf("mc"), nullptr);
    EXPECT_EQ(clipOf("mc")->currentFrame(), 1);
    EXPECT_EQ(check(), Verdict::Fail);
    EXPECT_EQ(clipOf("mc")->currentFrame(), 1) << "a failed check plays nothing";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(carry("btn" + std::to_string(i), middleOf("area" + std::to_string(i))));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first check" : "second check");
        shell->trace();
        EXPECT_TRUE(tap("btnCheck"));
        EXPECT_GE(clipOf("mc")->currentFrame(), 2) << "the clip plays from its second frame";
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(shownNow("btn" + std::to_string(i)));
        settle(900);
    }
    restart();
    EXPECT_EQ(clipOf("mc")->currentFrame(), 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(shownNow("btn" + std::to_string(i)));
    EXPECT_EQ(check(), Verdict::Fail) << "back at the start";
}

// Lesson 13: the board and the slots share the pieces. A piece let go with
// the finger over another piece lands on the slot its point lies in; the
// second and third pieces may change places; a turn changes nothing judged.
TEST_F(CreationScreens, TheSlotsSnapAPieceDroppedOverAnotherAndAcceptBothOrders) {
    ASSERT_TRUE(openVariant(13));
    for (const char* name : {"btn0", "btn1", "btn2", "area0", "area1", "area2", "btnRotate"})
        ASSERT_NE(object(name), nullptr) << name;
    EXPECT_TRUE(carry("btn2", middleOf("area1")));
    EXPECT_DOUBLE_EQ(stageOrigin("btn2").x, stageOrigin("area1").x);
    EXPECT_DOUBLE_EQ(stageOrigin("btn2").y, stageOrigin("area1").y);
    EXPECT_TRUE(carry("btn1", middleOf("area1")));  // over btn2, which lies on area1
    EXPECT_DOUBLE_EQ(stageOrigin("btn1").x, stageOrigin("area1").x) << "snapped by its point";
    EXPECT_DOUBLE_EQ(stageOrigin("btn1").y, stageOrigin("area1").y);
    EXPECT_TRUE(carry("btn1", middleOf("area2")));
    EXPECT_TRUE(carry("btn0", middleOf("area0")));
    EXPECT_EQ(check(), Verdict::Cheer) << "the second and third pieces changed places";
    EXPECT_TRUE(tap("btnRotate"));
    EXPECT_DOUBLE_EQ(clipOf("btn0")->rotation(), 45) << "the piece let go last turns";
    EXPECT_EQ(check(), Verdict::Cheer) << "turned";
    EXPECT_TRUE(carry("btn2", middleOf("area2")));
    EXPECT_TRUE(carry("btn1", middleOf("area1")));
    EXPECT_EQ(check(), Verdict::Cheer) << "each on its own";
    EXPECT_TRUE(carry("btn0", middleOf("area2")));
    EXPECT_EQ(check(), Verdict::Fail) << "the first piece on another's place";
    restart();
    EXPECT_DOUBLE_EQ(clipOf("btn0")->rotation(), 0);
    EXPECT_EQ(check(), Verdict::Fail);
}

// Lesson 14: three kinds of three. Any kind in any area, each area one kind;
// a piece in an area whose first-of-kind is missing, a kind split over two
// areas, or all nine in one area fail.
TEST_F(CreationScreens, EachAreaHoldsOneKindDecidedByItsFirstPiece) {
    ASSERT_TRUE(openVariant(14));
    carryAll({0, 1, 2}, "area0");
    carryAll({3, 4, 5}, "area1");
    carryAll({6, 7, 8}, "area2");
    EXPECT_EQ(check(), Verdict::Cheer);
    carryAll({2}, "area2");
    EXPECT_EQ(check(), Verdict::Fail) << "a piece among another kind";
    restart();
    carryAll({6, 7, 8}, "area0");
    carryAll({0, 1, 2}, "area1");
    carryAll({3, 4, 5}, "area2");
    EXPECT_EQ(check(), Verdict::Cheer) << "the kinds in other areas";
    restart();
    carryAll({0, 1}, "area0");
    carryAll({2}, "area2");
    carryAll({3, 4, 5}, "area1");
    EXPECT_EQ(check(), Verdict::Fail) << "a kind split over area0 and area2";
    restart();
    carryAll({0, 1, 2, 3, 4, 5, 6, 7, 8}, "area1");
    EXPECT_EQ(check(), Verdict::Fail) << "all nine in one area";
}

// Lesson 16: each kind in its own pool, small to big from left to right; a
// right sorting in the wrong order fails.
TEST_F(CreationScreens, EachGroupStandsLeftToRightInItsOwnArea) {
    ASSERT_TRUE(openVariant(16));
    carryInRow({3, 4, 5}, "area0");
    carryInRow({6, 7, 8}, "area1");
    carryInRow({0, 1, 2}, "area2");
    EXPECT_EQ(check(), Verdict::Cheer) << "any group in any area";
    restart();
    carryInRow({0, 2, 1}, "area0");
    carryInRow({3, 4, 5}, "area1");
    carryInRow({6, 7, 8}, "area2");
    EXPECT_EQ(check(), Verdict::Fail) << "the first group out of order";
    carryInRow({0, 1, 2}, "area0");
    EXPECT_EQ(check(), Verdict::Cheer);
    carryInRow({3}, "area2");
    EXPECT_EQ(check(), Verdict::Fail) << "a piece in another group's area";
}
