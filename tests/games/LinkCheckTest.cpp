// The check of line matching against its answer key, with the "link N" lines
// it writes to the debug trace and where they stop; what the mechanic finds in
// a movie; and the one line for each thing the content or the caller gets wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "LinkScreen.h"
#include "Tovrane/Games/LinkNeeds.h"
#include "Tovrane/Games/Link_Single.h"
#include "stage/scene/Stage.h"

using namespace link_test;
using Games::Link_Single;

namespace {

// Runs the line-matching mechanic on small generated movies and compares its joins, verdicts and
// trace with expected values. Most tests take a table row, let build() open the movie and run
// Init, make joins with clickItems(), then call Check(); the misuse tests call Init or dispatch
// clicks by hand where the ordinary path cannot reach the case. The trace is state shared by all
// steps: reading it through trace() or said() empties it, so an assertion sees just the lines
// written since the last read, and moving a read changes what the next one proves.
bool contains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// ---- The check ----

struct CheckRow {
    const char* name;
    // Entry i is the item that item i must be joined with, or -1 when item i is not judged. Its
    // length also sets how many items the game binds.
    std::vector<int> key;
    // Items clicked in order. Two different items make a join, the same item twice cancels the
    // line, and an odd click at the end leaves a line under way.
    std::vector<int> clicks;
    bool result;
    std::vector<std::string> lines;  // the trace of the check, without the speaker
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the row as raw bytes.
void PrintTo(const CheckRow& r, std::ostream* out) { *out << r.name; }

// WithParamInterface adds the parameter alone, because LinkScreen already brings the test base
// class; TestWithParam would bring in a second one.
class LinkChecks : public LinkScreen, public ::testing::WithParamInterface<CheckRow> {};

TEST_P(LinkChecks, JudgeEachItemInTurnAndTraceItsLinkBeforeItsJudgement) {
    const CheckRow& row = GetParam();
    build(row.key);
    clickItems(row.clicks);
    const int crtBtn = game->crtBtn;
    // The joins are copied before the check, with -1 for unjoined, so that they can be compared
    // afterwards.
    std::vector<int> links;
    for (std::size_t i = 0; i < row.key.size(); ++i)
        links.push_back(game->linkOf(static_cast<int>(i)).value_or(-1));
    // Building and clicking must write nothing. This also empties the trace, so the lines read
    // next come from Check() alone.
    ASSERT_TRUE(trace().empty());
    EXPECT_EQ(game->Check(), row.result);
    EXPECT_EQ(said(), row.lines);
    // A check changes nothing, and gives the same again.
    EXPECT_EQ(game->crtBtn, crtBtn);
    // The line follows the pointer exactly when an item has started one, so a check made in the
    // middle of drawing must leave it following.
    EXPECT_EQ(game->lineHelper->following(), crtBtn >= 0);
    for (std::size_t i = 0; i < row.key.size(); ++i)
        EXPECT_EQ(game->linkOf(static_cast<int>(i)).value_or(-1), links[i]) << "item " << i;
    EXPECT_EQ(game->Check(), row.result);
    EXPECT_EQ(said(), row.lines);
}

// The trace stops at the first judged item that fails. In a_wrong_pair_later the clicks join 0-1
// and 2-4: items 0 and 1 match their keys, then item 2 has 4 where the key says 3, so "link 4" is
// the last line and items 3 and 4 are not traced. In eight_items_one_pair_missing the unjudged
// items 2 to 5 each give "link null" without deciding, and item 6 fails as the seventh line.
INSTANTIATE_TEST_SUITE_P(
    Keys, LinkChecks,
    ::testing::Values(
        // Adjacent items pair up, each pair named from both ends.
        CheckRow{
            "all_pairs_joined", {1, 0, 3, 2}, {0, 1, 3, 2}, true, {"link 1", "link 0", "link 3", "link 2"}},
        CheckRow{"nothing_joined", {1, 0, 3, 2}, {}, false, {"link null"}},
        CheckRow{"one_pair_missing", {1, 0, 3, 2}, {0, 1}, false, {"link 1", "link 0", "link null"}},
        CheckRow{"a_wrong_pair_fails_at_once", {1, 0, 3, 2}, {0, 2, 1, 3}, false, {"link 2"}},
        CheckRow{"a_wrong_pair_later", {1, 0, 3, 2, -1}, {0, 1, 2, 4}, false, {"link 1", "link 0", "link 4"}},
        // Unjudged items: joined or not, they never decide.
        CheckRow{"unjudged_items_unjoined",
                 {1, 0, -1, -1},
                 {0, 1},
                 true,
                 {"link 1", "link 0", "link null", "link null"}},
        CheckRow{"unjudged_items_joined_to_each_other",
                 {1, 0, -1, -1},
                 {2, 3, 0, 1},
                 true,
                 {"link 1", "link 0", "link 3", "link 2"}},
        CheckRow{"an_unjudged_item_joined_wrongly",
                 {-1, 3, -1, 1},
                 {0, 2, 1, 3},
                 true,
                 {"link 2", "link 3", "link 0", "link 1"}},
        CheckRow{"nothing_judged",
                 {-1, -1, -1, -1},
                 {},
                 true,
                 {"link null", "link null", "link null", "link null"}},
        // The volume's key of eight items: two pairs and four unjudged between them.
        CheckRow{"eight_items_two_pairs",
                 {1, 0, -1, -1, -1, -1, 7, 6},
                 {0, 1, 7, 6, 2, 4},
                 true,
                 {"link 1", "link 0", "link 4", "link null", "link 2", "link null", "link 7", "link 6"}},
        CheckRow{"eight_items_one_pair_missing",
                 {1, 0, -1, -1, -1, -1, 7, 6},
                 {0, 1},
                 false,
                 {"link 1", "link 0", "link null", "link null", "link null", "link null", "link null"}},
        // A key that names a pair from one end only judges it once.
        CheckRow{"a_pair_named_from_one_end",
                 {1, -1, -1, -1},
                 {1, 0},
                 true,
                 {"link 1", "link 0", "link null", "link null"}},
        // While drawing, the start item counts as unjoined.
        CheckRow{"drawing_from_a_joined_item", {1, 0, -1, -1}, {0, 1, 0}, false, {"link null"}},
        CheckRow{"drawing_from_an_unjudged_item",
                 {1, 0, -1, -1},
                 {0, 1, 2},
                 true,
                 {"link 1", "link 0", "link null", "link null"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- What the content or the caller gets wrong ----

struct FaultRow {
    const char* name;
    std::vector<int> key;
    // The movie to build, with the items to leave out or to place as bare shapes. build() raises
    // its count to the key's length if that is larger.
    LinkShape shape;
    std::vector<std::string> initLines;  // parts of the build's trace, one line each
    std::vector<int> clicks;
    bool result;
    // Parts to find in each line, in order; the number of lines must agree exactly, so an extra or
    // absent line fails the row.
    std::vector<std::string> checkLines;  // the check's trace
};

void PrintTo(const FaultRow& r, std::ostream* out) { *out << r.name; }

class LinkFaults : public LinkScreen, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(LinkFaults, AreOneLineAtTheBuildAndTheMechanicWorksWithWhatThereIs) {
    const FaultRow& row = GetParam();
    build(row.key, row.shape);
    const auto lines = trace();
    // This has to be an ASSERT: the loop below indexes initLines by the size of the trace, and a
    // longer trace would read past its end.
    ASSERT_EQ(lines.size(), row.initLines.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find("Link_Single in main.movie: "), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find(row.initLines[i]), std::string::npos) << lines[i];
    }
    clickItems(row.clicks);
    EXPECT_TRUE(trace().empty()) << "the items there work as usual";
    EXPECT_EQ(game->Check(), row.result);
    // Kept in a local because a second call to said() would find the trace already emptied.
    const auto checked = said();
    ASSERT_EQ(checked.size(), row.checkLines.size()) << ::testing::PrintToString(checked);
    for (std::size_t i = 0; i < checked.size(); ++i)
        EXPECT_NE(checked[i].find(row.checkLines[i]), std::string::npos) << checked[i];
}

// A faulty entry fails only when its turn comes, after the sound pairs before it are traced. In
// a_key_past_the_items the clicks join 0-1 and 2-3, so item 2 first traces "link 3", then the line
// saying that item 9 does not exist. In a_key_pairing_an_item_with_itself the clicks 2, 2 cancel
// the line, so item 2 stays unjoined and fails with no further line. An empty key has nothing to
// judge and passes, even though the movie holds four items.
INSTANTIATE_TEST_SUITE_P(
    Content, LinkFaults,
    ::testing::Values(
        FaultRow{"a_missing_judged_item",
                 {1, 0, 3, 2},
                 LinkShape{4, "btn", {2}},
                 {"no object \"btn2\""},
                 {0, 1, 3, 2},  // the click on btn2's place finds nothing: btn3 starts a line that goes on
                 false,
                 {"link 1", "link 0", "link null", "no object \"btn2\" to judge; the check fails"}},
        FaultRow{
            "a_key_pairing_with_a_missing_item",
            {1, 0, 3, 2},
            LinkShape{4, "btn", {3}},
            {"no object \"btn3\""},
            {0, 1, 2},
            false,
            {"link 1", "link 0", "link null", "pairs btn2 with btn3, which the movie holds no clip for"}},
        FaultRow{"a_missing_unjudged_item",
                 {1, 0, -1, -1},
                 LinkShape{4, "btn", {3}},
                 {"no object \"btn3\""},
                 {0, 1},
                 true,
                 {"link 1", "link 0", "link null", "link null"}},
        FaultRow{"an_item_that_is_no_clip",
                 {1, 0, 3, 2},
                 LinkShape{4, "btn", {}, {1}},
                 {"object \"btn1\" is not a clip"},
                 {0, 1},  // the bare shape takes the click, and nothing happens: the line goes on
                 false,
                 {"link null", "pairs btn0 with btn1, which the movie holds no clip for"}},
        FaultRow{"a_key_past_the_items",
                 {1, 0, 9, -1},
                 LinkShape{},
                 {"pairs btn2 with item 9, past the last item 3"},
                 {0, 1, 2, 3},
                 false,
                 {"link 1", "link 0", "link 3", "pairs btn2 with item 9, and there are only 4 items"}},
        FaultRow{"a_key_pairing_an_item_with_itself",
                 {1, 0, 2, -1},
                 LinkShape{},
                 {"pairs btn2 with itself"},
                 {0, 1, 2, 2},
                 false,
                 {"link 1", "link 0", "link null"}},
        FaultRow{"an_empty_key", {}, LinkShape{}, {"an empty answer key"}, {0, 1}, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class LinkMisuse : public LinkScreen {};

TEST_F(LinkMisuse, ABuildWithoutAContainerTwiceOrOutsideMakeSharedIsALine) {
    // Opens the four-item movie without creating a game, since build() would call Init straight
    // away.
    openMovie(linkMovie({}));
    auto lonely = std::make_shared<Link_Single>();
    lonely->Init("btn", {1, 0}, nullptr);
    EXPECT_TRUE(contains(trace(), "Link_Single: no container"));
    // The Init without a container does not count: the calls that follow are still reported as
    // coming before Init.
    lonely->InitState();
    EXPECT_TRUE(contains(trace(), "InitState before Init"));
    lonely->UnableGame();
    EXPECT_FALSE(lonely->Check());
    EXPECT_TRUE(contains(trace(), "Check before Init"));

    // An object on the stack has no shared_ptr owning it, which is the condition the expected line
    // names.
    Link_Single bare;
    bare.Init("btn", {1, 0}, root);
    EXPECT_TRUE(contains(trace(), "std::make_shared"));

    game = std::make_shared<Link_Single>();
    game->Init("btn", {1, 0, 3, 2}, root);
    game->Init("btn", {1, 0}, root);
    const auto lines = trace();
    // Exactly one line: the first Init is silent and the second is refused, so the key keeps its
    // four entries instead of shrinking to two.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Link_Single in main.movie: Init runs once"), std::string::npos) << lines[0];
    EXPECT_EQ(game->ansArray.size(), 4u);
    clickItems({0, 1});
    EXPECT_EQ(game->linkOf(0).value_or(-1), 1);
}

TEST_F(LinkMisuse, AClickWhileTheContainerIsOffDisplayIsSafe) {
    build({1, 0, 3, 2});
    auto holder = root->parent();
    ASSERT_NE(holder, nullptr);
    // The local holder and the fixture's root keep both nodes alive, so the container is merely
    // detached and can be put back later.
    holder->removeChild(root.get());
    ASSERT_EQ(root->stage(), nullptr);
    stage::PointerEvent click(stage::events::Click, {0, 0});
    // Dispatched straight to the item, because pointer input through the host cannot hit a node
    // that is not on the stage.
    node("btn0")->dispatch(click);
    EXPECT_EQ(game->crtBtn, 0);
    // A move and a frame pass while the line is under way and its container has no stage.
    host->move({700, 500});
    host->step();
    // Back on display, the line follows the pointer and the next item ends it.
    ASSERT_TRUE(holder->addChild(root));
    hover({800, 420});
    const auto line = game->lineHelper->GetCrtLine();
    ASSERT_TRUE(segmentOf(line));
    // The screen root lies unscaled at the stage origin, so stage x 800 is also 800 in the
    // container.
    EXPECT_DOUBLE_EQ(segmentOf(line)->to.x, 800);
    clickItem(1);
    EXPECT_EQ(game->linkOf(0).value_or(-1), 1);
    EXPECT_TRUE(trace().empty());
}

TEST_F(LinkMisuse, AClickOnAnItemWhoseContainerHasGoneJoinsNothing) {
    build({1, 0, 3, 2});
    clickItems({2, 3});
    const auto kept = game->lineOf(2);
    // Looked up and held before the container goes, so the two items outlive it and can still be
    // clicked.
    const auto btn0 = node("btn0"), btn1 = node("btn1");
    root->parent()->removeChild(root.get());
    // The game holds its container weakly, so giving up this reference after the removal lets the
    // container be destroyed.
    root.reset();
    trace();
    // Two different items are clicked on purpose: had the first started a line, the second would
    // have joined them.
    for (const auto& btn : {btn0, btn1}) {
        stage::PointerEvent click(stage::events::Click, {0, 0});
        btn->dispatch(click);
        EXPECT_EQ(game->crtBtn, -1) << "no line could start";
    }
    EXPECT_FALSE(game->linkOf(0));
    EXPECT_FALSE(game->linkOf(1));
    EXPECT_EQ(game->lineOf(2), kept);
    // The one entry is the earlier 2-3 line; the refused starts add none.
    EXPECT_EQ(game->lineHelper->tempLines.size(), 1u);
    EXPECT_TRUE(contains(trace(), "StartDraw without a container"));
}

// ---- What a movie must hold ----

struct NeedsRow {
    Games::LinkUse use;
    // The expected object paths, in the order of declaration.
    std::vector<std::string> paths;
};

// Prints the prefix and the key's length, such as "btn x4".
void PrintTo(const NeedsRow& r, std::ostream* out) { *out << r.use.btnName << " x" << r.use.ansArray.size(); }

class LinkNeedsOf : public LinkScreen, public ::testing::WithParamInterface<NeedsRow> {};

TEST_P(LinkNeedsOf, TheDeclaredObjectsAreWhatTheMechanicLooksUp) {
    const NeedsRow& row = GetParam();
    Tovrane::MovieNeeds needs;
    Games::declareLink(row.use, needs);
    Games::declareLink(row.use, needs);  // a second declaration adds nothing
    std::vector<std::string> paths;
    for (const auto& o : needs.objects) {
        paths.push_back(o.path);
        EXPECT_EQ(o.minFrames, 0);
        EXPECT_FALSE(o.textField);
    }
    // Compares order and count as well, so a repeated declaration that added entries would give
    // eight paths instead of four.
    EXPECT_EQ(paths, row.paths);
    // A movie holding exactly them builds without a line in the trace.
    build(row.use.ansArray, LinkShape{0, row.use.btnName});
    // The shape asks for 0 items and build() raises that to the key's length, so the movie holds
    // no item beyond the declared ones and a silent build shows that they suffice.
    EXPECT_TRUE(trace().empty());
    for (const auto& p : paths) EXPECT_NE(node(p), nullptr) << p;
}

// The second row shows that unjudged items are needed too: its key has -1 for items 2 and 3, yet
// pic2 and pic3 are declared.
INSTANTIATE_TEST_SUITE_P(Uses, LinkNeedsOf,
                         ::testing::Values(NeedsRow{{"btn", {1, 0, 3, 2}}, {"btn0", "btn1", "btn2", "btn3"}},
                                           NeedsRow{{"pic", {1, 0, -1, -1, 5, 4}},
                                                    {"pic0", "pic1", "pic2", "pic3", "pic4", "pic5"}}));

}  // namespace
