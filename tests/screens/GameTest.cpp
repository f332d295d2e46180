// The four games of every lesson, played in the built volume by pointer
// input alone, as a child plays them. Each game's answer is written below from
// its picture (what the words and the picture ask: "the two suns are btn0 and
// btn1"), never from its key, so that a key that does not say what the picture
// asks, or a piece that cannot reach its slot, fails here. Every judged game
// must fail untouched, cheer when solved, fail again after one wrong move (the
// move undoes the answer of the variant's first judged row, read from its key)
// and be untouched again after the round arrow.

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Codes/GameScreen.h"
#include "Codes/game1.h"
#include "Codes/game2.h"
#include "Codes/game3.h"
#include "Codes/game4.h"
#include "PlayedScreen.h"
#include "shell/ShellFixture.h"

using namespace shell_test;
using Codes::GameVariant;
using Codes::MechanicRow;
using stage::Point;

namespace {

using Kind = MechanicRow::Kind;

struct GameCase {
    int lesson;
    int game;  // 1 or 2
};

void PrintTo(const GameCase& c, std::ostream* out) { *out << "lesson" << c.lesson << "_game" << c.game; }

class GameScreens : public PlayedScreen, public ::testing::WithParamInterface<GameCase> {
protected:
    // Opens the game as a child does: the menu's third entry, then a next
    // button for each game after the first. The sounds of the screen's start.
    std::vector<std::string> open(const GameCase& c) {
        auto heard = openEntry(c.lesson, 3);
        for (int g = 1; g < c.game; ++g) {
            settle();
            EXPECT_TRUE(shell->clickWhenReady(path("btnNext"), 600));
            shell->sounds();
            shell->step();
            heard = shell->sounds();
        }
        settle();
        auto screen = shell->screen();
        EXPECT_NE(screen, nullptr);
        if (screen) {
            const int v = screen->variant();
            variant = c.game == 1   ? Codes::game1::variantOf(v)
                      : c.game == 2 ? Codes::game2::variantOf(v)
                      : c.game == 3 ? Codes::game3::variantOf(v)
                                    : Codes::game4::variantOf(v);
        }
        shell->trace();
        return heard;
    }
};

// What each game's picture and words ask, as the child's taps and drags.
const std::map<std::pair<int, int>, std::vector<std::string>>& answers() {
    static const std::map<std::pair<int, int>, std::vector<std::string>> table = {
        // Lesson 2: the paint and the three balloons (the clouds stay white); a
        // balloon on each string.
        {{2, 1}, {"tap color0", "tap btn0", "tap btn1", "tap btn2"}},
        {{2, 2}, {"drag btn0 area0", "drag btn1 area1", "drag btn2 area2", "drag btn3 area3", "drag btn4 area4",
                  "drag btn5 area5"}},
        // Lesson 3: the big fish red (the little one stays white); the paint and the three fish.
        {{3, 1}, {"tap btnA0"}},
        {{3, 2}, {"tap color0", "tap btn0", "tap btn1", "tap btn2"}},
        // Lesson 4: each flower to the pot of its colour; the six flower heads
        // (the fence stays white).
        {{4, 1}, {"tap btn0", "tap btn1", "tap btn2", "tap btn3", "tap btn4", "tap btn5"}},
        {{4, 2}, {"tap btn0", "tap btn1", "tap btn2", "tap btn3", "tap btn4", "tap btn5"}},
        // Lesson 5: the paint, then the two suns (the clouds stay white).
        {{5, 1}, {"tap color0", "tap btn0", "tap btn1"}},
        // ... and the kite's four parts and the three bows on its tail (the cloud stays white).
        {{5, 2}, {"tap btnA0", "tap btnA1", "tap btnA2", "tap btnA3", "tap btnA4", "tap btnA5", "tap btnA6"}},
        // Lesson 6: the purple paint, the butterfly among the flowers; the big
        // butterfly's four wings and ten spots (the daisies' petals stay white).
        {{6, 1}, {"tap color0", "tap btn0"}},
        {{6, 2}, {"tap btnA0", "tap btnA1", "tap btnA2", "tap btnA3", "tap btnA4", "tap btnA5", "tap btnA6",
                  "tap btnA7", "tap btnA8", "tap btnA9", "tap btnA10", "tap btnA11", "tap btnA12", "tap btnA13"}},
        // Lesson 7: the three apples; the two apples joined, the two bananas joined.
        {{7, 1}, {"tap color0", "tap btn0", "tap btn1", "tap btn2"}},
        {{7, 2}, {"tap btn0", "tap btn1", "tap btn2", "tap btn3"}},
        // Lesson 8: the door and the roof (the clouds stay white).
        {{8, 2}, {"tap btnA0", "tap btnA1"}},
        // Lesson 9: each tree to its leaf.
        {{9, 1}, {"tap btn0", "tap btn1", "tap btn2", "tap btn3"}},
        // Lesson 10: the umbrellas red, then the blue paint and the boots; the two umbrellas.
        {{10, 1}, {"tap btnA0", "tap btnA1", "tap btnA2", "tap btnC1", "tap btnA3", "tap btnA4", "tap btnA5"}},
        {{10, 2}, {"tap color0", "tap btn0", "tap btn1"}},
        // Lesson 11: each shape friend into its own hole (the square's hole is
        // the first, the triangle's the second, the circle's the third); each
        // shape the colour of its dot.
        {{11, 1}, {"drag btn1 area0", "drag btn2 area1", "drag btn0 area2"}},
        {{11, 2}, {"tap btn0", "tap btn3", "tap btn6", "tap btnC1", "tap btn1", "tap btn4", "tap btnC2", "tap btn2",
                   "tap btn5"}},
        // Lesson 12: the car and the bus on their shadows; the truck and the car into their garages.
        {{12, 1}, {"drag btn0 area0", "drag btn1 area1"}},
        {{12, 2}, {"drag btn0 area0", "drag btn1 area1"}},
        // Lesson 13: pigs to the pen, hens to the coop; the cows together and the sheep together.
        {{13, 1}, {"drag btn0 area0", "drag btn1 area0", "drag btn2 area1", "drag btn3 area1"}},
        {{13, 2}, {"drag btn0 area0", "drag btn1 area0", "drag btn2 area0", "drag btn3 area1", "drag btn4 area1",
                   "drag btn5 area1"}},
        // Lesson 14: the same pictures joined; each picture to its shadow.
        {{14, 1}, {"tap btn0", "tap btn1", "tap btn2", "tap btn3", "tap btn4", "tap btn5", "tap btn6", "tap btn7"}},
        {{14, 2}, {"tap btn0", "tap btn1", "tap btn2", "tap btn3", "tap btn4", "tap btn5"}},
        // Lesson 15: the paint and the three mittens; the hat and the scarf (the snowballs stay white).
        {{15, 1}, {"tap color0", "tap btn0", "tap btn1", "tap btn2"}},
        {{15, 2}, {"tap btnA1", "tap btnA2"}},
        // Lesson 16: each sea animal onto its shadow; the two fish painted and
        // the crab and the starfish on their shadows.
        {{16, 1}, {"drag btn0 area0", "drag btn1 area1", "drag btn2 area2", "drag btn3 area3"}},
        {{16, 2}, {"tap color0", "tap btn0", "tap btn1", "drag Btn0 Area0", "drag Btn1 Area1"}},
        // Lesson 17: each mother bird to her chick; each egg into the nest of its colour.
        {{17, 1}, {"tap btn0", "tap btn1", "tap btn2", "tap btn3", "tap btn4", "tap btn5"}},
        {{17, 2}, {"drag btn0 area0", "drag btn1 area1", "drag btn2 area2"}},
        // Lesson 18: the three balls; the balls, the drums and the blocks into their bins.
        {{18, 1}, {"tap color0", "tap btn0", "tap btn1", "tap btn2"}},
        {{18, 2}, {"drag btn0 area0", "drag btn1 area0", "drag btn2 area1", "drag btn3 area1", "drag btn4 area2",
                   "drag btn5 area2", "drag btn6 area2", "drag btn7 area2", "drag btn8 area2", "drag btn9 area2"}},
        // Lesson 19: the four ladybugs among the leaves.
        {{19, 2}, {"tap color0", "tap btn0", "tap btn1", "tap btn2", "tap btn3"}},
        // Lesson 20: the three balloons among the presents and the hats.
        {{20, 1}, {"tap color0", "tap btn0", "tap btn1", "tap btn2"}},
        // Lessons 2 to 5, games three and four.
        {{2, 3}, {"tap btnA0", "tap btnA1", "tap btnA2", "tap btnA3", "tap btnA4", "tap btnA5", "tap btnA6",
                  "tap btnA7", "tap btnA8", "tap btnA9"}},  // every balloon
        {{2, 4}, {"tap color0", "tap btn0", "tap btn1", "tap btn2", "tap btn3"}},  // the four balloons
        {{3, 3}, {"tap color0", "tap btn0"}},                                     // water in the bowl
        {{3, 4}, {"tap btn0"}},                                                   // the fish red
        {{4, 3}, {"drag btn0 area0", "drag btn1 area2", "drag btn2 area1"}},      // a flower in each pot
        {{4, 4}, {"tap btn0", "tap btn1", "tap btn2", "tap btn3"}},               // each flower to its bud
        {{5, 3}, {"tap btnA0"}},                                                  // the sun
        {{5, 4}, {"drag btn0 area0", "drag btn1 area0", "drag btn2 area1", "drag btn3 area1", "drag btn4 area1",
                  "drag btn5 area2", "drag btn6 area2", "drag btn7 area2", "drag btn8 area2", "drag btn9 area2"}},
        // Lessons 6 to 10, games three and four.
        {{6, 3}, {"drag Btn0 Area0", "drag Btn1 Area0", "drag Btn3 Area0"}},  // three butterflies on the flower
        {{6, 4}, {"tap btn0", "tap btn1", "tap btn2", "tap btn3", "tap btn4", "tap btn5"}},
        {{7, 3}, {"tap btnA0", "tap btnA1", "tap btnA2", "tap btnC1", "tap btnA3", "tap btnA4", "tap btnA5"}},
        {{8, 3}, {"tap color0", "tap btn0", "tap btn1", "tap btn2"}},  // the three roofs
        {{9, 4}, {"tap btnA0", "tap btnA1", "tap btnA2", "tap btnA3", "tap btnA4", "tap btnA5", "tap btnA6",
                  "tap btnA7", "tap btnA8"}},                          // every leaf
        {{10, 4}, {"tap color0", "tap btn0"}},                          // the umbrella
        // Lessons 11 to 15, games three and four.
        {{11, 3}, {"tap color0", "tap btn0", "tap btn1", "tap btn2", "tap btn3"}},  // the four circles
        {{11, 4}, {"tap color0", "tap btn0", "tap btn1", "tap color1", "tap btn2", "tap btn3"}},
        {{12, 3}, {"tap btnC0", "tap btn0", "tap btnC1", "tap btn1", "tap btnC2", "tap btn2"}},  // like the roofs
        {{12, 4}, {"tap btn0", "tap btn1", "tap btn2", "tap btn3", "tap btn4", "tap btn5"}},
        {{13, 3}, {"drag btn0 area0", "drag btn1 area1"}},
        {{13, 4}, {"drag btn0 area0", "drag btn1 area1"}},
        {{14, 3}, {"drag btn0 area0", "drag btn1 area0", "drag btn2 area1", "drag btn3 area1"}},
        {{14, 4}, {"tap color0", "tap btn0", "tap btn1", "tap btn2"}},  // the three stars
        {{15, 3}, {"tap btn0", "tap btn1", "tap btn2", "tap btn3", "tap btn4", "tap btn5", "tap btn6", "tap btn7"}},
        {{15, 4}, {"drag btn0 area0", "drag btn1 area1", "drag btn2 area2"}},
        // Lessons 16 to 20, games three and four.
        {{16, 3}, {"tap color0", "tap btn0", "tap btn1", "tap btn2", "tap btn3"}},  // the four starfish
        {{16, 4}, {"tap btnA0", "tap btnA1", "tap btnA2", "tap btnC1", "tap btnA3", "tap btnA4", "tap btnA5"}},
        {{17, 3}, {"tap btnA0", "tap btnA2", "tap btnC2", "tap btnA1", "tap btnA3"}},  // birds red, eggs blue
        {{17, 4}, {"drag btn0 area0", "drag btn1 area1", "drag btn2 area2"}},           // each onto its shadow
        {{18, 3}, {"tap btn0", "tap btn1", "tap btn2", "tap btn3", "tap btn4", "tap btn5", "tap btn6", "tap btn7"}},
        {{18, 4}, {"tap color0", "tap btn0", "tap btn1"}},  // the two drums
        {{19, 3}, {"tap color0", "tap btn0", "tap btn1", "tap btn2", "tap btn3", "tap btn4"}},  // the five leaves
        {{19, 4}, {"tap btnA0", "tap btnA1", "tap btnA2", "tap btnA3", "tap btnA4", "tap btnA5"}},  // every flower
        {{20, 3}, {"tap color0", "tap btn0"}},  // the cake
        {{20, 4}, {"tap color0", "tap btn0", "tap btn1", "tap btn2", "tap btn3"}},  // the four party hats
    };
    return table;
}

std::vector<GameCase> everyGame() {
    std::vector<GameCase> all;
    for (int lesson = 1; lesson <= 20; ++lesson)
        for (int game : {1, 2, 3, 4}) all.push_back({lesson, game});
    return all;
}

}  // namespace

