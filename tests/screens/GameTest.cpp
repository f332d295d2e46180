// The first two games of every lesson, played in the built volume by pointer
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
#include "LessonScreen.h"
#include "shell/ShellFixture.h"

using namespace shell_test;
using Codes::GameVariant;
using Codes::MechanicRow;
using stage::Point;

namespace {

using Kind = MechanicRow::Kind;

enum class Verdict { Cheer, Fail, None };

std::ostream& operator<<(std::ostream& out, Verdict v) {
    return out << (v == Verdict::Cheer ? "the cheer" : v == Verdict::Fail ? "the fail clip" : "no clip");
}

struct GameCase {
    int lesson;
    int game;  // 1 or 2
};

void PrintTo(const GameCase& c, std::ostream* out) { *out << "lesson" << c.lesson << "_game" << c.game; }

class GameScreens : public LessonScreen, public ::testing::WithParamInterface<GameCase> {
protected:
    const GameVariant* variant = nullptr;

    // Opens the game as a child does: the menu's third entry, and for the
    // second game the first game's next button. The sounds of the screen's start.
    std::vector<std::string> open(const GameCase& c) {
        auto heard = openEntry(c.lesson, 3);
        if (c.game == 2) {
            EXPECT_TRUE(shell->clickWhenReady(path("btnNext"), 600));
            shell->sounds();
            shell->step();
            heard = shell->sounds();
        }
        settle();
        auto screen = shell->screen();
        EXPECT_NE(screen, nullptr);
        if (screen)
            variant = c.game == 1 ? Codes::game1::variantOf(screen->variant())
                                  : Codes::game2::variantOf(screen->variant());
        shell->trace();
        return heard;
    }

