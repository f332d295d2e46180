// Colouring in: the state after a build and a restart, the fills, the check
// against its key, the palette and the colour on screen, and what the movie
// must hold. The screen is in PrintColorScreen.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PrintColorScreen.h"
#include "Tovrane/Games/PrintColorNeeds.h"

namespace {

using namespace print_color_test;
using games_test::near;
using games_test::Rgb;
using games_test::Snapshot;

// ---- The state after Init and after Restart ----

TEST_F(PrintColorTest, InitAndRestartLeaveEveryRegionWhiteAndTheFirstColourPicked) {
    build(kThree, std::vector<int>{0, 1, 2});
    EXPECT_TRUE(trace().empty());
    ASSERT_EQ(game->Btns().size(), 3u);
    // The first round sees the state after Init and then upsets it with fills and picks before
    // Restart, so the second round asks the same of the state after Restart.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "after Init" : "after fills, a pick and Restart");
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(shown(i), 0xFFFFFF) << "region " << i;
            EXPECT_EQ(record(i), Print_Color2::Unfilled) << "region " << i;
        }
        // Frame 2 marks the picked swatch and frame 1 the others, so this says that swatch 0 alone
        // is picked.
        EXPECT_EQ(frames(3), (std::vector<int>{2, 1, 1}));
        EXPECT_EQ(game->crtColorIndex, 0);
        EXPECT_EQ(game->currentColor, kRed);
        // The next fill is the first colour. Under the finger the region keeps
        // its place under its outline (no pressed look), while a swatch shows one.
        host->press(itemAt(1));
        EXPECT_EQ(host->stage().pressedLook(), nullptr);
        // Press and release at one place make a click, so this already fills region 1 with red, as
        // checked below.
        host->release(itemAt(1));
        host->press(swatchAt(0));
        EXPECT_NE(host->stage().pressedLook(), nullptr);
        host->release(swatchAt(0));
        EXPECT_EQ(shown(1), kRed);
        // A second fill in the same colour leaves colour and record as they are; it does not
        // toggle the region back to unfilled.
        fillItem(1);
        EXPECT_EQ(shown(1), kRed);
        EXPECT_EQ(record(1), 0);
        // Leaves region 0 blue and swatch 1 picked, so Restart has colours, records, the picked
        // index and the frames to put back.
        pick(2);
        fillItem(0);
        pick(1);
        EXPECT_EQ(frames(3), (std::vector<int>{1, 2, 1}));
        game->Restart();
    }
    // Nothing has read the trace since the build, so fills, picks and both restarts must have been
    // silent.
    EXPECT_TRUE(trace().empty());
}

TEST_F(PrintColorTest, TheLastFillCountsAndACheckOnTheEarlierColourFails) {
    build(kThree, std::vector<int>{0, 0, 0});
    pick(0);
    fillItem(1);
    pick(2);
    EXPECT_EQ(frames(3), (std::vector<int>{1, 1, 2}));
    fillItem(1);
    EXPECT_EQ(shown(1), kBlue);
    EXPECT_EQ(record(1), 2);
    EXPECT_EQ(game->currentColor, kBlue);
    trace();
    // The key given here takes the place of the one from Init. With {0, 0, 0} the check would stop
    // at region 0, which is unfilled, and not name btnA1. The earlier red fill of region 1 no
    // longer counts.
    EXPECT_FALSE(game->Check(std::vector<int>{-2, 0, -2}));
    const auto lines = trace();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("btnA1 is 2, the key asks 0"), std::string::npos) << lines[0];
    EXPECT_TRUE(game->Check(std::vector<int>{-2, 2, -2}));
    const auto passed = trace();
    // The pass line carries no speaker, so it is compared as a whole line and not as part of one.
    EXPECT_NE(std::find(passed.begin(), passed.end(), "cheer"), passed.end()) << "the line as it stands";
}

// ---- The check ----

struct KeyRow {
    const char* what;
    std::vector<std::uint32_t> palette;
    // Each pair picks the swatch and then fills the region, so a row can leave regions unfilled or
    // fill one in the wrong colour.
    std::vector<std::pair<int, int>> fills;  // (swatch, region), clicked in order
    // An entry is a palette index, -1 for any colour or -2 for unfilled.
    std::vector<int> key;
    bool passes;
    const char* line;  // part of the one trace line of the check
};