TEST_P(GameScreens, AJudgedGameFailsUntouchedCheersSolvedAndFailsAfterOneWrongMove) {
    const GameCase c = GetParam();
    open(c);
    ASSERT_NE(variant, nullptr) << "the game is the bare frame, not a game";
    const bool judged = variant->check == GameVariant::CheckButton::Standard ||
                        variant->check == GameVariant::CheckButton::Own;
    if (!judged) {
        // Nothing to judge: no check button, or one that answers nothing.
        if (variant->check == GameVariant::CheckButton::Unwired) {
            auto btn = object("btnCheck");
            EXPECT_TRUE(!btn || !reach("btnCheck")) << "a check button that does nothing is in view";
        } else {
            EXPECT_EQ(check(), Verdict::None);
        }
        EXPECT_TRUE(linesMatch(shell->trace(), {}, false, true));  // sound paths only
        return;
    }
    const auto answer = answers().find({c.lesson, c.game});
    ASSERT_NE(answer, answers().end()) << "no answer written for this game";
    playJudged(answer->second);
}

INSTANTIATE_TEST_SUITE_P(EveryGame, GameScreens, ::testing::ValuesIn(everyGame()),
                         [](const ::testing::TestParamInfo<GameCase>& info) {
                             return "lesson" + std::to_string(info.param.lesson) + "_game" +
                                    std::to_string(info.param.game);
                         });