    stage::Node::Ptr object(const std::string& name) const { return shell->node(path(name)); }
    // A point where a press reaches the object.
    std::optional<Point> reach(const std::string& name) const {
        auto n = object(name);
        if (!n) return std::nullopt;
        return shell->host().clickablePoint(*n);
    }
    ::testing::AssertionResult tap(const std::string& name) {
        auto p = reach(name);
        if (!p) return ::testing::AssertionFailure() << "no point of " << name << " can be tapped";
        shell->host().click(*p);
        shell->step();
        return ::testing::AssertionSuccess();
    }
    // Drags the piece so that its origin comes to `to` (stage coordinates):
    // pressed where a finger reaches it, carried in steps with a tick between.
    ::testing::AssertionResult carry(const std::string& piece, Point to) {
        auto n = object(piece);
        auto from = reach(piece);
        if (!n || !from) return ::testing::AssertionFailure() << "no point of " << piece << " can be pressed";
        const Point origin = n->parent() ? n->parent()->localToStage({n->x(), n->y()}) : Point{n->x(), n->y()};
        const Point end{to.x + from->x - origin.x, to.y + from->y - origin.y};
        shell->host().press(*from);
        shell->step();
        constexpr int Steps = 8;
        for (int i = 1; i <= Steps; ++i) {
            shell->host().move({from->x + (end.x - from->x) * i / Steps, from->y + (end.y - from->y) * i / Steps});
            shell->step();
        }
        shell->host().release(end);
        shell->step();
        return ::testing::AssertionSuccess();
    }
    Point middleOf(const std::string& name) const {
        auto n = object(name);
        if (!n) return {};
        const stage::Rect b = n->boundsIn(nullptr);
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    // The check button's answer: which feedback clip it loads.
    Verdict check() {
        shell->trace();
        EXPECT_TRUE(tap("btnCheck"));
        Verdict v = Verdict::None;
        for (const auto& line : shell->trace()) {
            if (line.find("Shared/Movies/dui") != std::string::npos) v = Verdict::Cheer;
            if (line.find("Shared/Movies/cuo") != std::string::npos) v = Verdict::Fail;
        }
        settle(900);  // the clip plays to its end and gives the button back
        return v;
    }
    void restart() {
        EXPECT_TRUE(tap("btnRestart"));
        settle();
    }

    // The answer's steps: "tap NAME", or "drag PIECE SLOT" (the piece's origin
    // to the middle of the slot).
    void play(const std::vector<std::string>& steps) {
        for (const auto& step : steps) {
            SCOPED_TRACE(step);
            std::istringstream words(step);
            std::string verb, what, where;
            words >> verb >> what >> where;
            if (verb == "tap")
                EXPECT_TRUE(tap(what));
            else if (verb == "drag")
                EXPECT_TRUE(carry(what, middleOf(where)));
            else
                ADD_FAILURE() << "not a step";
        }
    }

    // One move that undoes the answer of the first judged row.
    void wrongMove() {
        for (const MechanicRow& row : variant->rows) {
            if (!row.judged || row.kind == Kind::Board) continue;
            const auto& key = row.key;
            auto item = [&](std::size_t k) { return row.prefix + std::to_string(k); };
            switch (row.kind) {
                case Kind::Switch:
                    EXPECT_TRUE(tap(item(0)));  // switched back, or switched when it should not be
                    return;
                case Kind::Fill: {
                    for (std::size_t k = 0; k < key.size() && static_cast<int>(k) < row.count; ++k)
                        if (key[k] == -2) {
                            EXPECT_TRUE(tap(item(k)));  // a region that must stay white
                            return;
                        }
                    for (std::size_t k = 0; k < key.size() && static_cast<int>(k) < row.count; ++k)
                        if (key[k] >= 0 && row.palette.size() > 1) {
                            const auto other = (static_cast<std::size_t>(key[k]) + 1) % row.palette.size();
                            EXPECT_TRUE(tap("btnC" + std::to_string(other)));
                            EXPECT_TRUE(tap(item(k)));
                            return;
                        }
                    ADD_FAILURE() << "no wrong colouring for this key";
                    return;
                }
                case Kind::Link:
                    for (std::size_t j = 1; j < key.size(); ++j)
                        if (static_cast<int>(j) != key[0]) {
                            EXPECT_TRUE(tap(item(0)));
                            EXPECT_TRUE(tap(item(j)));  // item 0 leaves its partner for another
                            return;
                        }
                    return;
                case Kind::DragFill: {
                    // The piece of the first slot carried back to where it started.
                    const std::string piece = item(static_cast<std::size_t>(std::max(0, key[0])));
                    auto n = object(piece);
                    const auto* pos = n ? n->fieldAs<Point>("pos") : nullptr;
                    ASSERT_NE(pos, nullptr) << piece;
                    EXPECT_TRUE(carry(piece, n->parent()->localToStage(*pos)));
                    return;
                }
                case Kind::Classify: {
                    const int other = (key[0] + 1) % std::max(1, row.areaCount);
                    EXPECT_TRUE(carry(item(0), middleOf(row.areaPrefix + std::to_string(other))));
                    return;
                }
                case Kind::Board: break;
            }
        }
    }
};

// What each game's picture and words ask, as the child's taps and drags.
const std::map<std::pair<int, int>, std::vector<std::string>>& answers() {
    static const std::map<std::pair<int, int>, std::vector<std::string>> table = {
        // Lesson 5: the paint, then the two suns (the clouds stay white).
        {{5, 1}, {"tap color0", "tap btn0", "tap btn1"}},
    };
    return table;
}

std::vector<GameCase> everyGame() {
    std::vector<GameCase> all;
    for (int lesson = 1; lesson <= 20; ++lesson)
        for (int game : {1, 2}) all.push_back({lesson, game});
    return all;
}

}  // namespace

TEST_P(GameScreens, AJudgedGameFailsUntouchedCheersSolvedAndFailsAfterOneWrongMove) {
    const GameCase c = GetParam();
    open(c);
    if (!variant) GTEST_SKIP() << "this lesson's game is the bare frame still";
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
        EXPECT_TRUE(shell->trace().empty());
        return;
    }
    const auto answer = answers().find({c.lesson, c.game});
    ASSERT_NE(answer, answers().end()) << "no answer written for this game";
    EXPECT_EQ(check(), Verdict::Fail) << "untouched";
    play(answer->second);
    EXPECT_EQ(check(), Verdict::Cheer) << "solved";
    wrongMove();
    EXPECT_EQ(check(), Verdict::Fail) << "after one wrong move";
    restart();
    EXPECT_EQ(check(), Verdict::Fail) << "after the round arrow";
    play(answer->second);
    EXPECT_EQ(check(), Verdict::Cheer) << "solved again after the round arrow";
    for (const auto& line : shell->trace()) ADD_FAILURE() << "trace: " << line;
}

INSTANTIATE_TEST_SUITE_P(EveryGame, GameScreens, ::testing::ValuesIn(everyGame()),
                         [](const ::testing::TestParamInfo<GameCase>& info) {
                             return "lesson" + std::to_string(info.param.lesson) + "_game" +
                                    std::to_string(info.param.game);
                         });
