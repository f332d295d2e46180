// The lines of line matching, by real pointer input through the headless host:
// a line follows the pointer wherever it goes (over the items, over empty
// stage), stays put once it is ended, never takes a click from the item under
// it, and is drawn red and 3 wide; and the line drawer's own operations.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LinkScreen.h"
#include "Tovrane/Games/DrawLine.h"
#include "Tovrane/Games/Link_Single.h"
#include "stage/scene/Stage.h"

using namespace link_test;
using Games::DrawLine;
using stage::Point;

namespace {

class LinkLine : public LinkScreen {
protected:
    std::shared_ptr<stage::Shape> current() const { return game->lineHelper->GetCrtLine(); }
    // Whether the line is one segment from `from` to `to`, in the line's style.
    ::testing::AssertionResult runs(const std::shared_ptr<stage::Shape>& line, Point from, Point to) const {
        const auto s = segmentOf(line);
        if (!s) return ::testing::AssertionFailure() << "the line is not one segment";
        if (s->from.x != from.x || s->from.y != from.y || s->to.x != to.x || s->to.y != to.y)
            return ::testing::AssertionFailure() << "the line runs (" << s->from.x << ", " << s->from.y
                                                 << ") to (" << s->to.x << ", " << s->to.y << ")";
        if (s->style.thickness != 3 || s->style.color != 0xFF0000 || s->style.alpha != 1)
            return ::testing::AssertionFailure()
                   << "the line's style is " << s->style.thickness << " wide, colour " << std::hex
                   << s->style.color << ", alpha " << s->style.alpha;
        return ::testing::AssertionSuccess();
    }
};

TEST_F(LinkLine, FollowsThePointerEverywhereAndStaysPutOnceEnded) {
    build({1, 0, 3, 2}, LinkShape{8});
    const Point start = itemAt(0);
    clickItem(0);
    const auto line = current();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->parent(), root.get());
    EXPECT_EQ(root->childAt(root->childCount() - 1), line) << "on top of the container";
    EXPECT_DOUBLE_EQ(game->lineHelper->x0, start.x);
    EXPECT_DOUBLE_EQ(game->lineHelper->y0, start.y);
    EXPECT_TRUE(line->graphics().empty()) << "empty until the pointer moves";
    host->step(3);
    EXPECT_TRUE(line->graphics().empty());

    // A move over drawn pixels (an item, the decoration) redraws it at once.
    host->move(itemAt(5));
    EXPECT_TRUE(runs(line, start, itemAt(5)));
    host->move(kOnDeco);
    EXPECT_TRUE(runs(line, start, kOnDeco));
    // Over empty stage the runtime reports no move: the next frame carries the line there.
    host->move(kEmpty);
    host->step();
    EXPECT_TRUE(runs(line, start, kEmpty));
    for (Point p : {Point{20, 20}, Point{1270, 10}, Point{300, 700}}) {
        hover(p);
        EXPECT_TRUE(runs(line, start, p));
    }
    // A press held and slid (a child dragging) moves it as well.
    host->press({900, 350});
    host->move({950, 360});
    host->step();
    host->release({950, 360});
    EXPECT_TRUE(runs(line, start, {950, 360}));
    EXPECT_EQ(game->crtBtn, 0);

    // The second click ends it under the pointer; then it stays.
    clickItem(2);
    EXPECT_TRUE(runs(line, start, itemAt(2)));
    EXPECT_FALSE(game->lineHelper->following());
    for (Point p : {kEmpty, kOnDeco, itemAt(7)}) {
        hover(p);
        EXPECT_TRUE(runs(line, start, itemAt(2)));
    }
    EXPECT_EQ(game->lineOf(0), line);
    EXPECT_EQ(game->lineOf(2), line);
    EXPECT_TRUE(trace().empty());
}

TEST_F(LinkLine, EndsWhereATapLandsWithNoMoveBeforeIt) {
    // A finger taps: the stage hears of the new place only at the press.
    build({1, 0, 3, 2});
    host->click(itemAt(0));
    host->step();
    host->click(itemAt(3));
    EXPECT_EQ(game->linkOf(0).value_or(-1), 3);
    EXPECT_TRUE(runs(game->lineOf(0), itemAt(0), itemAt(3)));
}