namespace {

// The frame of every game: its label, the first game's title and the others'
// silence, and the previous and next buttons along the chain of four.
TEST_P(GameScreens, OpensWithItsTitleOrInSilenceAndLeadsBackAndOn) {
    const GameCase c = GetParam();
    const auto heard = open(c);
    ASSERT_NE(variant, nullptr) << "the game is the bare frame, not a game";
    auto screen = shell->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->crtLes, "Game" + std::to_string(c.game));
    bool title = false;
    for (const auto& line : heard) title = title || line.find("Game_Title.mp3") != std::string::npos;
    EXPECT_EQ(title, c.game == 1) << (c.game == 1 ? "the games' title plays" : "a later game is silent");
    const std::string next = "game" + std::to_string(c.game + 1), prev = "game" + std::to_string(c.game - 1);
    if (c.game == 1) {
        EXPECT_EQ(object("btnPrev"), nullptr);
    } else {
        EXPECT_TRUE(shell->clickWhenReady(path("btnPrev"), 60));
        shell->step();
        EXPECT_EQ(shell->screen()->kind()->movie, prev);
        settle();
        EXPECT_TRUE(shell->clickWhenReady(path("btnNext"), 600));
        shell->step();
        settle();
    }
    if (c.game == 4) {
        EXPECT_EQ(object("btnNext"), nullptr) << "the fourth game ends the chain";
    } else {
        EXPECT_TRUE(shell->clickWhenReady(path("btnNext"), 600));
        shell->step();
        EXPECT_EQ(shell->screen()->kind()->movie, next);
    }
}

