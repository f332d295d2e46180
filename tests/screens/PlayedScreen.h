#pragma once

// A judged lesson screen played in the built volume by pointer input alone, as
// a child plays it: taps and drags on the screen's objects by name, the check
// button's answer (which feedback clip it loads), the round arrow, and one move
// that undoes the answer of the variant's first judged row.

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Codes/GameScreen.h"
#include "LessonScreen.h"

namespace shell_test {

enum class Verdict { Cheer, Fail, None };

inline std::ostream& operator<<(std::ostream& out, Verdict v) {
    return out << (v == Verdict::Cheer ? "the cheer" : v == Verdict::Fail ? "the fail clip" : "no clip");
}

class PlayedScreen : public LessonScreen {
protected:
    using Kind = Codes::MechanicRow::Kind;
    using Point = stage::Point;

    const Codes::GameVariant* variant = nullptr;

    stage::Node::Ptr object(const std::string& name) const { return shell->node(path(name)); }
    std::shared_ptr<stage::Clip> clipOf(const std::string& name) const { return shell->clip(path(name)); }
    bool shownNow(const std::string& name) const { return shell->shown(path(name)); }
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

    // Drags the pieces into the area side by side at its middle height, left
    // to right in the order given.
    void carryInRow(const std::vector<std::string>& pieces, const std::string& area) {
        auto n = object(area);
        if (!n) {
            ADD_FAILURE() << "no " << area;
            return;
        }
        const stage::Rect b = n->boundsIn(nullptr);
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const double share = static_cast<double>(k + 1) / static_cast<double>(pieces.size() + 1);
            EXPECT_TRUE(carry(pieces[k], {b.x + b.width * share, b.y + b.height / 2})) << pieces[k];
        }
    }

    // The answer's steps: "tap NAME", "drag PIECE SLOT" (the piece's origin to
    // the middle of the slot) or "row PIECE ... AREA" (the pieces side by side
    // in the area, left to right).
    void play(const std::vector<std::string>& steps) {
        for (const auto& step : steps) {
            SCOPED_TRACE(step);
            std::istringstream words(step);
            std::vector<std::string> w;
            for (std::string word; words >> word;) w.push_back(word);
            if (w.size() == 2 && w[0] == "tap")
                EXPECT_TRUE(tap(w[1]));
            else if (w.size() == 3 && w[0] == "drag")
                EXPECT_TRUE(carry(w[1], middleOf(w[2])));
            else if (w.size() >= 3 && w[0] == "row")
                carryInRow({w.begin() + 1, w.end() - 1}, w.back());
            else
                ADD_FAILURE() << "not a step";
        }
    }

    // The whole round of a judged screen from its untouched state: it fails
    // untouched, cheers when the answer is played, fails after one wrong move
    // (or, where no move undoes the answer, with the answer one step short),
    // fails again after the round arrow and cheers when played again; the
    // trace holds only paths and judging lines.
    void playJudged(const std::vector<std::string>& answer) {
        EXPECT_EQ(check(), Verdict::Fail) << "untouched";
        play(answer);
        EXPECT_EQ(check(), Verdict::Cheer) << "solved";
        if (wrongMove()) {
            EXPECT_EQ(check(), Verdict::Fail) << "after one wrong move";
        } else {
            restart();
            play({answer.begin(), answer.end() - 1});
            EXPECT_EQ(check(), Verdict::Fail) << "one step short";
        }
        restart();
        EXPECT_EQ(check(), Verdict::Fail) << "after the round arrow";
        play(answer);
        EXPECT_EQ(check(), Verdict::Cheer) << "solved again after the round arrow";
        EXPECT_TRUE(linesMatch(shell->trace(), {}, false, true));  // sound and movie paths, judging lines
    }