void PrintTo(const KeyRow& r, std::ostream* out) { *out << r.what; }

class PrintColorKey : public PrintColorTest, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(PrintColorKey, JudgesEveryRegionByItsLastFill) {
    const KeyRow& row = GetParam();
    build(row.palette, row.key);
    for (auto [swatch, item] : row.fills) {
        pick(swatch);
        fillItem(item);
    }
    // Some keys already draw a line from Init, such as the one that is too short, and the count
    // below is for the check alone.
    trace();
    // The key given to Init, and the same key given to the check.
    for (bool given : {false, true}) {
        SCOPED_TRACE(given ? "key given to Check" : "key of Init");
        EXPECT_EQ(given ? game->Check(row.key) : game->Check(), row.passes);
        const auto lines = trace();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(row.line), std::string::npos) << lines[0];
    }
}

// Entry 1 equals the default colour, so a region filled with it looks unfilled. The record alone
// tells them apart: 1 against -2.
const std::vector<std::uint32_t> kWithWhite{kRed, 0xFFFFFF, kBlue};

// The short key matches both of its regions and still fails, because region 2 has no entry. In the
// last row all three regions are wrong (2 against 0, 2 against 0, unfilled against any colour),
// yet a single line names btnA0, the lowest index. The longer key passes although its last entry,
// 7, names no palette colour, because entries beyond the third are not judged.
INSTANTIATE_TEST_SUITE_P(
    Keys, PrintColorKey,
    ::testing::Values(
        KeyRow{"exact colours", kThree, {{0, 0}, {1, 1}, {2, 2}}, {0, 1, 2}, true, "cheer"},
        KeyRow{"another colour",
               kThree,
               {{0, 0}, {2, 1}, {2, 2}},
               {0, 1, 2},
               false,
               "btnA1 is 2, the key asks 1"},
        KeyRow{
            "any colour, each of the palette", kThree, {{0, 0}, {1, 1}, {2, 2}}, {-1, -1, -1}, true, "cheer"},
        KeyRow{"any colour, never filled",
               kThree,
               {{1, 0}, {1, 2}},
               {-1, -1, -1},
               false,
               "btnA1 is -2 (unfilled), the key asks -1 (any colour)"},
        KeyRow{"unfilled asked and kept", kThree, {{1, 1}}, {-2, 1, -2}, true, "cheer"},
        KeyRow{"unfilled asked, filled",
               kThree,
               {{1, 2}},
               {-2, -2, -2},
               false,
               "btnA2 is 1, the key asks -2 (unfilled)"},
        KeyRow{"unfilled asked, filled in the default colour",
               kWithWhite,
               {{1, 0}},
               {-2, -2, -2},
               false,
               "btnA0 is 1, the key asks -2 (unfilled)"},
        KeyRow{"a longer key: the extra entries are ignored",
               kThree,
               {{2, 0}},
               {2, -2, -2, 0, 7},
               true,
               "cheer"},
        KeyRow{"a shorter key never passes",
               kThree,
               {{0, 0}, {0, 1}},
               {0, 0},
               false,
               "the answer key has 2 entries for 3 regions: none for btnA2; not passed"},
        KeyRow{"the first failure is the one written",
               kThree,
               {{2, 0}, {2, 1}},
               {0, 0, -1},
               false,
               "btnA0 is 2, the key asks 0"}));

TEST_F(PrintColorTest, WithoutAKeyTheCheckPassesExactlyWhileNoRegionIsFilled) {
    build(kThree, std::nullopt);
    // Init makes up the missing key with one "unfilled" entry per region.
    EXPECT_EQ(game->ans, (std::vector<int>{-2, -2, -2}));
    EXPECT_TRUE(game->Check());
    // No swatch was clicked, so the fill uses entry 0, which is picked from the start.
    fillItem(2);
    trace();
    EXPECT_FALSE(game->Check());
    EXPECT_TRUE(contains(trace(), "btnA2 is 0, the key asks -2 (unfilled)"));
    game->Restart();
    EXPECT_TRUE(game->Check());
    // Filling in the default colour is still a fill.
    build({0xFFFFFF}, std::nullopt, Screen{.swatches = 1});
    fillItem(0);
    EXPECT_EQ(shown(0), 0xFFFFFF);
    // The region is as white as before, but its record is now 0 and no longer -2, and the check
    // goes by the record.
    EXPECT_FALSE(game->Check());
}