class OwnRules : public GameScreens {
protected:
    // Whether the lesson's game is made (not the bare frame) and carries the variant.
    ::testing::AssertionResult openGame(int lesson, int game, int expectedVariant) {
        open({lesson, game});
        if (!variant) return ::testing::AssertionFailure() << "the game is the bare frame";
        if (variant->number != expectedVariant)
            return ::testing::AssertionFailure() << "variant " << variant->number << ", not " << expectedVariant;
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

// game1 variant 8: each picture button plays its own animation from frame 2;
// the round arrow puts all five back on frame 1; there is no check button.
TEST_F(OwnRules, PictureButtonsPlayFromTheirSecondFrameAndTheRoundArrowPutsThemBack) {
    ASSERT_TRUE(openGame(8, 1, 8));
    for (int i = 0; i < Codes::game1::pictureButtons; ++i) {
        const std::string name = "btn" + std::to_string(i);
        ASSERT_NE(clipOf(name), nullptr) << name;
        EXPECT_EQ(clipOf(name)->currentFrame(), 1) << name;
        EXPECT_TRUE(tap(name));
        EXPECT_GE(clipOf(name)->currentFrame(), 2) << name << " plays from its second frame";
    }
    settle();
    restart();
    for (int i = 0; i < Codes::game1::pictureButtons; ++i)
        EXPECT_EQ(clipOf("btn" + std::to_string(i))->currentFrame(), 1);
    EXPECT_FALSE(object("btnCheck") && reach("btnCheck"));
    EXPECT_TRUE(linesMatch(shell->trace(), {}, false, true));  // sound paths only
}

// game2 variant 2: the pieces are interchangeable, but two on one slot leave another slot empty.
TEST_F(OwnRules, TwoPiecesOnOneSlotLeaveAnotherEmptyAndFail) {
    ASSERT_TRUE(openGame(2, 2, 2));
    // Every piece on the slot of the next index: a whole cover in another order.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(carry("btn" + std::to_string(i), middleOf("area" + std::to_string((i + 1) % 6))));
    EXPECT_EQ(check(), Verdict::Cheer) << "any piece on any slot";
    EXPECT_TRUE(carry("btn0", middleOf("area2")));  // area1 empties; area2 holds two
    EXPECT_EQ(check(), Verdict::Fail);
}

// game2 variant 9: each button shows its picture and plays its sound; the
// pictures add up, the sounds replace each other; the round arrow puts the
// first picture back and stops the sound; the check answers nothing.
TEST_F(OwnRules, SoundButtonsShowTheirPicturesAndTheRoundArrowStopsTheSound) {
    ASSERT_TRUE(openGame(9, 2, 9));
    EXPECT_TRUE(shownNow("mc"));
    for (int i = 0; i < Codes::game2::soundButtons; ++i) EXPECT_FALSE(shownNow("mc" + std::to_string(i)));
    shell->sounds();
    EXPECT_TRUE(tap("btn0"));
    EXPECT_TRUE(tap("btn1"));
    EXPECT_FALSE(shownNow("mc"));
    EXPECT_TRUE(shownNow("mc0"));
    EXPECT_TRUE(shownNow("mc1"));
    const std::string sounds = dir + "Sounds/Game2_Sd";
    EXPECT_TRUE(linesMatch(shell->sounds(),
                           {"start " + sounds + "1.mp3", "stop " + sounds + "1.mp3", "start " + sounds + "2.mp3"},
                           false, false));
    restart();
    EXPECT_TRUE(shownNow("mc"));
    for (int i = 0; i < Codes::game2::soundButtons; ++i) EXPECT_FALSE(shownNow("mc" + std::to_string(i)));
    EXPECT_EQ(check(), Verdict::None);
}

// game2 variant 13: the two groups may go to either area, but not mixed.
TEST_F(OwnRules, BothGroupingsPassAndAMixedOneFails) {
    ASSERT_TRUE(openGame(13, 2, 13));
    for (int swapped : {0, 1}) {
        SCOPED_TRACE(swapped ? "the groups in each other's areas" : "the groups as the key has them");
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(carry("btn" + std::to_string(i), middleOf("area" + std::to_string((i < 3) != swapped ? 0 : 1))));
        EXPECT_EQ(check(), Verdict::Cheer);
        // The top of the first group's pile, to the other group's area.
        EXPECT_TRUE(carry("btn2", middleOf("area" + std::to_string(swapped ? 0 : 1))));
        EXPECT_EQ(check(), Verdict::Fail) << "mixed";
        restart();
    }
}

// game2 variant 16: the pieces on their slots do not make up for a wrong switching.
TEST_F(OwnRules, AWrongSwitchingFailsWhateverThePieces) {
    ASSERT_TRUE(openGame(16, 2, 16));
    EXPECT_TRUE(carry("Btn0", middleOf("Area0")));
    EXPECT_TRUE(carry("Btn1", middleOf("Area1")));
    EXPECT_TRUE(tap("color0"));
    EXPECT_TRUE(tap("btn0"));  // btn1 left plain
    EXPECT_EQ(check(), Verdict::Fail);
    EXPECT_TRUE(tap("btn1"));
    EXPECT_EQ(check(), Verdict::Cheer);
}

// game3 variant 4: the three pieces in the three slots in any order pass; two
// pieces on one slot (one slot empty) fail.
TEST_F(OwnRules, AnyOrderOfTheThreePiecesPassesButAnEmptySlotFails) {
    ASSERT_TRUE(openGame(4, 3, 4));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(carry("btn" + std::to_string(i), middleOf("area" + std::to_string((i + 2) % 3))));
    EXPECT_EQ(check(), Verdict::Cheer);
    EXPECT_TRUE(carry("btn0", middleOf("area1")));  // area2 empties; area1 holds two
    EXPECT_EQ(check(), Verdict::Fail);
}

// game3 variant 6: each tap shows the next clip of the chain, the last leaves
// none; the round arrow brings the first back and cuts the click's sound; the
// chain (btn) and the pieces (Btn) are different objects.
TEST_F(OwnRules, TheClickChainRunsToItsEndAndTheRoundArrowBringsItBack) {
    ASSERT_TRUE(openGame(6, 3, 6));
    for (int i = 0; i < Codes::game3::chainLength; ++i) {
        EXPECT_NE(object("btn" + std::to_string(i)), object("Btn" + std::to_string(i)));
        EXPECT_EQ(shownNow("btn" + std::to_string(i)), i == 0);
    }
    for (int i = 0; i < Codes::game3::chainLength; ++i) {
        EXPECT_TRUE(tap("btn" + std::to_string(i)));
        for (int k = 0; k < Codes::game3::chainLength; ++k)
            EXPECT_EQ(shownNow("btn" + std::to_string(k)), k == i + 1) << "after btn" << i;
    }
    shell->sounds();
    restart();
    for (int k = 0; k < Codes::game3::chainLength; ++k) EXPECT_EQ(shownNow("btn" + std::to_string(k)), k == 0);
    const std::string dj = dir + "../Shared/Sounds/Sd_DJ.mp3";
    EXPECT_TRUE(linesMatch(shell->sounds(), {"start " + dj, "stop " + dj}, false, false)) << "the click is cut off";
}

// game4 variant 7: however often the button is tapped, the clip shows its
// second look; the round arrow brings the first back; no check button.
TEST_F(OwnRules, TheButtonShowsTheSecondLookHoweverOftenItIsTapped) {
    ASSERT_TRUE(openGame(7, 4, 7));
    ASSERT_NE(clipOf("mc"), nullptr);
    EXPECT_EQ(clipOf("mc")->currentFrame(), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(tap("btn"));
        EXPECT_EQ(clipOf("mc")->currentFrame(), 2);
    }
    restart();
    EXPECT_EQ(clipOf("mc")->currentFrame(), 1);
    EXPECT_FALSE(object("btnCheck") && reach("btnCheck"));
}