    // One move that undoes the answer of the first judged row; false when no
    // move can (a colouring that asks every region filled, in any colour: a
    // filled region cannot be emptied; pieces hidden once in place; a screen
    // that judges by rules of its own).
    bool wrongMove() {
        for (const Codes::MechanicRow& row : variant->rows) {
            if (!row.judged || row.kind == Kind::Board) continue;
            const auto& key = row.key;
            auto item = [&](std::size_t k) { return row.prefix + std::to_string(k); };
            switch (row.kind) {
                case Kind::Switch:
                    EXPECT_TRUE(tap(item(0)));  // switched back, or switched when it should not be
                    return true;
                case Kind::Fill: {
                    for (std::size_t k = 0; k < key.size() && static_cast<int>(k) < row.count; ++k)
                        if (key[k] == -2) {
                            EXPECT_TRUE(tap(item(k)));  // a region that must stay white
                            return true;
                        }
                    for (std::size_t k = 0; k < key.size() && static_cast<int>(k) < row.count; ++k)
                        if (key[k] >= 0 && row.palette.size() > 1) {
                            const auto other = (static_cast<std::size_t>(key[k]) + 1) % row.palette.size();
                            EXPECT_TRUE(tap("btnC" + std::to_string(other)));
                            EXPECT_TRUE(tap(item(k)));
                            return true;
                        }
                    return false;
                }
                case Kind::Link:
                    for (std::size_t j = 1; j < key.size(); ++j)
                        if (static_cast<int>(j) != key[0]) {
                            EXPECT_TRUE(tap(item(0)));
                            EXPECT_TRUE(tap(item(j)));  // item 0 leaves its partner for another
                            return true;
                        }
                    return true;
                case Kind::DragFill: {
                    // The piece of the first slot carried back to where it started.
                    const std::string piece = item(static_cast<std::size_t>(std::max(0, key[0])));
                    // A screen that takes the pieces away once they are in place
                    // leaves nothing to move.
                    if (!shell->shown(path(piece))) return false;
                    auto n = object(piece);
                    const auto* pos = n ? n->fieldAs<Point>("pos") : nullptr;
                    if (!pos) {
                        ADD_FAILURE() << piece << " has no start position";
                        return true;
                    }
                    EXPECT_TRUE(carry(piece, n->parent()->localToStage(*pos)));
                    return true;
                }
                case Kind::Classify: {
                    // The last piece sorted lies on top of its area's pile: into the next area.
                    std::size_t last = key.size();
                    while (last > 0 && key[last - 1] < 0) --last;
                    if (last == 0) return true;
                    const int other = (key[last - 1] + 1) % std::max(1, row.areaCount);
                    EXPECT_TRUE(carry(item(last - 1), middleOf(row.areaPrefix + std::to_string(other))));
                    return true;
                }
                case Kind::Paints:
                    EXPECT_TRUE(tap(item(0)));  // cleared, or painted in the colour last picked
                    return true;
                case Kind::Count:
                case Kind::CountArea:
                    // A counted piece back to where it started: the last, on top of the others.
                    for (int k = row.count - 1; k >= 0; --k) {
                        auto n = object(item(static_cast<std::size_t>(k)));
                        const auto* pos = n ? n->fieldAs<Point>("pos") : nullptr;
                        if (!pos) continue;
                        const Point at = n->parent()->localToStage({n->x(), n->y()});
                        bool counted = false;
                        for (int a = 0; a < std::max(1, row.areaCount) && !counted; ++a) {
                            auto area = object(row.areaPrefix + std::to_string(a));
                            counted = area && area->boundsIn(nullptr).contains(at);
                        }
                        if (!counted) continue;
                        EXPECT_TRUE(carry(item(static_cast<std::size_t>(k)), n->parent()->localToStage(*pos)));
                        return true;
                    }
                    ADD_FAILURE() << "no counted piece to take away";
                    return true;
                case Kind::FreeDrag:
                case Kind::PinBan:
                case Kind::Board: break;
            }
        }
        return false;  // judged by the screen's own rules: no row's move to undo
    }
};

}  // namespace shell_test