TEST_F(LinkLine, ALineOverAnItemLetsTheClickReachTheItem) {
    build({1, 0, 3, 2});
    // A join of btn0 and btn2 runs straight across btn1.
    clickItem(0);
    clickItem(2);
    const auto across = game->lineOf(0);
    const Point onBoth = itemAt(1);
    ASSERT_TRUE(across->hitTest(onBoth, true)) << "the line lies over btn1's middle";
    auto* target = host->stage().pointerTarget(onBoth);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(node("btn1")->contains(target));
    host->click(onBoth);
    EXPECT_EQ(game->crtBtn, 1);
    // And the line under way, always under the pointer, lets the next item have its click.
    clickItem(3);
    EXPECT_EQ(game->linkOf(1).value_or(-1), 3);
    EXPECT_EQ(game->linkOf(0).value_or(-1), 2) << "the join across btn1 stays";
    EXPECT_EQ(across->parent(), root.get());
}

TEST_F(LinkLine, ACancelledLineLeavesTheDisplayAndTheList) {
    build({1, 0, 3, 2});
    clickItems({0, 1});
    clickItem(2);
    hover({600, 400});
    const auto cancelled = current();
    ASSERT_EQ(game->lineHelper->tempLines.size(), 2u);
    clickItem(2);
    EXPECT_EQ(cancelled->parent(), nullptr);
    EXPECT_EQ(game->lineHelper->tempLines.size(), 1u);
    EXPECT_EQ(game->lineHelper->tempLines.back(), game->lineOf(0));
    EXPECT_EQ(shownLines().size(), 1u);
}

TEST_F(LinkLine, IsDrawnRedAndThreeWide) {
    build({1, 0, 3, 2, 5, 4, 7, 6});
    // From btn0's middle to a point right of it, level: a horizontal line at y 200.
    clickItem(0);
    hover({370, 200});
    clickItem(1);
    // From btn6 (680, 460) up to btn2 (680, 200): an upright line at x 680.
    clickItem(6);
    hover({680, 300});
    clickItem(2);
    const std::string file = (app.dir / "lines.png").string();
    std::string error;
    ASSERT_TRUE(host->snapshot(file, error)) << error;
    Snapshot shot(file);
    ASSERT_TRUE(shot.ok());
    const Rgb red{0xFF, 0, 0};
    // The level line from 160 to 420 at y 200: its pixels between the items.
    int redRows = 0;
    for (int y = 190; y <= 210; ++y) redRows += near(shot.at(290, y), red, 60) ? 1 : 0;
    EXPECT_GE(redRows, 2);
    EXPECT_LE(redRows, 4);
    EXPECT_TRUE(near(shot.at(290, 200), red)) << shot.at(290, 200);
    EXPECT_FALSE(near(shot.at(290, 195), red, 60)) << shot.at(290, 195);
    EXPECT_FALSE(near(shot.at(290, 205), red, 60)) << shot.at(290, 205);
    // The upright line between the rows.
    int redColumns = 0;
    for (int x = 670; x <= 690; ++x) redColumns += near(shot.at(x, 330), red, 60) ? 1 : 0;
    EXPECT_GE(redColumns, 2);
    EXPECT_LE(redColumns, 4);
    EXPECT_TRUE(near(shot.at(680, 330), red)) << shot.at(680, 330);
    // Drawn opaque over the item it ends on, whose blue shows beside it.
    EXPECT_TRUE(near(shot.at(680, 230), red)) << shot.at(680, 230);
    EXPECT_TRUE(near(shot.at(670, 230), Rgb{0x40, 0x80, 0xC0})) << shot.at(670, 230);
}

// ---- The drawer on its own ----

class LinkDrawer : public ScreenTest {
protected:
    std::shared_ptr<DrawLine> drawer = std::make_shared<DrawLine>();
    void SetUp() override { openMovie(linkMovie({})); }
    void TearDown() override {
        drawer.reset();
        ScreenTest::TearDown();
    }
};