// ---- The palette ----

TEST_F(PrintColorTest, AOneColourPaletteKeepsItsOnlySwatchPicked) {
    build({kRed}, std::vector<int>{0, -1, -2}, Screen{.swatches = 1});
    EXPECT_EQ(frameOf(0), 2);
    // The swatch clicked is also the one picked before. Sending the old pick back to frame 1 after
    // showing the new one would leave it pale.
    pick(0);
    EXPECT_EQ(frameOf(0), 2);
    fillItem(0);
    fillItem(1);
    EXPECT_EQ(frameOf(0), 2);
    EXPECT_TRUE(game->Check());
    game->Restart();
    EXPECT_EQ(frameOf(0), 2);
    // The trace is read here for the first time, so the count covers the build, the clicks, the
    // check and Restart.
    EXPECT_TRUE(trace().size() == 1);  // the one "cheer"
}

TEST_F(PrintColorTest, SwatchTenSelectsPaletteEntryTen) {
    std::vector<std::uint32_t> palette;
    // Eleven distinct greys, so a fill from the wrong entry shows. The last is 0x101010 * 11 =
    // 0xB0B0B0.
    for (std::uint32_t i = 0; i < 11; ++i) palette.push_back(0x101010 * (i + 1));
    build(palette, std::vector<int>{10, -2, -2}, Screen{.swatches = 11});
    // Reading one digit after "btnC" would take "btnC10" for entry 1. Its place is (1220, 630),
    // still on the stage.
    pick(10);
    EXPECT_EQ(game->crtColorIndex, 10);
    EXPECT_EQ(frames(11), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}));
    fillItem(0);
    EXPECT_EQ(shown(0), 0xB0B0B0);
    EXPECT_EQ(record(0), 10);
    EXPECT_TRUE(game->Check());
}

// ---- The colour on screen ----

TEST_F(PrintColorTest, AFilledRegionIsAFlatOpaqueSilhouetteOfTheColourOverItsOwnArtOnly) {
    build(kThree, std::vector<int>{2, -2, -2});
    // Region 1 stays unfilled to show the default colour beside the filled region in the same
    // picture.
    pick(2);
    fillItem(0);
    const auto file = (app.dir / "fill.png").string();
    std::string error;
    ASSERT_TRUE(host->snapshot(file, error)) << error;
    Snapshot shot(file);
    ASSERT_TRUE(shot.ok());
    const Rgb blue{0, 0, 0xFF}, white{0xFF, 0xFF, 0xFF};
    struct Probe {
        Point at;
        Rgb colour;
        const char* what;
    };
    const Point a = itemAt(0), b = itemAt(1);
    // The offsets follow the drawing: a patch of radius 45, a detail reaching 10 from the centre
    // and a band from 40 to 50 below it. At (-40, 45) the distance is about 60, so only the band
    // covers the backdrop: half of blue and half of 0x8090A0 gives 0x40, 0x48, 0xD0. The corners
    // probed are the upper ones, which the band does not reach.
    const Probe probes[] = {
        {{a.x + 25, a.y}, blue, "the patch, neither tinted nor half transparent"},
        {{a.x, a.y}, blue, "the detail of another colour"},
        {{a.x - 30, a.y + 25}, blue, "the patch below the detail"},
        {{a.x - 46, a.y - 46}, kBackdrop, "a transparent corner of the box"},
        {{a.x + 47, a.y}, kBackdrop, "just off the patch"},
        {{a.x - 40, a.y + 45},
         Rgb{0x40, 0x48, 0xD0},
         "the half-transparent band: the colour, half over the backdrop"},
        {{b.x + 25, b.y}, white, "an unfilled region, in the default colour"},
        {{b.x + 46, b.y - 46}, kBackdrop, "its corner"},
    };
    for (const auto& p : probes) {
        const Rgb got = shot.at(static_cast<int>(p.at.x), static_cast<int>(p.at.y));
        // The tolerance of 4 leaves room for rounding in the blend.
        EXPECT_TRUE(near(got, p.colour, 4)) << p.what << ": " << got << ", expected " << p.colour;
    }
}

