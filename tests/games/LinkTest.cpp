// Line matching on a small screen, by real clicks through the headless host:
// the joins that clicks make, replace and cancel, the restart, the check with
// its "link N" trace lines, the movie's needs and the lines for what the
// content lacks. The line drawer's own behaviour is in LinkLineTest.cpp.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LinkScreen.h"
#include "Tovrane/Games/LinkNeeds.h"
#include "Tovrane/Games/Link_Single.h"

using namespace link_test;
using Games::Link_Single;

namespace {

class LinkGame : public LinkScreen {};

TEST_F(LinkGame, InitBindsTheItemsOfTheKeyUnjoinedWithNothingUnderWay) {
    build({1, 0, 3, 2}, LinkShape{6});  // btn4 and btn5 lie beyond the key
    EXPECT_EQ(game->btnName, "btn");
    EXPECT_EQ(game->ansArray, (std::vector<int>{1, 0, 3, 2}));
    EXPECT_EQ(game->container.lock(), root);
    EXPECT_EQ(game->crtBtn, -1);
    ASSERT_EQ(game->btns.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const auto& btn = game->btns[static_cast<std::size_t>(i)];
        ASSERT_NE(btn, nullptr) << i;
        EXPECT_EQ(btn, node("btn" + std::to_string(i)));
        const auto* index = btn->fieldAs<std::int32_t>(Link_Single::indexField);
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(*index, i);
        const auto* link = btn->fieldAs<Link_Single::Link>(Link_Single::linkField);
        ASSERT_NE(link, nullptr) << "every item carries its link, empty";
        EXPECT_FALSE(link->has_value());
        EXPECT_EQ(game->lineOf(i), nullptr);
    }
    EXPECT_FALSE(node("btn4")->hasField(Link_Single::indexField));
    ASSERT_NE(game->lineHelper, nullptr);
    EXPECT_DOUBLE_EQ(game->lineHelper->lineThickness, 3);
    EXPECT_EQ(game->lineHelper->lineColor, 0xFF0000u);
    EXPECT_EQ(game->lineHelper->container.lock(), root);
    EXPECT_TRUE(game->lineHelper->tempLines.empty());
    EXPECT_TRUE(shownLines().empty());
    EXPECT_TRUE(trace().empty());

    // A click on an item beyond the key is no item's.
    clickItem(4);
    EXPECT_EQ(game->crtBtn, -1);
    EXPECT_TRUE(shownLines().empty());
}

// ---- LinkClicks and the joins they leave ----

struct ClickRow {
    const char* name;
    std::vector<int> clicks;
    std::vector<int> links;  // per item; -1: unjoined
    int crtBtn;              // the line under way after the clicks
    std::size_t lines;       // lines on display, the one under way included
};

void PrintTo(const ClickRow& r, std::ostream* out) { *out << r.name; }

class LinkClicks : public LinkScreen, public ::testing::WithParamInterface<ClickRow> {};

TEST_P(LinkClicks, LeaveTheJoinsAndLinesTheyMake) {
    const ClickRow& row = GetParam();
    build({1, 0, 3, 2});
    clickItems(row.clicks);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(linkOf(i), row.links[static_cast<std::size_t>(i)]) << "item " << i;
    EXPECT_EQ(game->crtBtn, row.crtBtn);
    EXPECT_EQ(game->lineHelper->following(), row.crtBtn >= 0);
    const auto lines = shownLines();
    EXPECT_EQ(lines.size(), row.lines);
    // A join is written at both ends and shares one line on display; an unjoined
    // item shows none, and every line on display is a join's or the one under way.
    std::size_t joinLines = 0;
    for (int i = 0; i < 4; ++i) {
        const int j = linkOf(i);
        const auto line = game->lineOf(i);
        if (j < 0) {
            EXPECT_EQ(line, nullptr) << "item " << i;
            continue;
        }
        EXPECT_EQ(linkOf(j), i) << "item " << i;
        ASSERT_NE(line, nullptr) << "item " << i;
        EXPECT_EQ(line, game->lineOf(j));
        EXPECT_EQ(line->parent(), root.get()) << "item " << i;
        if (i < j) ++joinLines;
    }
    EXPECT_EQ(joinLines + (row.crtBtn >= 0 ? 1 : 0), row.lines);
    // Every line lies on top of the items and takes no pointer input.
    for (const auto& l : lines) {
        EXPECT_GT(root->childIndex(l.get()), root->childIndex(node("btn3").get()));
        EXPECT_FALSE(l->takesPointer());
    }
    EXPECT_TRUE(trace().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, LinkClicks,
    ::testing::Values(ClickRow{"one_click_starts_a_line", {2}, {-1, -1, -1, -1}, 2, 1},
                      ClickRow{"two_items_join", {0, 1}, {1, 0, -1, -1}, -1, 1},
                      ClickRow{"the_same_item_twice_cancels", {0, 0}, {-1, -1, -1, -1}, -1, 0},
                      ClickRow{"two_pairs", {0, 1, 3, 2}, {1, 0, 3, 2}, -1, 2},
                      // Any two items join, whatever the key says.
                      ClickRow{"a_pair_the_key_does_not_ask", {0, 2}, {2, -1, 0, -1}, -1, 1},
                      // Starting from a joined item takes its line at once, and its partner's record with it.
                      ClickRow{"starting_from_a_joined_item", {0, 1, 0}, {-1, -1, -1, -1}, 0, 1},
                      ClickRow{"starting_again_then_cancelling", {0, 1, 0, 0}, {-1, -1, -1, -1}, -1, 0},
                      ClickRow{"starting_again_then_joining_elsewhere", {0, 1, 0, 2}, {2, -1, 0, -1}, -1, 1},
                      ClickRow{"the_partner_starts_a_new_line", {0, 1, 1, 2}, {-1, 2, 1, -1}, -1, 1},
                      // Ending on a joined item replaces its line with the new one.
                      ClickRow{"ending_on_a_joined_item", {0, 1, 2, 1}, {-1, 2, 1, -1}, -1, 1},
                      ClickRow{"the_same_pair_drawn_again_backwards", {0, 1, 1, 0}, {1, 0, -1, -1}, -1, 1},
                      ClickRow{
                          "a_chain_keeps_the_last_join_of_each", {0, 1, 2, 3, 1, 2}, {-1, 2, 1, -1}, -1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkGame, AReplacedJoinLeavesTheDisplayAndTheFormerPartnerUnjoined) {
    // Only item 0 is judged: it must be joined with item 1.
    build({1, -1, -1, -1});
    clickItems({0, 1});
    const auto first = game->lineOf(0);
    ASSERT_NE(first, nullptr);
    trace();
    EXPECT_TRUE(game->Check());

    // A line from item 2 ends on item 1: the 0-1 line goes, and item 0 no longer counts as joined.
    clickItems({2, 1});
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(linkOf(0), -1);
    EXPECT_EQ(game->lineOf(0), nullptr);
    EXPECT_FALSE(game->Check());

    // The same when item 1 itself starts the new line.
    game->InitState();
    clickItems({0, 1});
    EXPECT_TRUE(game->Check());
    clickItem(1);
    EXPECT_EQ(linkOf(0), -1);
    EXPECT_FALSE(game->Check());
    clickItem(3);
    EXPECT_EQ(linkOf(1), 3);
    EXPECT_FALSE(game->Check());
}

TEST_F(LinkGame, AClickBesideTheItemsWhileDrawingChangesNothing) {
    build({1, 0, 3, 2});
    clickItem(0);
    const auto line = game->lineHelper->GetCrtLine();
    for (stage::Point p : {kOnDeco, kEmpty}) {
        hover(p);
        host->click(p);
        EXPECT_EQ(game->crtBtn, 0);
        EXPECT_TRUE(game->lineHelper->following());
        EXPECT_EQ(game->lineHelper->GetCrtLine(), line);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(linkOf(i), -1);
    }
    // The line still follows the pointer, and the next item ends it.
    hover({500, 300});
    ASSERT_TRUE(segmentOf(line));
    EXPECT_DOUBLE_EQ(segmentOf(line)->to.x, 500);
    clickItem(1);
    EXPECT_EQ(linkOf(0), 1);
    EXPECT_EQ(shownLines().size(), 1u);
}

// ---- Restart and switching off ----

TEST_F(LinkGame, InitStateClearsEverythingAlsoWhileALineIsUnderWay) {
    build({1, 0, 3, 2});
    clickItems({0, 1, 2});
    hover({500, 400});
    const auto underWay = game->lineHelper->GetCrtLine();
    const auto segment = segmentOf(underWay);
    ASSERT_TRUE(segment);
    game->InitState();
    EXPECT_EQ(game->crtBtn, -1);
    EXPECT_FALSE(game->lineHelper->following());
    EXPECT_TRUE(shownLines().empty());
    EXPECT_TRUE(game->lineHelper->tempLines.empty());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(linkOf(i), -1);
        EXPECT_EQ(game->lineOf(i), nullptr);
    }
    // The line that was under way follows the pointer no more.
    hover({700, 100});
    hover(itemAt(3));
    EXPECT_DOUBLE_EQ(segmentOf(underWay)->to.x, segment->to.x);
    EXPECT_DOUBLE_EQ(segmentOf(underWay)->to.y, segment->to.y);
    // A click starts afresh.
    host->click(itemAt(3));
    EXPECT_EQ(game->crtBtn, 3);
    EXPECT_EQ(linkOf(2), -1);
    EXPECT_EQ(shownLines().size(), 1u);
    EXPECT_TRUE(trace().empty());
}

TEST_F(LinkGame, UnableGameTakesTheLinesAwayAndKeepsTheJoins) {
    build({1, 0, 3, 2});
    clickItems({0, 1, 2, 3, 2});
    game->UnableGame();
    EXPECT_TRUE(shownLines().empty());
    EXPECT_FALSE(game->lineHelper->following());
    EXPECT_EQ(game->crtBtn, -1) << "no line is under way once lines are off the display";
    EXPECT_EQ(linkOf(0), 1);
    EXPECT_EQ(linkOf(1), 0);
    trace();
    EXPECT_FALSE(game->Check()) << "item 2 started a line, so it was unjoined";
    // A later click starts a line, it does not end the one that left the display.
    clickItem(3);
    EXPECT_EQ(game->crtBtn, 3);
    clickItem(2);
    EXPECT_EQ(linkOf(3), 2);
    trace();
    EXPECT_TRUE(game->Check());
}

}  // namespace