TEST_F(LinkDrawer, KeepsItsListAcrossDeletionsAndStartsAFreshOneAtInitLine) {
    EXPECT_NE(drawer->GetCrtLine(), nullptr) << "an empty line before the first start";
    EXPECT_EQ(drawer->GetCrtLine()->parent(), nullptr);
    drawer->StopLine();  // no container yet: nothing to stop
    drawer->ClearLastLine();
    drawer->InitLine(5, 0x00FF00, root);
    EXPECT_DOUBLE_EQ(drawer->lineThickness, 5);
    EXPECT_EQ(drawer->lineColor, 0x00FF00u);
    std::vector<std::shared_ptr<stage::Shape>> made;
    for (Point p : {Point{100, 100}, Point{300, 300}, Point{500, 100}}) {
        host->move(p);
        drawer->StartDraw();
        made.push_back(drawer->GetCrtLine());
        host->move({p.x + 50, p.y});
        drawer->StopLine();
    }
    ASSERT_EQ(drawer->tempLines, made);
    const auto s = segmentOf(made[1]);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->from.x, 300);
    EXPECT_DOUBLE_EQ(s->to.x, 350);
    EXPECT_DOUBLE_EQ(s->style.thickness, 5);
    EXPECT_EQ(s->style.color, 0x00FF00u);
    // DelLine takes a line off the display and leaves the list alone.
    drawer->DelLine(made[0]);
    EXPECT_EQ(made[0]->parent(), nullptr);
    EXPECT_EQ(drawer->tempLines.size(), 3u);
    drawer->DelLine(made[0]);  // not there any more: nothing happens
    // ClearLastLine drops the newest one.
    drawer->ClearLastLine();
    EXPECT_EQ(made[2]->parent(), nullptr);
    EXPECT_EQ(drawer->tempLines, (std::vector<std::shared_ptr<stage::Shape>>{made[0], made[1]}));
    // ClearLines blanks the entries, and takes down what was still shown.
    drawer->ClearLines();
    EXPECT_EQ(made[1]->parent(), nullptr);
    EXPECT_EQ(drawer->tempLines, (std::vector<std::shared_ptr<stage::Shape>>{nullptr, nullptr}));
    // Lines of an earlier list stay where InitLine found them.
    host->move({700, 600});
    drawer->StartDraw();
    const auto kept = drawer->GetCrtLine();
    drawer->InitLine(3, 0xFF0000, root);
    EXPECT_TRUE(drawer->tempLines.empty());
    EXPECT_EQ(kept->parent(), root.get());
    EXPECT_FALSE(drawer->following()) << "a line of the former list follows nothing";
    drawer->ClearLines();
    EXPECT_EQ(kept->parent(), root.get());
    EXPECT_TRUE(trace().empty());
}

TEST_F(LinkDrawer, WithoutAContainerOrAUsableStyleSaysSoAndDrawsSafely) {
    drawer->StartDraw();
    EXPECT_EQ(drawer->tempLines.size(), 0u);
    EXPECT_NE(traced().find("DrawLine: StartDraw without a container"), std::string::npos);
    drawer->InitLine(-2, 0x1FF0000, root);
    const auto lines = traced();
    EXPECT_NE(lines.find("line width -2 draws nothing; lines are 3 wide"), std::string::npos) << lines;
    EXPECT_NE(lines.find("line colour 0x1FF0000 is not 0xRRGGBB"), std::string::npos) << lines;
    EXPECT_DOUBLE_EQ(drawer->lineThickness, 3);
    EXPECT_EQ(drawer->lineColor, 0xFF0000u);
    // A drawer made outside std::make_shared cannot follow the pointer: it draws nothing.
    DrawLine bare;
    bare.InitLine(3, 0xFF0000, root);
    bare.StartDraw();
    EXPECT_TRUE(bare.tempLines.empty());
    EXPECT_NE(traced().find("std::make_shared"), std::string::npos);
    // A container that goes while a line follows the pointer: the frames and moves that come are harmless.
    drawer->StartDraw();
    ASSERT_TRUE(drawer->following());
    root->parent()->removeChild(root.get());
    root.reset();
    host->move({10, 10});
    host->step();
    drawer->StopLine();
    drawer->ClearLines();
}

}  // namespace