TEST_F(PrintColorTest, ARegionFilledAgainShowsTheNewColourOnTheSameRenderer) {
    // Both make-ups of a region must pass. The points probed inside lie within the round patch, so
    // they hold with and without the detail and the band.
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "a region of one picture" : "a region of several pictures");
        Screen s;
        s.plainRegions = plain;
        build(kThree, std::nullopt, s);
        const auto file = (app.dir / "refill.png").string();
        const Point a = itemAt(0);
        const Rgb blue{0, 0, 0xFF}, red{0xE6, 0x00, 0x27};
        // Blue, red and blue again on one host: a picture kept from an earlier fill would show as
        // the old colour in the second or third snapshot.
        for (auto [swatch, colour] : {std::pair{2, blue}, std::pair{0, red}, std::pair{2, blue}}) {
            pick(swatch);
            fillItem(0);
            std::string error;
            ASSERT_TRUE(host->snapshot(file, error)) << error;
            Snapshot shot(file);
            ASSERT_TRUE(shot.ok());
            for (Point at : {Point{a.x + 25, a.y}, Point{a.x, a.y}, Point{a.x - 30, a.y + 25}}) {
                const Rgb got = shot.at(static_cast<int>(at.x), static_cast<int>(at.y));
                EXPECT_TRUE(near(got, colour, 4))
                    << at.x << "," << at.y << ": " << got << ", expected " << colour;
            }
            // The recolouring must keep the transparent corner transparent at each fill, and not
            // fill the box.
            EXPECT_TRUE(near(shot.at(static_cast<int>(a.x - 46), static_cast<int>(a.y - 46)), kBackdrop, 4));
        }
    }
}

// ---- What the movie must hold ----

struct NeedsRow {
    Games::PrintColorUse use;
    // "btnC0 2" asks for an object btnC0 with at least two frames; regions are declared with 0.
    std::vector<std::string> objects;  // "path frames"
};

class PrintColorNeeds : public PrintColorTest, public ::testing::WithParamInterface<NeedsRow> {};

TEST_P(PrintColorNeeds, TheDeclaredObjectsAreWhatTheMechanicLooksUp) {
    const NeedsRow& row = GetParam();
    Tovrane::MovieNeeds needs;
    Games::declarePrintColor(row.use, needs);
    // If repeated declarations piled up, the list compared below would hold each object twice.
    Games::declarePrintColor(row.use, needs);  // a second declaration adds nothing
    std::vector<std::string> objects;
    for (const auto& o : needs.objects)
        objects.push_back(o.path + " " + std::to_string(o.minFrames) + (o.textField ? " (text)" : ""));
    // The order counts as well: regions first, then swatches, each by index.
    EXPECT_EQ(objects, row.objects);

    // A movie that holds them builds without a line in the trace.
    Screen s;
    // The movie is made from the same name and counts as the declaration, so objects the mechanic
    // looks up beyond the declared ones would draw a line or leave a null.
    s.prefix = row.use.btnName;
    s.items = row.use.btnCount;
    s.swatches = row.use.colorCount;
    // Any valid arguments do here. One red per swatch and -1 per region give Init nothing to
    // complain about, so a line in the trace could only come from the objects.
    build(std::vector<std::uint32_t>(static_cast<std::size_t>(row.use.colorCount), kRed),
          std::vector<int>(static_cast<std::size_t>(row.use.btnCount), -1), s);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(std::count(game->btns.begin(), game->btns.end(), nullptr), 0);
    EXPECT_EQ(std::count(game->btnColorArray.begin(), game->btnColorArray.end(), nullptr), 0);
}

// The second row uses the prefix "btn", which the swatch names start with too; "btn0" and "btnC0"
// must stay separate objects. The third has no regions, so only swatches are declared and the key
// is empty.
INSTANTIATE_TEST_SUITE_P(
    Uses, PrintColorNeeds,
    ::testing::Values(NeedsRow{{"btnA", 2, 1}, {"btnA0 0", "btnA1 0", "btnC0 2"}},
                      NeedsRow{{"btn", 3, 2}, {"btn0 0", "btn1 0", "btn2 0", "btnC0 2", "btnC1 2"}},
                      NeedsRow{{"btnA", 0, 4}, {"btnC0 2", "btnC1 2", "btnC2 2", "btnC3 2"}}));

}  // namespace
