/*
 * Feeds movie text to parseMovie and compares both halves of the result, the movie data and the
 * problem lines, with what is expected. Full files from the data folder show what a good movie
 * yields. Text that cannot be used must give no movie and a last line that says so. For faults in
 * single elements, runElementCases() takes a fresh baseMovie(), applies one edit, parses the
 * dumped text, matches the lines through expectLines() and inspects what is left. The parse()
 * helper adds the shared invariants to the results that pass through it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "MovieInvariants.h"
#include "stage/movie/MovieData.h"
#include "stage/render/ShapeArt.h"

using namespace stage;
using Json = nlohmann::json;

namespace {

// The macro has to be defined by the build as a string literal naming the test data folder; the
// format document is also found from here, two levels up.
const std::string kDataDir = ARTROOM_TEST_DATA;

std::string readText(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as they are on disk, with no line-end translation. A file that
    // cannot be opened yields an empty string, which the parser then reports as an empty file.
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Parses and checks what must hold for every result, so that no test can pass
// on a result that is broken in a way it did not look at.
ParseResult parse(const std::string& bytes, const std::string& name = "lesson/t.movie") {
    ParseResult r = parseMovie(bytes, name);
    std::string why = movie_invariants::violation(r);
    // EXPECT is needed here instead of ASSERT, because the fatal macros return without a value and
    // cannot be used in a function that returns one.
    EXPECT_TRUE(why.empty()) << why;
    return r;
}

// Lists the frame numbers of one layer in stored order. The layer index counts from 0, while the
// layer numbers in problem lines count from 1.
std::vector<int> keyFrames(const MovieData& m, const std::string& symbol, std::size_t layer) {
    std::vector<int> frames;
    const SymbolDef* s = m.symbol(symbol);
    // A missing symbol or layer gives {-1}, so it cannot be mistaken for a layer that exists but
    // lost its keyframes, which gives an empty list. Frames start at 1, so -1 clashes with no real
    // one.
    if (!s || layer >= s->layers.size()) return {-1};
    for (const Keyframe& k : s->layers[layer].keys) frames.push_back(k.frame);
    return frames;
}

// Returns a pointer into the movie's own data, valid only while that movie lives, or null when
// there is no such symbol, layer or keyframe. A keyframe that places nothing is still found; its
// empty flag tells the difference.
const Keyframe* keyAt(const MovieData& m, const std::string& symbol, std::size_t layer, int frame) {
    const SymbolDef* s = m.symbol(symbol);
    if (!s || layer >= s->layers.size()) return nullptr;
    for (const Keyframe& k : s->layers[layer].keys)
        if (k.frame == frame) return &k;
    return nullptr;
}

// Whether `text` matches `pattern`, in which '*' stands for any run of bytes.
bool matches(const std::string& text, const std::string& pattern) {
    // A star first stands for nothing and takes one more byte each time the rest fails to match.
    // Matching "aXbXc" with "a*Xc", the X at index 1 fits but b does not fit c, so the star grows
    // until the X at index 3 fits and c ends both.
    std::size_t t = 0, p = 0, starP = std::string::npos, starT = 0;
    while (t < text.size()) {
        // The star is tried before the plain comparison, so a '*' that happens to occur in the
        // text cannot use up the pattern's star as an ordinary byte.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP != std::string::npos) {
            // Returns to just after the latest star and gives it one more byte of text. Going back
            // to earlier stars is not needed, since the latest one can absorb whatever they could
            // have taken.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The text is used up here, and stars left at the end have been skipped as empty runs. Other
    // pattern bytes still waiting mean that the text ended too soon.
    return p == pattern.size();
}

// Expected problem lines are written without the "movie <name>: " prefix, and
// may hold '*' where the words come from a library (librsvg, the JSON reader).
void expectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                 const std::string& prefix) {
    std::string all;
    for (auto& l : actual) all += "\n  " + l;
    // The sizes must agree before the loop indexes both lists. The fatal check leaves only this
    // helper, so the calling test goes on; the joined lines in the message show what was reported
    // instead.
    ASSERT_EQ(actual.size(), expected.size()) << "got:" << all;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(matches(actual[i], prefix + expected[i])) << actual[i] << "\nwanted: " << prefix + expected[i];
}

// The viewBox gives the drawing its size. The skipped-shape cases include a version without one,
// which is refused.
const char* kDotSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-5 -5 10 10"><circle r="5"/></svg>)";

// A small valid movie that the element cases below break in one place each.
Json baseMovie() {
    // The edits rely on how the parts lean on each other. The action at frame 4 jumps to the label
    // "go", so losing the label loses the action too. The last keyframe is at 5 while the symbol
    // has 10 frames, so a fallback to the last keyframe shows up as 5 and puts the action at frame
    // 10 outside.
    Json j = Json::parse(R"({
      "format": 2, "root": "Main",
      "symbols": {
        "Main": {"frames": 10, "labels": {"go": 5},
                 "actions": {"4": {"playFrom": "go"}, "10": "stop"},
                 "sounds": {"2": "Sounds/a.mp3"},
                 "layers": [
                   [{"frame": 1, "place": {"name": "a", "symbol": "Kid"}},
                    {"frame": 5, "place": {"name": "a", "symbol": "Kid", "x": 50}}],
                   [{"frame": 1, "place": {"name": "dot", "shape": "dot"}}]
                 ]},
        "Kid": {"frames": 2}
      },
      "shapes": {"dot": {}}
    })");
    // Added after parsing because the SVG is full of double quotes, which would have to be escaped
    // inside the JSON text above.
    j["shapes"]["dot"]["svg"] = kDotSvg;
    return j;
}

// Used with operator[], which creates object members that are missing along the way, so a test can
// add a key or a whole section as easily as replace one.
Json::json_pointer ptr(const char* p) { return Json::json_pointer(p); }

}  // namespace

// ---- The main path ---------------------------------------------------------

TEST(MovieReader, ReadsEveryPartOfAFullMovie) {
    ParseResult r = parse(readText(kDataDir + "/movies/full.movie"), "Volume1/Lesson1/full.movie");
    ASSERT_NE(r.movie, nullptr);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list here.
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    const MovieData& m = *r.movie;
    EXPECT_EQ(m.width, 1024);
    EXPECT_EQ(m.height, 768);
    EXPECT_EQ(m.fps, 30);
    EXPECT_EQ(m.root, "Main");
    EXPECT_EQ(m.path, "Volume1/Lesson1/full.movie");
    // The folder keeps its trailing slash, so a relative path can be appended to it directly.
    EXPECT_EQ(m.dir, "Volume1/Lesson1/");
    EXPECT_EQ(m.symbols.size(), 3u);
    ASSERT_EQ(m.shapes.size(), 2u);
    EXPECT_EQ(m.shape("star")->bounds().x, -10);
    EXPECT_EQ(m.shape("star")->bounds().height, 24);

    const SymbolDef& main = *m.symbol("Main");
    EXPECT_EQ(main.id, "Main");
    EXPECT_EQ(main.className, "tanmi1");
    EXPECT_EQ(main.variant, 3);
    EXPECT_EQ(main.frames, 12);
    EXPECT_EQ(main.labels, (std::map<std::string, int>{{"start", 1}, {"middle", 6}, {"end", 12}}));

    using K = FrameAction::Kind;
    ASSERT_EQ(main.actions.size(), 4u);
    ASSERT_EQ(main.actions.at(1).size(), 1u);
    EXPECT_EQ(main.actions.at(1)[0].kind, K::Play);
    // Actions written at one frame keep their order: the jump comes first and the stop second.
    ASSERT_EQ(main.actions.at(6).size(), 2u);
    EXPECT_EQ(main.actions.at(6)[0].kind, K::PlayFrom);
    EXPECT_EQ(main.actions.at(6)[0].label, "end");
    EXPECT_EQ(main.actions.at(6)[1].kind, K::Stop);
    EXPECT_EQ(main.actions.at(11)[0].kind, K::ShowFrame);
    EXPECT_EQ(main.actions.at(11)[0].frame, 2);
    EXPECT_TRUE(main.actions.at(11)[0].label.empty());
    EXPECT_EQ(main.actions.at(12)[0].kind, K::Stop);

    // Sound paths are stored as written, not joined to the movie's folder. From Volume1/Lesson1/
    // the path ../Shared/b.mp3 leads to Volume1/Shared/, which is still inside the application, so
    // it is accepted.
    EXPECT_EQ(main.sounds, (std::map<int, std::vector<std::string>>{
                               {1, {"Sounds/title.mp3"}}, {6, {"Sounds/a.mp3", "../Shared/b.mp3"}}}));

    ASSERT_EQ(main.layers.size(), 3u);
    EXPECT_EQ(main.layers[0].name, "back");
    const Placement& bg = main.layers[0].keys.at(0).place;
    EXPECT_EQ(bg.kind, PlaceKind::Shape);
    EXPECT_EQ(bg.ref, "square");
    EXPECT_EQ(bg.name, "bg");
    EXPECT_FALSE(bg.takesPointer);
    EXPECT_FALSE(bg.childrenTakePointer);

    // Written out of order; the empty keyframe places nothing.
    EXPECT_EQ(keyFrames(m, "Main", 1), (std::vector<int>{1, 5, 8}));
    EXPECT_TRUE(keyAt(m, "Main", 1, 8)->empty);
    const Placement& kid = keyAt(m, "Main", 1, 1)->place;
    EXPECT_FALSE(keyAt(m, "Main", 1, 1)->empty);
    EXPECT_EQ(kid.kind, PlaceKind::Symbol);
    EXPECT_EQ(kid.ref, "Kid");
    EXPECT_EQ(kid.name, "kid");
    EXPECT_EQ(kid.x, 10);
    EXPECT_EQ(kid.y, -20.5);
    EXPECT_EQ(kid.scaleX, 2);
    EXPECT_EQ(kid.scaleY, -0.5);
    EXPECT_EQ(kid.rotation, 350);
    EXPECT_EQ(kid.alpha, 0.25);
    EXPECT_FALSE(kid.visible);
    EXPECT_EQ(kid.tween, Ease::InOut);
    // Starting from a default setting and comparing the whole struct also proves that the channels
    // not written in the file kept their defaults.
    ColorSetting c1;
    c1.multiply.red = 0.5;
    c1.add.green = -20;
    c1.multiply.alpha = 0.75;
    EXPECT_EQ(kid.color, c1);

    // A tint of #FF8000 at one half, with one offset written beside it.
    const Placement& tinted = keyAt(m, "Main", 1, 5)->place;
    // A tint keeps 1 - 0.5 of the original colour, hence the multipliers of 0.5, and adds half of
    // the tint: 255 gives 127.5 for red and 0x80, or 128, gives 64 for green. Blue gets 0 from the
    // tint, so its 7 is the separate offset added on top.
    ColorSetting c5;
    c5.multiply.red = c5.multiply.green = c5.multiply.blue = 0.5;
    c5.add.red = 127.5;
    c5.add.green = 64;
    c5.add.blue = 7;
    EXPECT_EQ(tinted.color, c5);
    EXPECT_EQ(tinted.tween, Ease::None);
    EXPECT_EQ(tinted.x, 110);
    EXPECT_EQ(tinted.y, 0);
    EXPECT_TRUE(tinted.visible);

    EXPECT_EQ(keyFrames(m, "Main", 2), (std::vector<int>{2, 4, 6, 7}));
    const Placement& txt = keyAt(m, "Main", 2, 2)->place;
    EXPECT_EQ(txt.kind, PlaceKind::Text);
    EXPECT_TRUE(txt.ref.empty());
    EXPECT_EQ(txt.text.text, "Hello\nthere");
    EXPECT_EQ(txt.text.font, "DejaVu Sans");
    EXPECT_EQ(txt.text.size, 32);
    EXPECT_EQ(txt.text.color, 0x1A2B3Cu);
    EXPECT_EQ(txt.text.box.x, -10);
    EXPECT_EQ(txt.text.box.y, 5);
    EXPECT_EQ(txt.text.box.width, 300);
    EXPECT_EQ(txt.text.box.height, 80);
    EXPECT_EQ(txt.text.align, TextAlign::Center);
    EXPECT_EQ(txt.text.valign, TextVAlign::Middle);
    EXPECT_TRUE(txt.text.bold);
    EXPECT_FALSE(txt.text.wrap);

    const Placement& plain = keyAt(m, "Main", 2, 4)->place;
    // Omitted text fields are compared with a default-constructed TextDef, not with literal
    // numbers, so a deliberate change of a default needs no edit here.
    TextDef defaults;
    EXPECT_EQ(plain.text.text, defaults.text);
    EXPECT_EQ(plain.text.font, defaults.font);
    EXPECT_EQ(plain.text.size, defaults.size);
    EXPECT_EQ(plain.text.color, defaults.color);
    EXPECT_EQ(plain.text.box.width, defaults.box.width);
    EXPECT_EQ(plain.text.align, defaults.align);
    EXPECT_EQ(plain.text.valign, TextVAlign::Top);
    EXPECT_EQ(plain.text.wrap, defaults.wrap);
    EXPECT_EQ(plain.tween, Ease::Linear);
    // "glow" comes first, then the effects list in order.
    Glow magenta{0xFF00FF, 0.5, 4, 8, 3, 2, true, true};
    Glow green;
    green.color = 0x00FF00;
    // The third glow is written without any field of its own and must equal a default-constructed
    // one. Comparing the whole list checks both the order and the absence of extra entries.
    EXPECT_EQ(plain.effects, (std::vector<Glow>{magenta, green, Glow{}}));

    EXPECT_EQ(keyAt(m, "Main", 2, 6)->place.tween, Ease::In);
    EXPECT_EQ(keyAt(m, "Main", 2, 7)->place.tween, Ease::Out);
    EXPECT_EQ(keyAt(m, "Main", 2, 7)->place.x, 7);

    // Without "frames" a symbol is as long as its last keyframe.
    const SymbolDef& kidDef = *m.symbol("Kid");
    EXPECT_EQ(kidDef.frames, 3);
    EXPECT_TRUE(kidDef.className.empty());
    EXPECT_EQ(kidDef.variant, 0);
    // This symbol has no layers, so its length of 3 cannot come from a last keyframe.
    EXPECT_EQ(m.symbol("Empty")->frames, 3);
    EXPECT_TRUE(m.symbol("Empty")->layers.empty());
}

TEST(MovieReader, TheExampleOfTheFormatDocumentLoadsWithoutProblems) {
    std::string doc = readText(kDataDir + "/../../docs/movie-format.md");
    // The heading is found first, and the search for the code block starts from it, so JSON
    // snippets earlier in the document are passed over.
    auto section = doc.find("## A complete example");
    ASSERT_NE(section, std::string::npos);
    auto begin = doc.find("```json\n", section);
    ASSERT_NE(begin, std::string::npos);
    // Skips the 8 characters of the opening fence: three backticks, the four letters of "json" and
    // the line break.
    begin += 8;
    auto end = doc.find("\n```", begin);
    ASSERT_NE(end, std::string::npos);
    // The newline before the closing fence is left out of the text; JSON does not need it.
    ParseResult r = parse(doc.substr(begin, end - begin), "Volume1/Lesson1/example.movie");
    ASSERT_NE(r.movie, nullptr);
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    const MovieData& m = *r.movie;
    EXPECT_EQ(m.root, "Screen");
    EXPECT_EQ(m.shapes.size(), 3u);
    const SymbolDef& screen = *m.symbol("Screen");
    EXPECT_EQ(screen.frames, 40);
    EXPECT_EQ(screen.layers.size(), 4u);
    EXPECT_EQ(screen.labels.at("ready"), 40);
    EXPECT_EQ(keyFrames(m, "Star", 0), (std::vector<int>{1, 10, 20}));
    EXPECT_EQ(keyAt(m, "Screen", 2, 1)->place.tween, Ease::Out);
    EXPECT_EQ(keyAt(m, "Screen", 2, 1)->place.effects.size(), 1u);
}

TEST(MovieReader, RecordsItsNameAsThePathAndItsFolder) {
    const std::string movie = readText(kDataDir + "/movies/minimal.movie");
    struct Case {
        const char* name;
        const char* dir;
    } cases[] = {{"Volume1/Lesson1/a.movie", "Volume1/Lesson1/"}, {"main.movie", ""}, {"/tmp/x/a.movie", "/tmp/x/"}};
    // The folder is the name up to and including its last slash. A bare main.movie therefore has
    // an empty folder, and a name that starts with a slash keeps it.
    for (const Case& c : cases) {
        ParseResult r = parse(movie, c.name);
        ASSERT_NE(r.movie, nullptr);
        EXPECT_EQ(r.movie->path, c.name);
        EXPECT_EQ(r.movie->dir, c.dir);
    }
}

TEST(MovieReader, KeyframesAreSortedAndTheFirstOfTwoAtOneFrameWins) {
    Json j = baseMovie();
    // The frames come in the order 9, 3, 1, 3, 9. Sorting must not let a later keyframe overtake
    // an earlier one at the same frame, or "second" would win at frame 3. The entries at 9 have no
    // "place" and so place nothing, but they still hold their frame and count as duplicates.
    j[ptr("/symbols/Main/layers/0")] = Json::parse(R"([
        {"frame": 9}, {"frame": 3, "place": {"name": "first", "symbol": "Kid"}},
        {"frame": 1, "place": {"name": "a", "symbol": "Kid"}},
        {"frame": 3, "place": {"name": "second", "symbol": "Kid"}}, {"frame": 9}])");
    ParseResult r = parse(j.dump());
    ASSERT_NE(r.movie, nullptr);
    expectLines(r.problems,
                {"symbol \"Main\": layer 1: keyframe 3: a second keyframe at this frame (skipped)",
                 "symbol \"Main\": layer 1: keyframe 9: a second keyframe at this frame (skipped)"},
                "movie lesson/t.movie: ");
    EXPECT_EQ(keyFrames(*r.movie, "Main", 0), (std::vector<int>{1, 3, 9}));
    EXPECT_EQ(keyAt(*r.movie, "Main", 0, 3)->place.name, "first");
}

TEST(MovieReader, AcceptsTheWrittenFormsOfNumbersAndColours) {
    // The cases are unusual but valid spellings, so besides the expected value each of them must
    // leave the problem list empty. The number 16777215 is 0xFFFFFF, the highest colour there is.
    struct Case {
        const char* what;
        const char* pointer;
        Json value;
        std::function<void(const MovieData&)> check;
    } cases[] = {
        {"a frame with a zero fraction", "/symbols/Main/layers/0/1/frame", 7.0,
         [](const MovieData& m) { EXPECT_EQ(keyFrames(m, "Main", 0), (std::vector<int>{1, 7})); }},
        {"a frame with an exponent", "/symbols/Main/layers/0/1/frame", Json::parse("1e1"),
         [](const MovieData& m) { EXPECT_EQ(keyFrames(m, "Main", 0), (std::vector<int>{1, 10})); }},
        {"a lower-case colour", "/symbols/Main/layers/1/0/place/glow", Json::parse(R"({"color": "#a0b1c2"})"),
         [](const MovieData& m) { EXPECT_EQ(keyAt(m, "Main", 1, 1)->place.effects.at(0).color, 0xA0B1C2u); }},
        {"a colour as a number", "/symbols/Main/layers/1/0/place/glow", Json::parse(R"({"color": 16777215})"),
         [](const MovieData& m) { EXPECT_EQ(keyAt(m, "Main", 1, 1)->place.effects.at(0).color, 0xFFFFFFu); }},
        {"an explicit place of null", "/symbols/Main/layers/0/1/place", nullptr,
         [](const MovieData& m) { EXPECT_TRUE(keyAt(m, "Main", 0, 5)->empty); }},
        {"a tween of none", "/symbols/Main/layers/0/0/place/tween", "none",
         [](const MovieData& m) { EXPECT_EQ(keyAt(m, "Main", 0, 1)->place.tween, Ease::None); }},
        {"a sound leaving the movie's folder but not the application's", "/symbols/Main/sounds/2", "../b.mp3",
         [](const MovieData& m) { EXPECT_EQ(m.symbol("Main")->sounds.at(2).at(0), "../b.mp3"); }},
        {"a variant written as a float", "/symbols/Main/variant", 4.0,
         [](const MovieData& m) { EXPECT_EQ(m.symbol("Main")->variant, 4); }},
        {"a class of an empty string", "/symbols/Main/class", "",
         [](const MovieData& m) { EXPECT_TRUE(m.symbol("Main")->className.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json j = baseMovie();
        // Replaces the value at the pointer or creates it: the base movie has no glow, tween,
        // variant or class, so those cases add the key.
        j[Json::json_pointer(c.pointer)] = c.value;
        ParseResult r = parse(j.dump());
        ASSERT_NE(r.movie, nullptr);
        EXPECT_TRUE(r.problems.empty()) << r.problems.front();
        c.check(*r.movie);
    }
}

TEST(MovieReader, NamesEachKeyItDoesNotKnowAndIgnoresIt) {
    // A misspelt key (or one of an older version of the format) is named and
    // skipped; keys that start with '_' are the tools' own and pass unremarked.
    Json j = baseMovie();
    j["_tool"] = {{"version", 3}};
    j[ptr("/symbols/Main/layers/0/0/place/_note")] = "kept for people";
    // The base movie has no "stage", so this creates one holding only the unknown key; the missing
    // size and rate are not reported as problems.
    j[ptr("/stage/colour")] = "blue";
    j[ptr("/symbols/Main/comment")] = Json::array({1, 2});
    j[ptr("/symbols/Main/layers/0/0/place/takePointer")] = false;
    // A channel belongs inside "multiply" or "add", so "red" directly under "color" is unknown,
    // while the "red" inside "add" is read and the unknown "cyan" beside it does no harm.
    j[ptr("/symbols/Main/layers/0/0/place/color")] = {{"red", 0.5}, {"add", {{"red", 9}, {"cyan", 1}}}};
    j[ptr("/symbols/Main/layers/0/0/easing")] = 4;
    j[ptr("/symbols/Main/actions/4")] = {{"playFrom", "go"}, {"showframe", 1}};
    j[ptr("/shapes/dot/author")] = nullptr;
    // The three bytes in front are a UTF-8 byte order mark, which the reader has to accept without
    // a word.
    ParseResult r = parse("\xEF\xBB\xBF" + j.dump());
    ASSERT_NE(r.movie, nullptr);
    const std::string at = "movie lesson/t.movie: ";
    const std::string key1 = at + "symbol \"Main\": layer 1: keyframe 1: ";
    std::vector<std::string> expected = {
        at + "stage: unknown key \"colour\" (ignored)",
        at + "shape \"dot\": unknown key \"author\" (ignored)",
        at + "symbol \"Main\": unknown key \"comment\" (ignored)",
        key1 + "unknown key \"easing\" (ignored)",
        key1 + "unknown key \"takePointer\" (ignored)",
        key1 + "color: unknown key \"red\" (ignored)",
        key1 + "color: add: unknown key \"cyan\" (ignored)",
        at + "symbol \"Main\": actions of frame 4: unknown key \"showframe\" (ignored)",
    };
    std::vector<std::string> got = r.problems;
    // Both lists are sorted, so the test fixes which lines appear and how often, but not their
    // order.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    // What the file says with keys it knows still counts.
    const Keyframe* key = keyAt(*r.movie, "Main", 0, 1);
    // The misspelt "takePointer": false must not reach the real setting, which keeps its default
    // of true.
    EXPECT_TRUE(key->place.takesPointer);
    EXPECT_EQ(key->place.color.add.red, 9);
    EXPECT_EQ(key->place.color.multiply.red, 1);
    EXPECT_EQ(r.movie->symbol("Main")->actions.at(4).at(0).kind, FrameAction::Kind::PlayFrom);
    EXPECT_EQ(keyFrames(*r.movie, "Main", 0), (std::vector<int>{1, 5}));
}

// Placements refer to symbols by id and are not expanded while reading, so a cycle is legal and
// must not make the reader run on without end. A places itself and B, and B places A again; the
// reference to B holds although B is defined after A.
TEST(MovieReader, SymbolsMayReferToThemselvesAndEachOtherInCycles) {
    ParseResult r = parse(R"({"format": 2, "root": "A", "symbols": {
        "A": {"layers": [[{"frame": 1, "place": {"name": "self", "symbol": "A"}}],
                         [{"frame": 1, "place": {"name": "b", "symbol": "B"}}]]},
        "B": {"layers": [[{"frame": 1, "place": {"name": "a", "symbol": "A"}}]]}}})");
    ASSERT_NE(r.movie, nullptr);
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(keyAt(*r.movie, "B", 0, 1)->place.ref, "A");
}

TEST(MovieReader, TheDepthLimitCountsOnlyBracketsOutsideStrings) {
    // 64 levels in all is the most a file may have.
    Json j = baseMovie();
    // The document's own object is the first level, so 63 nested lists inside it make exactly 64.
    std::string deep = std::string(63, '[') + std::string(63, ']');
    std::string bytes = j.dump();
    // Inserting one byte before the end puts the new key inside the final closing brace.
    bytes.insert(bytes.size() - 1, ",\"_deep\":" + deep);
    ParseResult ok = parse(bytes);
    EXPECT_NE(ok.movie, nullptr);
    EXPECT_TRUE(ok.problems.empty());

    // Stepping back over the final brace and the 63 closing brackets lands between the innermost
    // '[' and ']'. The pair added there is the 65th level, one too many.
    bytes.insert(bytes.size() - 1 - deep.size() / 2, "[]");
    ParseResult deeper = parse(bytes);
    EXPECT_EQ(deeper.movie, nullptr);

    // The quote in the middle is written out as \" by dump(). A depth count that did not honour
    // the escape would think the string had ended there and count the 1001 braces after it. The
    // name is 1000 + 2 + 1000 = 2002 bytes long.
    j[ptr("/symbols/Main/layers/0/0/place/name")] = std::string(1000, '[') + "\"{" + std::string(1000, '{');
    ParseResult inString = parse(j.dump());
    ASSERT_NE(inString.movie, nullptr);
    EXPECT_TRUE(inString.problems.empty());
    EXPECT_EQ(keyAt(*inString.movie, "Main", 0, 1)->place.name.size(), 2002u);
}

// ---- Files that cannot be used ---------------------------------------------

TEST(MovieReader, RefusesAFileThatCannotBeUsedWithOneLine) {
    // Writes n items separated by commas, with the item's number put in where the format asks for
    // it; a format without %zu simply ignores the argument. An item is cut at 63 characters, so
    // the formats must stay short.
    auto many = [](const char* itemFormat, std::size_t n) {
        std::string s;
        char buf[64];
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, itemFormat, i);
            if (i) s += ',';
            s += buf;
        }
        return s;
    };
    // One more symbol than allowed. The root s0 is among them, so the count is the only thing
    // wrong with the file.
    std::string manySymbols = R"({"format": 2, "root": "s0", "symbols": {)" + many(R"("s%zu": {})", 10001) + "}}";
    std::string manyShapes =
        R"({"format": 2, "root": "A", "symbols": {"A": {}}, "shapes": {)" + many(R"("h%zu": {})", 10001) + "}}";
    // The 50001 and 50000 keyframes make 100001 in all, while neither layer alone is over the
    // limit, so the count must run across layers. The repeats at one frame bring no lines of their
    // own: the refusal is the single line expected.
    std::string manyKeys = R"({"format": 2, "root": "A", "symbols": {"A": {"layers": [[)" +
                           many(R"({"frame": 1})", 50001) + "],[" + many(R"({"frame": 2})", 50000) + "]]}}}";
    std::string manyLayers =
        R"({"format": 2, "root": "A", "symbols": {"A": {"layers": [)" + many("[]", 1001) + "]}}}";
    // The zeros alone are one more than the limit on values, before the enclosing list is counted.
    std::string manyValues = "[" + many("0", limits::MaxJsonValues + 1) + "]";

    // The table also shows which check comes first. The nesting cases are not valid JSON, since
    // their brackets stay open, yet they are refused for depth, so depth is judged before syntax.
    // The truncated text is 22 bytes long, and the error is placed at column 23, just past its
    // end. A root symbol that is skipped gives two lines: the reason for the skip, then the
    // refusal it leads to.
    struct Case {
        const char* what;
        // Held as std::string because some inputs contain NUL bytes; the binary case gives its
        // length of 10 explicitly, or the text would end at the first NUL.
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", {"empty file (not loaded)"}},
        {"blank", " \n\t", {"not JSON: parse error at line 2, column 2: syntax error while parsing value*"}},
        {"truncated", "{\"format\": 2, \"root\": ", {"not JSON: parse error at line 1, column 23:*"}},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), {"not JSON: parse error at line 1, column 1:*"}},
        {"a comment", "{\"format\": 2 // one\n}", {"not JSON:*"}},
        {"a trailing comma", "{\"format\": 2,}", {"not JSON:*"}},
        {"NaN", R"({"format": 2, "root": "A", "symbols": {"A": {"frames": NaN}}})", {"not JSON:*"}},
        {"an overflowing number", R"({"format": 2, "x": 1e400})", {"not JSON:*number overflow*"}},
        {"invalid UTF-8", "{\"format\": 2, \"root\": \"\xFF\"}", {"not JSON:*"}},
        {"a list", "[1, 2]", {"not a movie: the document is a list, not an object (not loaded)"}},
        {"a number", "42", {"not a movie: the document is 42, not an object (not loaded)"}},
        {"no format", R"({"root": "A", "symbols": {"A": {}}})", {"no \"format\" version (not loaded)"}},
        {"format 1", R"({"format": 1, "root": "A", "symbols": {"A": {}}})",
         {"format 1 is not supported (this program reads format 2) (not loaded)"}},
        {"format as a string", R"({"format": "1", "root": "A", "symbols": {"A": {}}})",
         {"format \"1\" is not supported (this program reads format 2) (not loaded)"}},
        {"format 1.5", R"({"format": 1.5, "root": "A", "symbols": {"A": {}}})",
         {"format 1.5 is not supported (this program reads format 2) (not loaded)"}},
        {"no root", R"({"format": 2, "symbols": {"A": {}}})", {"no \"root\" symbol named (not loaded)"}},
        {"a root that is not a string", R"({"format": 2, "root": 1, "symbols": {"A": {}}})",
         {"no \"root\" symbol named (not loaded)"}},
        {"an empty root", R"({"format": 2, "root": "", "symbols": {"A": {}}})", {"no \"root\" symbol named (not loaded)"}},
        {"no symbols", R"({"format": 2, "root": "A"})", {"no \"symbols\" object (not loaded)"}},
        {"symbols as a list", R"({"format": 2, "root": "A", "symbols": [{}]})", {"no \"symbols\" object (not loaded)"}},
        {"an undefined root", R"({"format": 2, "root": "A", "symbols": {"B": {}}})",
         {"the root symbol \"A\" is not defined (not loaded)"}},
        {"a root that was skipped", R"({"format": 2, "root": "A", "symbols": {"A": []}})",
         {"symbol \"A\": a list, not an object (skipped)", "the root symbol \"A\" is not defined (not loaded)"}},
        {"100000 brackets", std::string(100000, '['), {"file nested deeper than 64 levels (not loaded)"}},
        {"65 objects", many("{\"a%zu\":", 65), {"file nested deeper than 64 levels (not loaded)"}},
        {"too many values", manyValues, {"file holds more than 4000000 values (not loaded)"}},
        {"too large", std::string(limits::MaxFileBytes + 1, ' '),
         {"file of 67108865 bytes is larger than the limit of 67108864 (not loaded)"}},
        {"too many symbols", manySymbols, {"10001 symbols, more than the limit of 10000 (not loaded)"}},
        {"too many shapes", manyShapes, {"10001 shapes, more than the limit of 10000 (not loaded)"}},
        {"too many keyframes", manyKeys, {"100001 keyframes, more than the limit of 100000 (not loaded)"}},
        {"too many layers", manyLayers, {"symbol \"A\": 1001 layers, more than the limit of 1000 (not loaded)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Going through parse() also checks that the last line ends in "(not loaded)", which the
        // patterns ending in '*' leave open.
        ParseResult r = parse(c.bytes, "bad.movie");
        EXPECT_EQ(r.movie, nullptr);
        expectLines(r.problems, c.lines, "movie bad.movie: ");
    }
}

TEST(MovieReader, EveryTruncationOfAGoodFileIsRefusedWithOneLine) {
    const std::string full = readText(kDataDir + "/movies/full.movie");
    // Guards against a missing data file: readText() would return an empty string, and the loop
    // below would then have nothing to check.
    ASSERT_GT(full.size(), 1000u);
    // Cuts off the white space at the end. A prefix that lacked only that would still be a
    // complete document and would load, against what the loop expects.
    std::string trimmed = full.substr(0, full.find_last_not_of(" \n") + 1);
    for (std::size_t n = 0; n < trimmed.size(); ++n) {
        // Calls parseMovie directly, so the shared invariants are not checked for the prefixes;
        // the fatal checks below stop at the first length that goes wrong and print it.
        ParseResult r = parseMovie(trimmed.substr(0, n), "cut.movie");
        ASSERT_EQ(r.movie, nullptr) << n;
        ASSERT_EQ(r.problems.size(), 1u) << n;
        // A search from position 0 that must return 0 acts as a test for a prefix. Nothing at all
        // counts as an empty file, while any longer cut is a JSON error.
        ASSERT_EQ(r.problems[0].rfind(n == 0 ? "movie cut.movie: empty file" : "movie cut.movie: not JSON: ", 0), 0u)
            << r.problems[0];
    }
    // The untruncated text does load, so the refusals above come from the cut and not from some
    // other fault in the file.
    EXPECT_NE(parse(trimmed).movie, nullptr);
}

// ---- Elements that are skipped ---------------------------------------------

namespace {

// One edit to the base movie, with the exact problem lines it must cause and an optional look at
// the movie that remains.
struct ElementCase {
    const char* what;
    std::function<void(Json&)> edit;
    std::vector<std::string> lines;  // without the "movie lesson/t.movie: " prefix
    // May be null when the lines alone say enough; runElementCases() tests for that before calling
    // it.
    std::function<void(const MovieData&)> check;
};

// The returned edit runs later, when the arguments may be gone, so the pointer text is copied into
// the closure. One case passes the c_str() of a temporary string and depends on this copy.
std::function<void(Json&)> set(const char* pointer, Json value) {
    return [p = std::string(pointer), value](Json& j) { j[Json::json_pointer(p)] = value; };
}

// Takes the parent's pointer and the key separately, because a member is removed through the
// object that holds it.
std::function<void(Json&)> erase(const char* pointer, const char* key) {
    return [p = std::string(pointer), k = std::string(key)](Json& j) { j[Json::json_pointer(p)].erase(k); };
}

const char* kKey1 = "/symbols/Main/layers/0/0";
const char* kPlace1 = "/symbols/Main/layers/0/0/place";

// Checks the usual result of breaking the first keyframe of the first layer: it is gone as a whole
// and its neighbour at frame 5 is untouched.
void layer1Lost1(const MovieData& m) { EXPECT_EQ(keyFrames(m, "Main", 0), (std::vector<int>{5})); }

void runElementCases(const std::vector<ElementCase>& cases) {
    for (const ElementCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so one edit cannot leak into the next.
        Json j = baseMovie();
        c.edit(j);
        ParseResult r = parse(j.dump());
        // Leaves the whole helper, so the cases after a failing one are not run; going on would
        // mean reading through a null movie.
        ASSERT_NE(r.movie, nullptr);
        expectLines(r.problems, c.lines, "movie lesson/t.movie: ");
        if (c.check) c.check(*r.movie);
        // The rest of the movie is still there.
        EXPECT_NE(r.movie->symbol("Main"), nullptr);
    }
}

}  // namespace

TEST(MovieReader, SkipsAKeyframeWithABadPlacement) {
    // Messages count layers from 1 and pointers from 0, so layers/0 in an edit is "layer 1" in the
    // expected line.
    const std::string at = "symbol \"Main\": layer 1: keyframe 1: ";
    // One bad field costs the whole keyframe, not just the field, and gives one line naming the
    // value and what was allowed. A placement must name exactly one of symbol, shape and text, so
    // both a second one and none at all are refused. The tint 16777216 is one above the highest
    // colour, 0xFFFFFF.
    runElementCases({
        {"x as a string", set("/symbols/Main/layers/0/0/place/x", "abc"), {at + "x \"abc\" is not a number (skipped)"},
         layer1Lost1},
        {"x too far", set("/symbols/Main/layers/0/0/place/x", 2e6),
         {at + "x 2000000 is out of range (-1000000 to 1000000) (skipped)"}, layer1Lost1},
        {"y too far the other way", set("/symbols/Main/layers/0/0/place/y", -1e300),
         {at + "y -1e+300 is out of range (-1000000 to 1000000) (skipped)"}, layer1Lost1},
        {"a huge scale", set("/symbols/Main/layers/0/0/place/scaleY", -1001),
         {at + "scaleY -1001 is out of range (-1000 to 1000) (skipped)"}, layer1Lost1},
        {"an alpha above 1", set("/symbols/Main/layers/0/0/place/alpha", 1.5),
         {at + "alpha 1.5 is out of range (0 to 1) (skipped)"}, layer1Lost1},
        {"a huge rotation", set("/symbols/Main/layers/0/0/place/rotation", 1e7),
         {at + "rotation 10000000 is out of range (-1000000 to 1000000) (skipped)"}, layer1Lost1},
        {"visible as a number", set("/symbols/Main/layers/0/0/place/visible", 1),
         {at + "visible 1 is not true or false (skipped)"}, layer1Lost1},
        {"takesPointer as a string", set("/symbols/Main/layers/0/0/place/takesPointer", "no"),
         {at + "takesPointer \"no\" is not true or false (skipped)"}, layer1Lost1},
        {"childrenTakePointer as null", set("/symbols/Main/layers/0/0/place/childrenTakePointer", nullptr),
         {at + "childrenTakePointer null is not true or false (skipped)"}, layer1Lost1},
        {"a name that is a number", set("/symbols/Main/layers/0/0/place/name", 5),
         {at + "name 5 is not a string (skipped)"}, layer1Lost1},
        {"an unknown symbol", set("/symbols/Main/layers/0/0/place/symbol", "Nope"),
         {at + "unknown symbol \"Nope\" (skipped)"}, layer1Lost1},
        {"a symbol id that is a list", set("/symbols/Main/layers/0/0/place/symbol", Json::array()),
         {at + "symbol a list is not a string (skipped)"}, layer1Lost1},
        {"an unknown shape", set("/symbols/Main/layers/1/0/place/shape", "foo"),
         {"symbol \"Main\": layer 2: keyframe 1: unknown shape \"foo\" (skipped)"},
         [](const MovieData& m) { EXPECT_TRUE(keyFrames(m, "Main", 1).empty()); }},
        {"both a symbol and a shape", set("/symbols/Main/layers/0/0/place/shape", "dot"),
         {at + "names more than one of symbol, shape and text (skipped)"}, layer1Lost1},
        {"nothing to place", erase(kPlace1, "symbol"), {at + "places nothing (no symbol, shape or text) (skipped)"},
         layer1Lost1},
        {"an unknown tween", set("/symbols/Main/layers/0/0/place/tween", "bounce"),
         {at + "tween \"bounce\" is not one of none, linear, in, out, inout (skipped)"}, layer1Lost1},
        {"a tween that is not a string", set("/symbols/Main/layers/0/0/place/tween", true),
         {at + "tween true is not one of none, linear, in, out, inout (skipped)"}, layer1Lost1},
        {"a colour that is a string", set("/symbols/Main/layers/0/0/place/color", "red"),
         {at + "color \"red\" is not an object (skipped)"}, layer1Lost1},
        {"a huge multiplier", set("/symbols/Main/layers/0/0/place/color", {{"multiply", {{"red", 100}}}}),
         {at + "color: multiply: red 100 is out of range (-16 to 16) (skipped)"}, layer1Lost1},
        {"a bad offset", set("/symbols/Main/layers/0/0/place/color", {{"add", {{"alpha", "max"}}}}),
         {at + "color: add: alpha \"max\" is not a number (skipped)"}, layer1Lost1},
        {"a tint that is a word", set("/symbols/Main/layers/0/0/place/color", {{"tint", "orange"}}),
         {at + "color: tint \"orange\" is not a colour (\"#RRGGBB\") (skipped)"}, layer1Lost1},
        {"a tint colour too large", set("/symbols/Main/layers/0/0/place/color", {{"tint", 16777216}}),
         {at + "color: tint 16777216 is not a colour (\"#RRGGBB\") (skipped)"}, layer1Lost1},
        {"a tint amount above 1", set("/symbols/Main/layers/0/0/place/color", {{"tint", "#FF0000"}, {"amount", 2}}),
         {at + "color: amount 2 is out of range (0 to 1) (skipped)"}, layer1Lost1},
        {"a placement that is a number", set(kPlace1, 3), {at + "place 3 is not an object (skipped)"}, layer1Lost1},
    });
}

TEST(MovieReader, SkipsAKeyframeWhoseFrameIsBad) {
    const std::string at = "symbol \"Main\": layer 1: ";
    // The wording depends on whether a usable frame number was read. Without one the keyframe is
    // named by its position in the list, as in "keyframe #1"; with one it is named by the frame,
    // as in "keyframe 11", which is a valid number but lies past the symbol's 10 frames. A number
    // too big for 64 bits arrives as a floating-point value and is printed as 1e+20.
    runElementCases({
        {"frame 0", set("/symbols/Main/layers/0/0/frame", 0),
         {at + "keyframe #1: frame 0 is out of range (1 to 100000) (skipped)"}, layer1Lost1},
        {"a negative frame", set("/symbols/Main/layers/0/0/frame", -3),
         {at + "keyframe #1: frame -3 is out of range (1 to 100000) (skipped)"}, layer1Lost1},
        {"a frame with a fraction", set("/symbols/Main/layers/0/0/frame", 2.5),
         {at + "keyframe #1: frame 2.5 is not a whole number (skipped)"}, layer1Lost1},
        {"a frame as a string", set("/symbols/Main/layers/0/0/frame", "1"),
         {at + "keyframe #1: frame \"1\" is not a whole number (skipped)"}, layer1Lost1},
        {"a frame beyond 2^63", set("/symbols/Main/layers/0/0/frame", Json::parse("99999999999999999999")),
         {at + "keyframe #1: frame 1e+20 is not a whole number (skipped)"}, layer1Lost1},
        {"no frame", erase(kKey1, "frame"), {at + "keyframe #1: no \"frame\" (skipped)"}, layer1Lost1},
        {"a frame past the symbol's end", set("/symbols/Main/layers/0/0/frame", 11),
         {at + "keyframe 11: beyond the last frame 10 (skipped)"}, layer1Lost1},
        {"a keyframe that is a string", set(kKey1, "k"), {at + "keyframe #1: \"k\", not an object (skipped)"},
         layer1Lost1},
        {"a second keyframe at one frame", set("/symbols/Main/layers/0/0/frame", 5),
         {at + "keyframe 5: a second keyframe at this frame (skipped)"},
         [](const MovieData& m) {
             layer1Lost1(m);
             // The edit moves the first keyframe, which has no x, to frame 5, where the original
             // one has x 50. Reading 0 shows that the earlier one in the file was kept.
             EXPECT_EQ(keyAt(m, "Main", 0, 5)->place.x, 0);  // the one written first
         }},
    });
}

TEST(MovieReader, SkipsAKeyframeWithABadTextDefinition) {
    const std::string at = "symbol \"Main\": layer 2: keyframe 1: ";
    // Replaces the whole placement, so the shape it had does not clash with the new text. A braced
    // list of pairs that start with a string becomes a JSON object, while a list of bare numbers,
    // as in the box cases, becomes an array.
    auto text = [](Json def) { return set("/symbols/Main/layers/1/0/place", {{"name", "t"}, {"text", def}}); };
    // The layer still exists but has no keyframes left; keyFrames() would return {-1} and fail
    // this check if the layer itself had gone.
    auto lost = [](const MovieData& m) { EXPECT_TRUE(keyFrames(m, "Main", 1).empty()); };
    // The words are easy to mix up: "middle" is valid for the vertical alignment and "center" for
    // the horizontal one, and each is refused in the other's place. The long text is 65537 bytes,
    // one over the limit, and the string holding a NUL is built with its length so that the NUL
    // survives.
    runElementCases({
        {"size 0", text({{"size", 0}}), {at + "text: size 0 is out of range (1 to 1000) (skipped)"}, lost},
        {"an unknown alignment",
         text({{"align", "middle"}}),
         {at + "text: align \"middle\" is not one of left, center, right (skipped)"},
         lost},
        {"an unknown vertical alignment",
         text({{"valign", "center"}}),
         {at + "text: valign \"center\" is not one of top, middle, bottom (skipped)"},
         lost},
        {"a box of three numbers",
         text({{"box", {1, 2, 3}}}),
         {at + "text: box is not [x, y, width, height] (width and height 0 to 1000000) (skipped)"},
         lost},
        {"a box of negative width",
         text({{"box", {0, 0, -5, 10}}}),
         {at + "text: box is not [x, y, width, height] (width and height 0 to 1000000) (skipped)"},
         lost},
        {"a box holding a string",
         text({{"box", {0, "0", 5, 10}}}),
         {at + "text: box is not [x, y, width, height] (width and height 0 to 1000000) (skipped)"},
         lost},
        {"a short colour",
         text({{"color", "#12345"}}),
         {at + "text: color \"#12345\" is not a colour (\"#RRGGBB\") (skipped)"},
         lost},
        {"a colour without #",
         text({{"color", "123456"}}),
         {at + "text: color \"123456\" is not a colour (\"#RRGGBB\") (skipped)"},
         lost},
        {"an empty font", text({{"font", ""}}), {at + "text: font is empty (skipped)"}, lost},
        {"text that is a number", text({{"text", 5}}), {at + "text: text 5 is not a string (skipped)"}, lost},
        {"text too long",
         text({{"text", std::string(limits::MaxTextBytes + 1, 'a')}}),
         {at + "text: text is 65537 bytes long, more than 65536 (skipped)"},
         lost},
        {"text holding NUL",
         text({{"text", std::string("a\0b", 3)}}),
         {at + "text: holds a NUL character (skipped)"},
         lost},
        {"bold as a string",
         text({{"bold", "yes"}}),
         {at + "text: bold \"yes\" is not true or false (skipped)"},
         lost},
        {"a text that is a string", text("hello"), {at + "text \"hello\" is not an object (skipped)"}, lost},
    });
}

TEST(MovieReader, SkipsABadEffectAndKeepsItsKeyframe) {
    const std::string at = "symbol \"Main\": layer 1: keyframe 1: ";
    // Builds a check that the keyframe is still there and holds n effects; n is captured by value
    // because the check runs after this call has returned.
    auto effects = [](std::size_t n) {
        return [n](const MovieData& m) {
            ASSERT_NE(keyAt(m, "Main", 0, 1), nullptr);
            EXPECT_EQ(keyAt(m, "Main", 0, 1)->place.effects.size(), n);
        };
    };
    // Unlike other placement fields, a bad effect is dropped alone. The limit of 16 takes in the
    // "glow" as well: with a glow and a list of 16 there are 17, and the one lost is number 16 of
    // the list, because the messages count list entries and leave the glow out.
    runElementCases({
        {"a glow alpha of 2", set("/symbols/Main/layers/0/0/place/glow", {{"alpha", 2}}),
         {at + "glow: alpha 2 is out of range (0 to 1) (skipped)"}, effects(0)},
        {"a glow quality of 0", set("/symbols/Main/layers/0/0/place/glow", {{"quality", 0}}),
         {at + "glow: quality 0 is out of range (1 to 15) (skipped)"}, effects(0)},
        {"a glow blur too wide", set("/symbols/Main/layers/0/0/place/glow", {{"blurX", 300}}),
         {at + "glow: blurX 300 is out of range (0 to 255) (skipped)"}, effects(0)},
        {"a glow that is a list", set("/symbols/Main/layers/0/0/place/glow", Json::array()),
         {at + "glow: a list is not an object (skipped)"}, effects(0)},
        {"an unknown effect type", set("/symbols/Main/layers/0/0/place/effects", Json::parse(R"([{"type": "blur"}, {"color": "#00FF00"}])")),
         {at + "effect 1: unknown effect type \"blur\" (skipped)"},
         [](const MovieData& m) {
             // The refused blur does not take its neighbour with it, and an entry without a "type"
             // is read as a glow.
             ASSERT_EQ(keyAt(m, "Main", 0, 1)->place.effects.size(), 1u);
             EXPECT_EQ(keyAt(m, "Main", 0, 1)->place.effects[0].color, 0x00FF00u);
         }},
        {"an effect type that is a number", set("/symbols/Main/layers/0/0/place/effects", Json::parse(R"([{"type": 1}])")),
         {at + "effect 1: type 1 is not a string (skipped)"}, effects(0)},
        {"an effect that is a number", set("/symbols/Main/layers/0/0/place/effects", Json::parse("[5, {}]")),
         {at + "effect 1: 5, not an object (skipped)"}, effects(1)},
        {"effects that are a string", set("/symbols/Main/layers/0/0/place/effects", "glow"),
         {at + "effects \"glow\" is not a list (ignored)"}, effects(0)},
        {"seventeen effects", set("/symbols/Main/layers/0/0/place/effects", Json(std::vector<Json>(17, Json::object()))),
         {at + "effect 17: more than 16 effects (skipped)"}, effects(16)},
        {"a glow and sixteen effects",
         [](Json& j) {
             j[ptr("/symbols/Main/layers/0/0/place/glow")] = Json::object();
             j[ptr("/symbols/Main/layers/0/0/place/effects")] = Json(std::vector<Json>(16, Json::object()));
         },
         {at + "effect 16: more than 16 effects (skipped)"}, effects(16)},
    });
}

TEST(MovieReader, AGlowThatSpreadsTooFarIsDrawnWithinTheBound) {
    const std::string at = "symbol \"Main\": layer 1: keyframe 1: ";
    auto glowIs = [](double blur, int quality) {
        return [blur, quality](const MovieData& m) {
            const auto& effects = keyAt(m, "Main", 0, 1)->place.effects;
            ASSERT_EQ(effects.size(), 1u);
            // The larger of the two blurs is compared because the cases set one axis or both, and
            // the wider one decides how far the glow spreads.
            EXPECT_DOUBLE_EQ(std::max(effects[0].blurX, effects[0].blurY), blur);
            EXPECT_EQ(effects[0].quality, quality);
        };
    };
    // The spread is blur times quality and may reach 192. Quality is lowered first: 60 at 5 is 300
    // and at 4 still 240, so 3 is used, giving 180. Blur is cut only when quality 1 is not enough,
    // so 255 becomes 192. The last case, 24 at 8, is exactly 192 and passes without a line.
    runElementCases({
        {"the widest and finest glow", set("/symbols/Main/layers/0/0/place/glow", {{"blurX", 255}, {"blurY", 255}, {"quality", 15}, {"strength", 255}}),
         {at + "glow: blur 255 at quality 15 spreads further than 192 (blur 192 at quality 1 used)"}, glowIs(192, 1)},
        {"fewer passes are enough", set("/symbols/Main/layers/0/0/place/effects", Json::parse(R"([{"blurY": 60, "quality": 5}])")),
         {at + "effect 1: blur 60 at quality 5 spreads further than 192 (blur 60 at quality 3 used)"}, glowIs(60, 3)},
        {"a glow within the bound", set("/symbols/Main/layers/0/0/place/glow", {{"blurX", 24}, {"quality", 8}}), {},
         glowIs(24, 8)},
    });
}

TEST(MovieReader, SkipsABadShapeAndThePlacementsOfIt) {
    // A shape that was defined but failed is reported differently from one that was not defined at
    // all, so the reader must remember the failures. When the whole "shapes" value is a list,
    // nothing was defined and the placement says "unknown shape" instead.
    const std::string keyLine = "symbol \"Main\": layer 2: keyframe 1: shape \"dot\" could not be used (skipped)";
    auto lost = [](const MovieData& m) {
        EXPECT_EQ(m.shape("dot"), nullptr);
        EXPECT_TRUE(keyFrames(m, "Main", 1).empty());
    };
    // Each fault in the shape costs a second line for the placement that uses it. The pointer
    // "/shapes/" ends in an empty key and so adds a shape without an id; the dot is left alone and
    // there is no second line. The oversized SVG is 4194305 bytes, one over the limit.
    runElementCases({
        {"SVG that does not parse", set("/shapes/dot/svg", "<svg"), {"shape \"dot\": svg: cannot parse:*", keyLine}, lost},
        {"SVG without a size", set("/shapes/dot/svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><circle r="5"/></svg>)"),
         {"shape \"dot\": svg: *", keyLine}, lost},
        {"an empty SVG", set("/shapes/dot/svg", ""), {"shape \"dot\": svg: empty document (skipped)", keyLine}, lost},
        {"SVG too large", set("/shapes/dot/svg", std::string(limits::MaxSvgBytes + 1, ' ')),
         {"shape \"dot\": svg of 4194305 bytes is larger than the limit of 4194304 (skipped)", keyLine}, lost},
        {"SVG that is a number", set("/shapes/dot/svg", 5), {"shape \"dot\": svg 5 is not a string (skipped)", keyLine},
         lost},
        {"no SVG", set("/shapes/dot", Json::object()), {"shape \"dot\": no \"svg\" (skipped)", keyLine}, lost},
        {"a shape that is a string", set("/shapes/dot", "x"), {"shape \"dot\": \"x\", not an object (skipped)", keyLine},
         lost},
        {"an empty shape id", set("/shapes/", Json::object()), {"a shape with an empty id (skipped)"}, nullptr},
        {"shapes as a list", set("/shapes", Json::array()),
         {"shapes: a list, not an object (ignored)", "symbol \"Main\": layer 2: keyframe 1: unknown shape \"dot\" (skipped)"},
         lost},
    });
}

TEST(MovieReader, NamesTheFilesThatTheImagesOfAShapeRefer) {
    // An image inside a shape is drawn only from the document itself.
    const std::string png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
    Json j = baseMovie();
    // The three images differ in how the reference is written: plain href, xlink:href in single
    // quotes, and xlink:href with spaces around the equals sign. Missing one of these forms would
    // let a file reference pass unnamed.
    j["shapes"]["dot"]["svg"] = std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="-5 -5 10 10">)") +
                                R"(<image href="../../photos/cat.png" width="4" height="4"/>)" +
                                R"(<image xlink:href=')" + png + R"(' width="4" height="4"/>)" +
                                R"(<image x="1" xlink:href = "file:///etc/passwd"/><circle r="5"/></svg>)";
    ParseResult r = parse(j.dump());
    ASSERT_NE(r.movie, nullptr);
    EXPECT_NE(r.movie->shape("dot"), nullptr) << "the shape is kept";
    const std::string at = "movie lesson/t.movie: shape \"dot\": an image names the file ";
    // There are two lines for three images: the embedded data: image brings none, and the other
    // two are named in the order of the document.
    EXPECT_EQ(r.problems, (std::vector<std::string>{at + "\"../../photos/cat.png\", which is not drawn (ignored)",
                                                    at + "\"file:///etc/passwd\", which is not drawn (ignored)"}));
}

TEST(MovieReader, SkipsBadLabelsActionsAndSounds) {
    const std::string main = "symbol \"Main\": ";
    // Actions are resolved against the labels that survived, so a case that loses the label "go"
    // must also report the jump to it at frame 4.
    const std::string lostGo = main + "actions of frame 4: playFrom: unknown label \"go\" (skipped)";
    auto noActionAt4 = [](const MovieData& m) { EXPECT_EQ(m.symbol("Main")->actions.count(4), 0u); };
    auto soundsAt2 = [](std::vector<std::string> want) {
        return [want](const MovieData& m) {
            auto& s = m.symbol("Main")->sounds;
            // A frame without an entry counts as an empty list. The invariants forbid a stored
            // empty list, so a frame that lost its last sound has to lose its entry as well.
            EXPECT_EQ(s.count(2) ? s.at(2) : std::vector<std::string>{}, want);
        };
    };
    // Frame keys are strings here and must be written plainly: "04" is refused although "4" is
    // fine, so two keys cannot mean one frame. For sounds, the folder of lesson/t.movie is one
    // level deep: one ".." reaches the application folder and is accepted elsewhere, while the
    // second in ../../x.mp3 leads out of it. A bad path costs only itself, not the rest of its
    // list.
    runElementCases({
        {"a label past the end", set("/symbols/Main/labels/go", 11),
         {main + "label \"go\": frame 11 is outside the frames 1 to 10 (skipped)", lostGo}, noActionAt4},
        {"a label at a word", set("/symbols/Main/labels/go", "five"),
         {main + "label \"go\": frame \"five\" is not a whole number (skipped)", lostGo}, noActionAt4},
        {"labels as a list", set("/symbols/Main/labels", Json::array({5})),
         {main + "labels a list is not an object (ignored)", lostGo}, noActionAt4},
        {"a label with no name", set("/symbols/Main/labels/", 2), {main + "a label with an empty name (skipped)"},
         nullptr},
        {"actions at frame 0", set("/symbols/Main/actions/0", "stop"),
         {main + "actions: frame \"0\" is not a frame of 1 to 10 (skipped)"}, nullptr},
        {"actions at a frame with a leading zero", set("/symbols/Main/actions/04", "stop"),
         {main + "actions: frame \"04\" is not a frame of 1 to 10 (skipped)"}, nullptr},
        {"actions past the end", set("/symbols/Main/actions/11", "stop"),
         {main + "actions: frame \"11\" is not a frame of 1 to 10 (skipped)"}, nullptr},
        {"actions at a word", set("/symbols/Main/actions/x", "stop"),
         {main + "actions: frame \"x\" is not a frame of 1 to 10 (skipped)"}, nullptr},
        {"actions at a huge frame", set("/symbols/Main/actions/99999999999", "stop"),
         {main + "actions: frame \"99999999999\" is not a frame of 1 to 10 (skipped)"}, nullptr},
        {"an unknown action", set("/symbols/Main/actions/4", "jump"),
         {main + "actions of frame 4: unknown action \"jump\" (skipped)"}, noActionAt4},
        {"a jump past the end", set("/symbols/Main/actions/4", {{"showFrame", 11}}),
         {main + "actions of frame 4: showFrame: 11 is neither a label nor a frame of 1 to 10 (skipped)"}, noActionAt4},
        {"a jump to nothing", set("/symbols/Main/actions/4", {{"playFrom", nullptr}}),
         {main + "actions of frame 4: playFrom: null is neither a label nor a frame of 1 to 10 (skipped)"},
         noActionAt4},
        {"a jump to an unknown label", set("/symbols/Main/actions/4", {{"showFrame", "nolabel"}}),
         {main + "actions of frame 4: showFrame: unknown label \"nolabel\" (skipped)"}, noActionAt4},
        {"two jumps in one", set("/symbols/Main/actions/4", {{"showFrame", 1}, {"playFrom", 2}}),
         {main + "actions of frame 4: names both showFrame and playFrom (skipped)"}, noActionAt4},
        {"an empty action object", set("/symbols/Main/actions/4", Json::object()),
         {main + "actions of frame 4: an action object needs showFrame or playFrom (skipped)"}, noActionAt4},
        {"one bad action in a list", set("/symbols/Main/actions/4", Json::parse(R"(["stop", 5, "play"])")),
         {main + "actions of frame 4: action 2: 5 is not an action (skipped)"},
         [](const MovieData& m) {
             // The bad entry in the middle is reported as action 2, counted from 1, and the two
             // around it keep their order.
             auto& list = m.symbol("Main")->actions.at(4);
             ASSERT_EQ(list.size(), 2u);
             EXPECT_EQ(list[0].kind, FrameAction::Kind::Stop);
             EXPECT_EQ(list[1].kind, FrameAction::Kind::Play);
         }},
        {"actions as a string", set("/symbols/Main/actions", "stop"),
         {main + "actions \"stop\" is not an object (ignored)"},
         [](const MovieData& m) { EXPECT_TRUE(m.symbol("Main")->actions.empty()); }},
        {"an absolute sound", set("/symbols/Main/sounds/2", "/etc/a.mp3"),
         {main + "sounds of frame 2: \"/etc/a.mp3\" is absolute (skipped)"}, soundsAt2({})},
        {"a sound with a backslash", set("/symbols/Main/sounds/2", "a\\b.mp3"),
         {main + "sounds of frame 2: \"a\\\\b.mp3\" holds a backslash (skipped)"}, soundsAt2({})},
        {"a sound outside the application", set("/symbols/Main/sounds/2", "../../x.mp3"),
         {main + "sounds of frame 2: \"../../x.mp3\" leads out of the application folder (skipped)"}, soundsAt2({})},
        {"an empty sound path", set("/symbols/Main/sounds/2", ""),
         {main + "sounds of frame 2: an empty path (skipped)"}, soundsAt2({})},
        {"a sound path naming a folder", set("/symbols/Main/sounds/2", "Sounds/"),
         {main + "sounds of frame 2: \"Sounds/\" names a folder (skipped)"}, soundsAt2({})},
        {"a sound path with NUL", set("/symbols/Main/sounds/2", std::string("a\0.mp3", 6)),
         {main + "sounds of frame 2: \"a\\x00.mp3\" holds a NUL character (skipped)"}, soundsAt2({})},
        {"a sound that is a number", set("/symbols/Main/sounds/2", 5),
         {main + "sounds of frame 2: 5 is not a path (skipped)"}, soundsAt2({})},
        {"one bad sound in a list", set("/symbols/Main/sounds/2", Json::parse(R"(["a.mp3", {}, "b.mp3"])")),
         {main + "sounds of frame 2: an object is not a path (skipped)"}, soundsAt2({"a.mp3", "b.mp3"})},
        {"sounds past the end", set("/symbols/Main/sounds/12", "a.mp3"),
         {main + "sounds: frame \"12\" is not a frame of 1 to 10 (skipped)"}, soundsAt2({"Sounds/a.mp3"})},
        {"sounds as a number", set("/symbols/Main/sounds", 3), {main + "sounds 3 is not an object (ignored)"},
         soundsAt2({})},
    });
}

TEST(MovieReader, SkipsBadSymbolsAndLayersAndIgnoresBadSymbolFields) {
    const std::string main = "symbol \"Main\": ";
    // A bad field of a symbol is replaced by a default, where the same fault in a placement would
    // drop the keyframe. Bad "frames" values fall back to 5, the last keyframe, so the action at
    // frame 10 is then out of range and gives a second line. Ids are made printable for the
    // messages: a line break becomes \x0A, which keeps each problem on one line, and a long id is
    // cut to 60 characters followed by dots.
    runElementCases({
        {"a class that is a number", set("/symbols/Main/class", 5), {main + "class 5 is not a string (ignored)"},
         [](const MovieData& m) { EXPECT_TRUE(m.symbol("Main")->className.empty()); }},
        {"a negative variant", set("/symbols/Main/variant", -1),
         {main + "variant -1 is out of range (0 to 1000000) (0 used)"},
         [](const MovieData& m) { EXPECT_EQ(m.symbol("Main")->variant, 0); }},
        {"frames 0", set("/symbols/Main/frames", 0),
         {main + "frames 0 is out of range (1 to 100000) (5 used)",
          main + "actions: frame \"10\" is not a frame of 1 to 5 (skipped)"},
         [](const MovieData& m) { EXPECT_EQ(m.symbol("Main")->frames, 5); }},
        {"frames as a word", set("/symbols/Main/frames", "ten"),
         {main + "frames \"ten\" is not a whole number (5 used)",
          main + "actions: frame \"10\" is not a frame of 1 to 5 (skipped)"},
         nullptr},
        {"frames beyond the limit", set("/symbols/Main/frames", 100001),
         {main + "frames 100001 is out of range (1 to 100000) (5 used)",
          main + "actions: frame \"10\" is not a frame of 1 to 5 (skipped)"},
         nullptr},
        {"layers as an object", set("/symbols/Main/layers", Json::object()),
         {main + "layers an object is not a list (ignored)"},
         [](const MovieData& m) { EXPECT_TRUE(m.symbol("Main")->layers.empty()); }},
        {"a layer that is a number", set("/symbols/Main/layers/0", 5),
         {main + "layer 1: 5, neither a list of keyframes nor an object (skipped)"},
         [](const MovieData& m) {
             // The skipped layer leaves no gap, so the one holding the dot moves from index 1 to
             // 0, while problem lines go by the position in the file.
             ASSERT_EQ(m.symbol("Main")->layers.size(), 1u);
             EXPECT_EQ(m.symbol("Main")->layers[0].keys.at(0).place.name, "dot");
         }},
        {"a layer object without keys", set("/symbols/Main/layers/0", {{"name", "x"}}),
         {main + "layer 1: no \"keys\" (skipped)"}, nullptr},
        {"a layer object with keys that are no list", set("/symbols/Main/layers/0", {{"keys", 5}}),
         {main + "layer 1: keys 5 is not a list (skipped)"}, nullptr},
        {"a layer name that is a number", set("/symbols/Main/layers/0", {{"name", 3}, {"keys", Json::array()}}),
         {main + "layer 1: name 3 is not a string (skipped)"}, nullptr},
        {"a symbol that is not an object",
         set("/symbols/Kid", 5),
         {"symbol \"Kid\": 5, not an object (skipped)", main + "layer 1: keyframe 1: unknown symbol \"Kid\" (skipped)",
          main + "layer 1: keyframe 5: unknown symbol \"Kid\" (skipped)"},
         [](const MovieData& m) {
             EXPECT_EQ(m.symbol("Kid"), nullptr);
             // Both placements of the missing symbol are gone but their layer stays, hence an
             // empty list and not {-1}.
             EXPECT_TRUE(keyFrames(m, "Main", 0).empty());
         }},
        {"a symbol with an empty id", set("/symbols/", Json::object()), {"a symbol with an empty id (skipped)"}, nullptr},
        {"a symbol id with a line break", set("/symbols/Bad\nId", 5), {"symbol \"Bad\\x0AId\": 5, not an object (skipped)"},
         nullptr},
        {"a very long symbol id", set(("/symbols/" + std::string(100, 'q')).c_str(), 5),
         {"symbol \"" + std::string(60, 'q') + "...\": 5, not an object (skipped)"}, nullptr},
        {"a bad fps", set("/stage", {{"fps", 0}}), {"stage: fps 0 is out of range (1 to 240) (60 used)"},
         [](const MovieData& m) { EXPECT_EQ(m.fps, 60); }},
        {"a width that is a word", set("/stage", {{"width", "wide"}, {"height", 600}}),
         {"stage: width \"wide\" is not a number (1280 used)"},
         [](const MovieData& m) {
             // One bad stage value falls back to its own default and does not stop the height
             // beside it from being read.
             EXPECT_EQ(m.width, 1280);
             EXPECT_EQ(m.height, 600);
         }},
        {"a stage that is a list", set("/stage", Json::array()), {"stage: a list, not an object (ignored)"}, nullptr},
    });
}

TEST(MovieReader, ListsAtMostAHundredProblemsAndCountsTheRest) {
    Json j = baseMovie();
    Json keys = Json::array();
    // Each of the 300 keyframes has an x that is not a number and so gives a problem of its own,
    // three times as many as may be listed.
    for (int i = 1; i <= 300; ++i) keys.push_back({{"frame", i}, {"place", {{"symbol", "Kid"}, {"x", "bad"}}}});
    j[ptr("/symbols/Main/layers/0")] = keys;
    // Lengthens the symbol to cover the 300 keyframes, so that none is at fault for lying past the
    // end.
    j[ptr("/symbols/Main/frames")] = 300;
    ParseResult r = parse(j.dump());
    ASSERT_NE(r.movie, nullptr);
    // There are 101 lines: the first 100 problems and one that counts the other 200.
    ASSERT_EQ(r.problems.size(), limits::MaxProblemLines + 1);
    EXPECT_EQ(r.problems.back(), "movie lesson/t.movie: 200 more problems not listed");

    // The reason a movie is not loaded is never lost among them.
    j["root"] = "Nothing";
    r = parse(j.dump());
    EXPECT_EQ(r.movie, nullptr);
    // One line more than before, 102 in all: the refusal is added after the line that counts the
    // rest, and is not held back by the limit.
    ASSERT_EQ(r.problems.size(), limits::MaxProblemLines + 2);
    EXPECT_EQ(r.problems.back(), "movie lesson/t.movie: the root symbol \"Nothing\" is not defined (not loaded)");
}

// Any value of any kind in any place: never a crash, never a broken result, and
// only the four places that make a movie unusable can give no movie.
TEST(MovieReader, SurvivesAValueOfTheWrongTypeAnywhere) {
    const Json base = baseMovie();
    std::vector<std::string> pointers;
    // Collects a pointer for each value below the root. It is a std::function captured by
    // reference because a lambda has no name of its own to call itself by. Keys are joined
    // unescaped, which works as long as the base movie has no key containing '/' or '~'.
    std::function<void(const Json&, const std::string&)> walk = [&](const Json& v, const std::string& at) {
        if (!at.empty()) pointers.push_back(at);
        if (v.is_object())
            for (auto it = v.begin(); it != v.end(); ++it) walk(it.value(), at + "/" + it.key());
        if (v.is_array())
            for (std::size_t i = 0; i < v.size(); ++i) walk(v[i], at + "/" + std::to_string(i));
    };
    walk(base, "");
    ASSERT_GT(pointers.size(), 30u);
    // Covers each JSON kind, with extra values that are the right kind but out of range, empty, or
    // shaped like a part of a movie, such as the object with only a "frame".
    const Json replacements[] = {nullptr, true, -1, 0, 1e300, -0.5, "x", "", Json::array(), Json::object(),
                                 Json::parse("[[[{}]]]"), Json::parse(R"({"frame": 1})")};
    // Replacing one of these may leave no movie but does not have to: an empty object for
    // /symbols/Main is still a symbol. The loop therefore makes no demand on the movie here, while
    // parse() goes on checking the invariants.
    const std::set<std::string> fatal = {"/format", "/root", "/symbols", "/symbols/Main"};
    for (const std::string& p : pointers) {
        for (const Json& value : replacements) {
            // Starts from an untouched copy, so the replaced value is the one difference from a
            // good movie.
            Json j = base;
            j[Json::json_pointer(p)] = value;
            ParseResult r = parse(j.dump());
            if (!fatal.count(p)) {
                EXPECT_NE(r.movie, nullptr) << p << " = " << value.dump();
            }
        }
    }
}

TEST(MovieReader, CrashesFoundByTheFuzzerNowFailCleanly) {
    const std::filesystem::path dir = kDataDir + "/movies/crashes";
    // Stops with a clear failure if the folder is missing, where the iterator below would throw.
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".movie") continue;
        SCOPED_TRACE(entry.path().filename().string());
        // These inputs may or may not give a movie, and either is accepted; what counts is that
        // parsing returns and that the result passes the invariants inside parse().
        ParseResult r = parse(readText(entry.path()), "crash.movie");
        if (!r.movie) {
            EXPECT_FALSE(r.problems.empty());
        }
    }
}
