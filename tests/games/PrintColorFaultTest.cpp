// Colouring in with faults of the content and of the screen's arguments: one
// clear line each in the debug trace, naming the movie and the object, and a
// mechanic that works with what is there.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintColorScreen.h"

namespace {

using namespace print_color_test;

// Starts the lines written once a movie is open. Before Init and with no container the lines start
// with a bare "Print_Color2: " instead. The tests compare whole lines, so a changed prefix shows
// in most of them.
constexpr const char* kWho = "Print_Color2 in main.movie: ";

TEST_F(PrintColorTest, AMissingRegionOrSwatchIsOneLineAndTheRestStillWorks) {
    // Region 1 and swatch 1 are left out of the movie, while build still asks Init for three of
    // each.
    Screen s;
    s.withoutItems = {1};
    s.withoutSwatches = {1};
    build(kThree, std::vector<int>{2, -2, -1}, s);
    // Reading the trace also empties it: the later expectations name just the lines written since
    // the previous read. The regions are looked up before the swatches, and the order is compared.
    EXPECT_EQ(trace(), (std::vector<std::string>{std::string(kWho) + "no object \"btnA1\"",
                                                 std::string(kWho) + "no object \"btnC1\""}));
    // A missing object leaves a null in its slot and the list keeps its length, so index i still
    // means region i or palette entry i.
    ASSERT_EQ(game->btns.size(), 3u);
    EXPECT_EQ(game->btns[1], nullptr);
    ASSERT_EQ(game->btnColorArray.size(), 3u);
    EXPECT_EQ(game->btnColorArray[1], nullptr);

    // Picking swatch 2 sends swatch 0 back to frame 1, which has to work across the hole at index
    // 1.
    pick(2);
    EXPECT_EQ(frameOf(0), 1);
    EXPECT_EQ(frameOf(2), 2);
    fillItem(0);
    fillItem(2);
    EXPECT_EQ(shown(0), kBlue);
    // A check that reaches the missing region fails, and says why.
    EXPECT_FALSE(game->Check());
    EXPECT_EQ(trace(), std::vector<std::string>{std::string(kWho) +
                                                "region btnA1 is missing and cannot be judged; not passed"});
    // One that fails before it does not mention it.
    EXPECT_FALSE(game->Check(std::vector<int>{0, -2, -1}));
    EXPECT_TRUE(contains(trace(), "btnA0 is 2, the key asks 0"));
    // Restart has to pass over both holes in silence, whiten region 0 and pick swatch 0 again.
    game->Restart();
    EXPECT_EQ(shown(0), 0xFFFFFF);
    EXPECT_EQ(frameOf(0), 2);
    EXPECT_TRUE(trace().empty());
}

TEST_F(PrintColorTest, ASwatchWhoseNameGivesNoPaletteEntryChangesNothing) {
    struct Row {
        const char* name;
        const char* line;
    };
    // What follows "btnC" must be a whole number below the palette size of 3. Letters, nothing at
    // all and a sign are refused as no index. 3 and 12 are read as numbers, the second with both
    // digits, and are then refused as out of range.
    const Row rows[] = {
        {"btnCx", "swatch \"btnCx\" has no palette index after \"btnC\"; the colour stays"},
        {"btnC", "swatch \"btnC\" has no palette index after \"btnC\"; the colour stays"},
        {"btnC-1", "swatch \"btnC-1\" has no palette index after \"btnC\"; the colour stays"},
        {"swatch2", "swatch \"swatch2\" has no palette index after \"btnC\"; the colour stays"},
        {"btnC3", "swatch \"btnC3\" names palette entry 3 of a palette of 3; the colour stays"},
        {"btnC12", "swatch \"btnC12\" names palette entry 12 of a palette of 3; the colour stays"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, since the rename below would otherwise carry over. Yellow is
        // picked first so that an unchanged colour can be told from the initial red.
        build(kThree, std::vector<int>{1, -2, -2});
        pick(1);
        // The content renamed the swatch after the build; its click reads the new name.
        node("btnC2")->setName(row.name);
        // The click goes by position, so it reaches the swatch under its new name.
        host->click(swatchAt(2));
        EXPECT_EQ(trace(), std::vector<std::string>{std::string(kWho) + row.line});
        EXPECT_EQ(game->crtColorIndex, 1);
        EXPECT_EQ(game->currentColor, kYellow);
        // Swatches 0 and 1 alone are asked, because the third no longer answers to "btnC2". Frame
        // 2 on swatch 1 shows that the earlier pick still stands.
        EXPECT_EQ(frames(2), (std::vector<int>{1, 2}));
        // The fill uses the kept entry 1, which is what the key asks of region 0.
        fillItem(0);
        EXPECT_TRUE(game->Check());
    }
}

struct ArgRow {
    const char* what;
    // The region count passed to Init; the movie holds three regions whatever this says.
    int count;
    std::vector<std::uint32_t> palette;
    std::optional<std::vector<int>> key;
    std::uint32_t defaultColor;
    std::vector<std::string> lines;  // at Init, after the speaker
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of ArgRow.
// It makes a failing row print its text.
void PrintTo(const ArgRow& r, std::ostream* out) { *out << r.what; }

class PrintColorArgs : public PrintColorTest, public ::testing::WithParamInterface<ArgRow> {};

TEST_P(PrintColorArgs, BadArgumentsAreOneLineEachAndASoundOutcome) {
    const ArgRow& row = GetParam();
    Screen s;
    s.items = 3;
    s.swatches = 3;
    // Init is called directly here, because build would pass the movie's own region count instead
    // of the row's.
    openMovie(colourMovie(s));
    game = std::make_shared<Print_Color2>();
    game->Init("btnA", row.count, row.palette, row.key, root, row.defaultColor);
    std::vector<std::string> expected;
    for (const auto& l : row.lines) expected.push_back(kWho + l);
    EXPECT_EQ(trace(), expected);
    // Every click and a check run without a crash or an out-of-range read.
    for (int i = 0; i < 3; ++i) {
        pick(i);
        fillItem(i);
    }
    // The results are left open, since they differ by row. The empty key is shorter than the
    // region list in the rows that have regions.
    game->Check();
    game->Check(std::vector<int>{});
    game->Restart();
    EXPECT_LE(game->btns.size(), 3u);
    // The swatch list follows the palette and not the movie: for the empty palette it has no
    // entries, though three swatches are on the stage.
    EXPECT_EQ(game->btnColorArray.size(), game->colors.size());
}

// In the row with four key entries, 3 and -3 get a line each, 0 is valid, and 9 gets none because
// there is no fourth region. Both colours past 0xRRGGBB end as their low 24 bits: 0xFFE60027
// becomes 0xE60027 and 0x1FFFFFF becomes 0xFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Faults, PrintColorArgs,
    ::testing::Values(
        ArgRow{"a negative count",
               -1,
               kThree,
               std::nullopt,
               0xFFFFFF,
               {"region count -1 is negative; there are no regions"}},
        ArgRow{"an empty palette",
               3,
               {},
               std::vector<int>{-2, -2, -2},
               0xFFFFFF,
               {"the palette is empty; no region can be filled"}},
        ArgRow{"a short key",
               3,
               kThree,
               std::vector<int>{0, 1},
               0xFFFFFF,
               {"the answer key has 2 entries for 3 regions; every check fails"}},
        ArgRow{"key entries that name no colour",
               3,
               kThree,
               std::vector<int>{3, -3, 0, 9},
               0xFFFFFF,
               {"answer key entry 0 is 3, neither -2, -1 nor a palette index 0 to 2; btnA0 can never pass",
                "answer key entry 1 is -3, neither -2, -1 nor a palette index 0 to 2; btnA1 can never pass"}},
        ArgRow{"colours past 0xRRGGBB",
               3,
               {0xFFE60027, kYellow, kBlue},
               std::nullopt,
               0x1FFFFFF,
               {"default colour 0x1FFFFFF is more than 0xRRGGBB; 0xFFFFFF is used",
                "palette colour 0 0xFFE60027 is more than 0xRRGGBB; 0xE60027 is used"}}));

TEST_F(PrintColorTest, AnEmptyPaletteFillsNothing) {
    build({}, std::nullopt, Screen{.swatches = 0});
    // Drops the line about the empty palette, which the table of bad arguments checks already.
    trace();
    fillItem(0);
    EXPECT_EQ(shown(0), 0xFFFFFF);
    // The click must leave no record, otherwise the check without a key, which asks for unfilled
    // regions, would fail.
    EXPECT_EQ(record(0), Print_Color2::Unfilled);
    EXPECT_TRUE(game->Check());
}

TEST_F(PrintColorTest, ASwatchWithOneFrameIsReportedOnceAndStillPicks) {
    Screen s;
    s.swatchFrames = 1;
    build(kThree, std::nullopt, s);
    EXPECT_EQ(trace(),
              (std::vector<std::string>{
                  std::string(kWho) + "swatch btnC0 has 1 frame; it never shows that it is picked",
                  std::string(kWho) + "swatch btnC1 has 1 frame; it never shows that it is picked",
                  std::string(kWho) + "swatch btnC2 has 1 frame; it never shows that it is picked"}));
    // A pick and the pick made by Restart both want frame 2 here. The missing frame was reported
    // at Init, so neither may write again.
    pick(1);
    fillItem(0);
    game->Restart();
    EXPECT_EQ(trace(), std::vector<std::string>{}) << "no line for a frame it lacks at every pick";
    // Picking still changes the colour, although the swatch cannot show it.
    pick(2);
    fillItem(0);
    EXPECT_EQ(shown(0), kBlue);
}

TEST_F(PrintColorTest, MisuseOfTheLifecycleIsALineAndChangesNothing) {
    openMovie(colourMovie(Screen{}));
    auto early = std::make_shared<Print_Color2>();
    early->Restart();
    EXPECT_FALSE(early->Check());
    EXPECT_FALSE(early->Check(std::vector<int>{-2}));
    // The null container is refused, and the object is left unbuilt.
    early->Init("btnA", 3, kThree, std::nullopt, nullptr);
    EXPECT_EQ(trace(), (std::vector<std::string>{"Print_Color2: Restart before Init; nothing to restart",
                                                 "Print_Color2: Check before Init; not passed",
                                                 "Print_Color2: Check before Init; not passed",
                                                 "Print_Color2: no container; nothing is built"}));

    Print_Color2 outside;  // not made with std::make_shared: its handlers could not reach it
    outside.Init("btnA", 3, kThree, std::nullopt, root);
    EXPECT_TRUE(contains(trace(), "made outside std::make_shared"));
    // The object is refused before it binds anything, so the same container can serve the next
    // one.
    EXPECT_TRUE(outside.btns.empty());

    game = std::make_shared<Print_Color2>();
    game->Init("btnA", 3, kThree, std::vector<int>{0, -2, -2}, root);
    pick(1);
    fillItem(0);
    // Each argument that could show differs from the first call, so a partly applied second Init
    // would change the name, the colour or the fill checked below.
    game->Init("btn", 1, {kBlue}, std::nullopt, root);
    EXPECT_EQ(trace(),
              std::vector<std::string>{std::string(kWho) + "Init runs once; a second call is ignored"});
    EXPECT_EQ(game->btnName, "btnA");
    EXPECT_EQ(game->currentColor, kYellow);
    EXPECT_EQ(shown(0), kYellow);
}

}  // namespace
