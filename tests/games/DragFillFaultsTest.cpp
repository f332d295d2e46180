// Drag to fill with faulty content or arguments, and what its movie must
// hold, on the screen of DragFillScreen.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DragFillScreen.h"
#include "Tovrane/Games/DragFillNeeds.h"
#include "Tovrane/Games/Drag_Fill.h"
#include "Tovrane/Games/Drag_FillNum.h"

using namespace drag_fill_test;
using Games::Drag_Fill;
using Games::Drag_FillNum;
using Games::NumText;
using stage::Point;

namespace {

// Exercises both drag-to-fill mechanics against incomplete movies and odd arguments, judging them
// by the lines they log as well as by their results. The first test walks a table: each row alters
// the standard object list, opens it as a movie, runs its own steps and compares the whole log.
// The second takes the list of objects declared for a given use, builds a movie from that list
// alone, then leaves objects or text fields out one at a time to see that the build names each of
// them. Both need the movie opened before a mechanic is built, because Init looks its objects up
// under the root.
class DragFillFaults : public DragFillScreen {};

// One faulty case. `shape` runs before the movie is opened and `act` after it. `lines` is compared
// as a whole vector, so an extra, missing or reordered line fails the row.
struct FaultRow {
    const char* what;
    const char* mechanic;
    std::function<void(std::vector<Obj>&)> shape;  // changes to the numbered screen (numbers: its NumPieces)
    std::function<void()> act;                     // builds the mechanic and uses it
    std::vector<std::string> lines;                // after "<mechanic> in <movie>: "
    bool inMovie = true;                           // false: the line cannot name a movie
};

TEST_F(DragFillFaults, FaultsAreOneLineEachAndWhatIsThereStillWorks) {
    auto keep = [](std::vector<Obj>&) {};
    // The returned closure copies `name`, since the parameter is gone by the time a row calls it.
    auto without = [](const char* name) {
        return [name](std::vector<Obj>& objs) {
            objs.erase(std::remove_if(objs.begin(), objs.end(), [&](const Obj& o) { return o.name == name; }),
                       objs.end());
        };
    };
    // Swaps the symbol but keeps name and place. Giving a number piece the symbol "Piece" leaves
    // it with art and no `txt`.
    auto as = [](const char* name, const char* symbol) {
        return [name, symbol](std::vector<Obj>& objs) {
            for (auto& o : objs)
                if (o.name == name) o.symbol = symbol;
        };
    };
    // Declared ahead of the table so that the rows' closures can share them by reference. The loop
    // empties both after each row.
    std::shared_ptr<Drag_Fill> fill;
    std::shared_ptr<Drag_FillNum> num;
    // The key's length sets how many areas are looked up. A count of -1 binds as many pieces as
    // areas without a line, unlike other negative counts. `root` is read when a row runs, by which
    // time its movie is open.
    auto makeFill = [&](std::vector<int> key, int count = -1) {
        fill = std::make_shared<Drag_Fill>();
        fill->Init("btn", "area", key, root, count);
    };
    // Here the length of `nums` sets the number of pieces, and the length of `key` the number of
    // areas.
    auto makeNum = [&](std::vector<NumText> nums, std::vector<NumText> key) {
        num = std::make_shared<Drag_FillNum>();
        num->Init("btn", "area", nums, key, root);
    };
    const std::vector<FaultRow> rows{
        {"MissingArea",
         "Drag_Fill",
         keep,
         [&] {
             // Three key entries make Init look for area0 to area2, and the screen has only two.
             // An entry of -1 is not judged, so {0, -1, -1} passes with btn0 on area0, while the
             // stored key asks area2 for piece 1 and fails.
             makeFill({0, -1, 1}, 3);
             dragPiece("btn0", {300, 450});
             EXPECT_TRUE(fill->Check({0, -1, -1}));
             EXPECT_FALSE(fill->Check());
         },
         {"no object \"area2\"", "the key judges area2, which the movie lacks; the check fails"}},
        {"MissingPiece",
         "Drag_Fill",
         without("btn1"),
         [&] {
             // Two areas bind btn0 and btn1, and btn1 has been removed. Only a key that asks for
             // piece 1 fails; btn0 still drags, snaps to area1 and goes back on Restart.
             makeFill({1, 0});
             dragPiece("btn0", {700, 450});
             EXPECT_TRUE(fill->Check({-1, 0}));
             EXPECT_FALSE(fill->Check());
             fill->Restart();
             expectAt(node("btn0"), {200, 150});
         },
         {"no object \"btn1\"", "the movie holds btn2 past the 2 pieces bound; it is not dragged",
          "the key asks area0 for btn1, which the movie lacks; the check fails"}},
        {"KeyPastThePieces",
         "Drag_Fill",
         keep,
         [&] {
             // The first expected line comes from Init judging the stored key, the second from
             // Check. A key that does not ask for piece 5 passes without a line.
             makeFill({5, 0}, 3);
             EXPECT_FALSE(fill->Check());
             EXPECT_TRUE(fill->Check({-1, -1}));
         },
         {"the key asks area0 for piece 5, past the 3 pieces; a check fails",
          "the key asks area0 for piece 5, past the 3 pieces; the check fails"}},
        {"BadPieceCount",
         "Drag_Fill",
         keep,
         [&] {
             makeFill({0, 1}, -3);
             EXPECT_EQ(fill->Btns().size(), 2u);
         },
         {"the movie holds btn2 past the 2 pieces bound; it is not dragged",
          "a piece count of -3; as many pieces as areas (2) are bound"}},
        {"PieceCountPastTheMovie",
         "Drag_Fill",
         keep,
         [&] {
             // The count is cut to the root's 5 objects, two areas and three pieces. The slots for
             // btn3 and btn4 still count in Btns() though nothing was found for them, and btn2
             // works as usual.
             makeFill({0, 1}, 2000000000);
             EXPECT_EQ(fill->Btns().size(), 5u);
             dragPiece("btn2", {300, 450});
             EXPECT_TRUE(fill->Check({2, -1}));
         },
         {"no object \"btn3\"", "no object \"btn4\"",
          "a piece count of 2000000000, more than the 5 objects of the movie; as many are bound"}},
        {"KeyOfAnotherLength",
         "Drag_Fill",
         keep,
         [&] {
             // Even a key of nothing but -1 fails when its length is not the number of areas; the
             // stored key of length 2 then passes.
             makeFill({-1, -1}, 3);
             EXPECT_FALSE(fill->Check({-1}));
             EXPECT_FALSE(fill->Check({-1, -1, -1}));
             EXPECT_TRUE(fill->Check());
         },
         {"a key of length 1 for 2 areas; the check fails",
          "a key of length 3 for 2 areas; the check fails"}},
        {"SecondInit",
         "Drag_Fill",
         keep,
         [&] {
             makeFill({0, 1}, 3);
             fill->Init("btn", "area", {2}, root);
             EXPECT_EQ(fill->ans, (std::vector<int>{0, 1}));
         },
         {"Init runs once; a second call is ignored"}},
        {"NotMadeShared",
         "Drag_Fill",
         keep,
         [&] {
             Drag_Fill plain;
             plain.Init("btn", "area", {0, 1}, root);
             EXPECT_FALSE(plain.built());
             dragPiece("btn0", {300, 450});  // nothing listens: the piece stays put
             expectAt(node("btn0"), {200, 150});
         },
         {"made outside std::make_shared; its handlers could not reach it, so it is not built"}},
        {"NoContainer",
         "Drag_Fill",
         keep,
         [&] {
             // An Init without a container leaves the mechanic as if Init had never run, hence the
             // "before Init" lines from the calls that follow.
             fill = std::make_shared<Drag_Fill>();
             fill->Init("btn", "area", {0}, nullptr);
             EXPECT_FALSE(fill->Check());
             fill->Restart();
         },
         {"no container; nothing is built", "Check before Init; nothing is done",
          "Restart before Init; nothing is done"},
         false},
        {"NumbersShorterThanThePieces",
         "Drag_FillNum",
         keep,
         [&] {
             // btn0 shows 1 and covers area0. Nothing covers area1, so its empty text matches the
             // empty entry.
             makeNum({1, 2}, {1, ""});
             dragPiece("btn2", {700, 450});  // not bound: it does not move
             expectAt(node("btn2"), {600, 150});
             EXPECT_EQ(textOf(node("btn2")), "");
             dragPiece("btn0", {300, 450});
             EXPECT_TRUE(num->Check());
         },
         {"the movie holds btn2 past the 2 pieces bound; it is not dragged"}},
        {"NumbersLongerThanThePieces",
         "Drag_FillNum",
         keep,
         [&] {
             makeNum({1, 2, 3, 4}, {3, ""});
             dragPiece("btn2", {300, 450});
             EXPECT_TRUE(num->Check());
         },
         {"no object \"btn3\""}},
        {"PieceWithoutText",
         "Drag_FillNum",
         as("btn1", "Piece"),
         [&] {
             // Empty entries pass while no piece covers an area. Once btn1 lies on area0 there is
             // no number to read, so the check fails rather than taking it for an empty text.
             makeNum({1, 2, 3}, {"", ""});
             EXPECT_TRUE(num->Check());
             dragPiece("btn1", {300, 450});
             EXPECT_FALSE(num->Check());
             // Beneath a piece that shows a number, it no longer has the last word.
             dragPiece("btn2", {300, 450});
             EXPECT_TRUE(num->Check({3, ""}));
         },
         {"btn1 has no text field txt; it shows no number",
          "area0 lies under btn1, which shows no number; the check fails"}},
        {"TextThatIsNoTextField",
         "Drag_FillNum",
         as("btn0", "Piece"),
         [&] {
             // A shape named txt in the piece's place of a text field.
             node("btn0")->childByName("art")->setName("txt");
             // The rename has to come before this call, because Init is what looks up `txt` and
             // logs that it is the wrong kind of object.
             makeNum({1, 2, 3}, {"", ""});
         },
         {"btn0/txt is not a text field; it shows no number"}},
        {"AreaWithoutText",
         "Drag_FillNum",
         as("area1", "Area"),
         [&] {
             // An empty entry is still judged here, unlike -1 for picture pieces, so both checks
             // fail. Init logs the first line and each Check one more.
             makeNum({1, 2, 3}, {"", ""});
             EXPECT_FALSE(num->Check());
             EXPECT_FALSE(num->Check({"", 4}));
         },
         {"area1 has no text field txt; a check fails", "area1 has no text field txt; the check fails",
          "area1 has no text field txt; the check fails"}},
        {"MissingAreaOfNumbers",
         "Drag_FillNum",
         keep,
         [&] {
             makeNum({1, 2, 3}, {"", "", ""});
             EXPECT_FALSE(num->Check());
             EXPECT_EQ(textOf(node("area0")), "");
         },
         {"no object \"area2\"", "the key judges area2, which the movie lacks; the check fails"}},
        {"NumbersBeforeInit",
         "Drag_FillNum",
         keep,
         [&] {
             num = std::make_shared<Drag_FillNum>();
             EXPECT_FALSE(num->Check());
             num->Restart();
         },
         {"Check before Init; nothing is done", "Restart before Init; nothing is done"},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Converting to std::string makes this compare the characters; two `const char*` would
        // compare addresses.
        auto objs = layout(std::string(row.mechanic) == "Drag_FillNum");
        row.shape(objs);
        open(objs);
        row.act();
        // `lines` builds its prefix from the current root, so it can run only after `open`. Rows
        // without a movie get the bare mechanic name instead.
        const auto expected = row.inMovie ? lines(row.mechanic, row.lines) : [&] {
            std::vector<std::string> out;
            for (const auto& l : row.lines) out.push_back(std::string(row.mechanic) + ": " + l);
            return out;
        }();
        // Reading the trace also empties it, so each row sees only its own lines.
        EXPECT_EQ(trace(), expected);
        fill.reset();
        num.reset();
    }
}

// ---- What a movie must hold ----

struct NeedsRow {
    // Also becomes the name of the test instance, so it must be unique and hold only characters
    // that a test name allows.
    const char* what;
    Games::DragFillUse use;
    std::vector<std::string> paths;  // " (text)" after a text field
};

class DragFillNeeds : public DragFillFaults, public ::testing::WithParamInterface<NeedsRow> {};

TEST_P(DragFillNeeds, TheDeclaredObjectsAreWhatTheMechanicLooksUp) {
    const NeedsRow& row = GetParam();
    const auto& use = row.use;
    Tovrane::MovieNeeds needs;
    Games::declareDragFill(use, needs);
    Games::declareDragFill(use, needs);  // a second declaration adds nothing
    std::vector<std::string> paths;
    for (const auto& o : needs.objects) paths.push_back(o.path + (o.textField ? " (text)" : ""));
    EXPECT_EQ(paths, row.paths);

    // A movie of the declared objects alone builds without a line; without any
    // one of them, the build says so.
    std::vector<Obj> objs;
    for (const auto& o : needs.objects) {
        // A path such as "btn0/txt" is no object of its own on the screen: the text field comes
        // with the symbol of its parent.
        if (o.path.find('/') != std::string::npos) continue;
        // `rfind` from position 0 can match only at the start, so this asks whether the path
        // begins with the piece prefix.
        const bool piece = o.path.rfind(use.btnName, 0) == 0;
        // The number of objects placed so far spreads them out. With 3 pieces and 2 areas, the
        // pieces stand at x = 100, 200 and 300 and the areas at 900 and 1150.
        const double i = static_cast<double>(objs.size());
        objs.push_back({o.path, std::string(use.numbers ? "Num" : "") + (piece ? "Piece" : "Area"),
                        piece ? 100 + 100 * i : 150 + 250 * i, piece ? 100.0 : 450.0});
    }
    // The mechanic is dropped as soon as this returns, so the test rests on what Init alone logs.
    // The keys ask for nothing, -1 or an empty text, so that they add no line of their own.
    auto build = [&] {
        if (use.numbers) {
            auto g = std::make_shared<Drag_FillNum>();
            g->Init(use.btnName, use.areaName,
                    std::vector<NumText>(static_cast<std::size_t>(use.btnCount), 1),
                    std::vector<NumText>(static_cast<std::size_t>(use.areaCount), ""), root);
        } else {
            auto g = std::make_shared<Drag_Fill>();
            g->Init(use.btnName, use.areaName, std::vector<int>(static_cast<std::size_t>(use.areaCount), -1),
                    root, use.btnCount);
        }
    };
    open(objs);
    build();
    EXPECT_TRUE(trace().empty());
    for (std::size_t k = 0; k < objs.size(); ++k) {
        auto fewer = objs;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(k));
        open(fewer);
        build();
        // The quotes are part of the search, which ties the match to the object's full name as in:
        // no object "btn1".
        EXPECT_NE(traced().find("\"" + objs[k].name + "\""), std::string::npos) << objs[k].name;
        if (!use.numbers) continue;
        fewer = objs;
        // Cutting three characters turns "NumPiece" into "Piece" and "NumArea" into "Area".
        fewer[k].symbol = fewer[k].symbol.substr(3);  // the art without its txt
        open(fewer);
        build();
        EXPECT_NE(traced().find(objs[k].name + " has no text field txt"), std::string::npos) << objs[k].name;
    }
}

// The expected paths list pieces before areas, each text field straight after its parent. The last
// row shows that prefixes are used with the capitals they are given.
INSTANTIATE_TEST_SUITE_P(
    Uses, DragFillNeeds,
    ::testing::Values(
        NeedsRow{"Pictures", {"btn", "area", 3, 2, false}, {"btn0", "btn1", "btn2", "area0", "area1"}},
        NeedsRow{"Numbers",
                 {"btn", "area", 2, 2, true},
                 {"btn0", "btn0/txt (text)", "btn1", "btn1/txt (text)", "area0", "area0/txt (text)", "area1",
                  "area1/txt (text)"}},
        NeedsRow{"CapitalPrefixes", {"Btn", "Area", 1, 1, false}, {"Btn0", "Area0"}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
