/*
 * Feeds small scene texts to the scene parser and checks either the Scene it fills or the errors
 * it leaves in the fixture's Diagnostics. SceneFixture::read() writes the text as
 * scenes/test.scene in a temporary folder and parses it from there, which is why expected errors
 * begin with that path and a line counted from 1. Library files that a text uses have to be
 * written to the same folder before the read. Tests that loop over many texts build a new fixture
 * for each, so errors of one text cannot be taken for those of the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "SceneTestSupport.h"

using namespace builder;
using content_testing::anyLineHas;
using content_testing::joined;
using content_testing::SceneFixture;

TEST(SceneParser, KeysInheritTheLayersPreviousKeyButNotItsTween) {
    SceneFixture f;
    Scene scene;
    ASSERT_TRUE(f.read(R"(
symbol Anim frames=30
  stop 30
  label rest 30
  layer star
    key 1 art=dot x=10 y=20 scale=0 takesPointer=false tween=out
    key 20 scale=1.5 tween=inout
    key 30 scale=1
  place txt text="Hi there" size=40 box=-50,-20,100,40 align=center valign=middle color=#FFFFFF bold=true
end
root Anim
)",
                       scene))
        << joined(f.diag.errors());
    // The symbol's parsed form is reached by name. Sizes are asserted before indexing below,
    // because an index past the end of these vectors would be undefined behaviour rather than a
    // failed test.
    const stage::SymbolDef& def = scene.symbols.at("Anim").def;
    // The layer block gives one layer and the place line gives a second with a single key, in the
    // order they are written.
    ASSERT_EQ(def.layers.size(), 2u);
    const auto& keys = def.layers[0].keys;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].place.name, "star");
    EXPECT_EQ(keys[0].place.kind, stage::PlaceKind::Shape);
    EXPECT_EQ(keys[0].place.tween, stage::Ease::Out);
    EXPECT_EQ(keys[1].frame, 20);
    // Key 20 names only scale and tween, so its picture, position and takesPointer=false must all
    // come from key 1.
    EXPECT_EQ(keys[1].place.ref, keys[0].place.ref);
    EXPECT_EQ(keys[1].place.x, 10);
    EXPECT_EQ(keys[1].place.y, 20);
    // One scale= sets both axes, and a value given on the key replaces the inherited one: 0 on key
    // 1 becomes 1.5 here.
    EXPECT_EQ(keys[1].place.scaleX, 1.5);
    EXPECT_EQ(keys[1].place.scaleY, 1.5);
    EXPECT_FALSE(keys[1].place.takesPointer);
    EXPECT_EQ(keys[1].place.tween, stage::Ease::InOut);
    // Key 30 names no tween. Inheriting inout from key 20 would make the last key ease towards
    // nothing, so tween falls back to None while the other properties carry over.
    EXPECT_EQ(keys[2].place.tween, stage::Ease::None);
    const auto& text = def.layers[1].keys[0].place;
    EXPECT_EQ(text.kind, stage::PlaceKind::Text);
    EXPECT_EQ(text.name, "txt");
    EXPECT_EQ(text.text.text, "Hi there");
    EXPECT_EQ(text.text.size, 40);
    EXPECT_EQ(text.text.align, stage::TextAlign::Center);
    EXPECT_EQ(text.text.valign, stage::TextVAlign::Middle);
    EXPECT_EQ(text.text.color, 0xFFFFFFu);
    EXPECT_TRUE(text.text.bold);
    // The four numbers of box= are left, top, width and height, so -50,-20,100,40 has a width of
    // 100.
    EXPECT_EQ(text.text.box.width, 100);
    EXPECT_EQ(def.labels.at("rest"), 30);
    // Frame 30 carries both a stop and a label. The label goes to its own map, so the stop is the
    // frame's one action.
    ASSERT_EQ(def.actions.at(30).size(), 1u);
    EXPECT_EQ(def.actions.at(30)[0].kind, stage::FrameAction::Kind::Stop);
}

TEST(SceneParser, FramesFollowTheLastFrameUsedWhenNotGiven) {
    SceneFixture f;
    Scene scene;
    ASSERT_TRUE(f.read(R"(
symbol A
  layer l
    key 1 art=dot
    key 45 empty
  sound 50 Sounds/a.mp3
  loop 60 start
  label start 1
end
root A
)",
                       scene))
        << joined(f.diag.errors());
    const auto& def = scene.symbols.at("A").def;
    // The symbol line gives no frames=, so the highest frame named by any of its lines decides:
    // key 45, sound 50 and loop 60 make 60.
    EXPECT_EQ(def.frames, 60);
    // An empty key stays in the list as a key with its flag set; it is not dropped.
    EXPECT_TRUE(def.layers[0].keys[1].empty);
    // The loop line names start one line before the label is defined, so a label must be usable
    // ahead of its own line. The action holds the label's name, not its frame number.
    EXPECT_EQ(def.actions.at(60)[0].kind, stage::FrameAction::Kind::PlayFrom);
    EXPECT_EQ(def.actions.at(60)[0].label, "start");
    ASSERT_EQ(scene.symbols.at("A").soundRefs.size(), 1u);
    EXPECT_EQ(scene.symbols.at("A").soundRefs[0].where.line, 6);
}

TEST(SceneParser, TintAndLightBecomeTheColourTransformOfThePlacement) {
    SceneFixture f;
    Scene scene;
    ASSERT_TRUE(f.read("symbol A\n  place a art=dot tint=#FF0000 tintAmount=0.5\n  place b art=dot light=0.25\nend\nroot A\n",
                       scene))
        << joined(f.diag.errors());
    const auto& a = scene.symbols.at("A").def.layers[0].keys[0].place.color;
    // A tint keeps 1 - tintAmount of the picture's own colour and adds tintAmount of the tint on a
    // 0 to 255 scale. With #FF0000 at 0.5, red is multiplied by 0.5 and gains 255 * 0.5 = 127.5,
    // while green gains 0.
    EXPECT_DOUBLE_EQ(a.multiply.red, 0.5);
    EXPECT_DOUBLE_EQ(a.add.red, 127.5);
    EXPECT_DOUBLE_EQ(a.add.green, 0);
    const auto& b = scene.symbols.at("A").def.layers[1].keys[0].place.color;
    // Light works as a tint towards white: 0.25 leaves 0.75 of each channel and adds 255 * 0.25 =
    // 63.75.
    EXPECT_DOUBLE_EQ(b.multiply.blue, 0.75);
    EXPECT_DOUBLE_EQ(b.add.blue, 63.75);
}

TEST(SceneParser, UsedFilesShareVariablesAndDefinitionsAndEachIsReadOnce) {
    SceneFixture f;
    f.tmp.write("scenes/lib.scene", "default size 2\nset at.b x=5 y=6\nsymbol Lib\n  place d art=dot scale=$size\nend\n");
    Scene scene;
    // The set comes before the use, so size is already 3 when the library's default is met. The
    // second use must add nothing, since defining Lib twice is a fault. The variable handed in
    // from outside is used by no line, and that is no fault either.
    ASSERT_TRUE(f.read("set size 3\nuse lib.scene\nuse lib.scene\nsymbol A\n  place l symbol=Lib $at.b\nend\nroot A\n", scene,
                       {{"unused", "x"}}))
        << joined(f.diag.errors());
    EXPECT_EQ(scene.symbols.at("Lib").def.layers[0].keys[0].place.scaleX, 3);  // default does not override set
    // One variable can hold several properties: $at.b stands for x=5 y=6 on the place line.
    EXPECT_EQ(scene.symbols.at("A").def.layers[0].keys[0].place.x, 5);
    EXPECT_EQ(scene.symbols.at("A").def.layers[0].keys[0].place.y, 6);
}

// A used file is one file however its path is spelled: read once, and using
// itself under any spelling is caught where it first does.
TEST(SceneParser, AUsedFileIsTheSameFileHoweverItsPathIsSpelled) {
    // In the third text p starts as "." and becomes "./.", so the use asks for ././test.scene.
    // Were that read again, the default would leave p alone and the set would lengthen it once
    // more, so comparing spellings would not end the recursion.
    struct Case {
        const char* scene;
        int line;  // of the one error, or 0 for none
    } cases[] = {
        {"symbol A\nend\nroot A\nuse ./test.scene\n", 4},
        {"symbol A\nend\nroot A\nuse .//./test.scene\n", 4},
        // A variable that grows gives a new spelling on every reading.
        {"default p .\nset p $p/.\nuse $p/test.scene\nsymbol A\nend\nroot A\n", 3},
        {"use lib.scene\nuse ./lib.scene\nsymbol A\n  place l symbol=Lib\nend\nroot A\n", 0},
    };
    for (const auto& c : cases) {
        SceneFixture f;
        f.tmp.write("scenes/lib.scene", "symbol Lib\nend\n");
        Scene scene;
        // Both sides are booleans: the read has to succeed exactly when the case expects no error.
        EXPECT_EQ(f.read(c.scene, scene), c.line == 0) << c.scene;
        const auto errors = f.diag.errors();
        if (c.line == 0) {
            EXPECT_TRUE(errors.empty()) << c.scene << "\n" << joined(errors);
            continue;
        }
        // Exactly one error is allowed, so the fault may not be repeated for every level of nested
        // use.
        ASSERT_EQ(errors.size(), 1u) << c.scene << "\n" << joined(errors);
        EXPECT_TRUE(
            anyLineHas(errors, {"scenes/test.scene:" + std::to_string(c.line) + ": error: ", "uses itself"}))
            << joined(errors);
    }
}

TEST(SceneParser, AUsedPathTheSystemRefusesIsAFileThatIsNotThere) {
    SceneFixture f;
    Scene scene;
    // A name of 5000 letters is longer than common file systems take, so asking about it can give
    // a system error instead of a plain "not found". The parser has to turn that into its usual
    // error at the use line, without letting an exception out.
    EXPECT_FALSE(f.read("use " + std::string(5000, 'a') + ".scene\nsymbol A\nend\nroot A\n", scene));
    EXPECT_TRUE(anyLineHas(f.diag.errors(), {"scenes/test.scene:1: error: ", "there is no scene file aaaa"}))
        << joined(f.diag.errors());
}

// Inputs that once crashed the reader (fuzz/run.sh keeps them, a NUL byte
// between the files of one input) now read to a clean answer: true, or false
// with every error at a line of a file in the scenes folder.
TEST(SceneParser, CrashesFoundByTheFuzzerNowFailCleanly) {
    const std::filesystem::path dir = std::string(ARTROOM_TEST_DATA) + "/scenes/crashes";
    // Checked first because directory_iterator throws when the folder cannot be opened.
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".scene") continue;
        SCOPED_TRACE(entry.path().filename().string());
        SceneFixture f;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const char* const files[] = {"main.scene", "common.scene", "games/frame.scene"};
        std::size_t start = 0;
        // Cuts the input at NUL bytes, one part per file. "A\0B" puts A in main.scene and B in
        // common.scene; start is then 4, past the size of 3, and games/frame.scene is not written.
        // With <= an input that ends in a NUL still gets an empty file for its last part.
        for (std::size_t i = 0; i < std::size(files) && start <= bytes.size(); ++i) {
            // The last name takes everything that remains, further NUL bytes included.
            std::size_t end = i + 1 == std::size(files) ? std::string::npos : bytes.find('\0', start);
            if (end == std::string::npos) end = bytes.size();
            f.tmp.write("scenes/" + std::string(files[i]), bytes.substr(start, end - start));
            start = end + 1;
        }
        Scene scene;
        // Calls the parser directly because the files are already in place; the fixture's read()
        // would write one more.
        if (f.parser.read("main.scene", {}, scene)) continue;
        const auto errors = f.diag.errors();
        EXPECT_FALSE(errors.empty());
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        for (const std::string& e : errors) EXPECT_EQ(e.rfind("scenes/", 0), 0u) << e;
    }
}

// Every fault names its file and line and says what is wrong.
TEST(SceneParser, FaultsNameTheirLineAndWhatIsWrong) {
    struct Case {
        const char* scene;
        int line;
        const char* said;
    } cases[] = {
        {"symbol A frames=0\nend\nroot A\n", 1, "frames=0 is not a frame count"},
        {"symbol A\n  place x art=dot wobble=3\nend\nroot A\n", 2, "unknown property \"wobble\""},
        {"symbol A\n  key 5 art=dot\nend\nroot A\n", 2, "key comes after a \"layer\" line"},
        {"symbol A\n  layer l\n    key 10 art=dot\n    key 5 x=1\nend\nroot A\n", 4,
         "key 5 must come after the layer's key 10"},
        {"symbol A\n  layer l\n    key 1 x=1\nend\nroot A\n", 3, "needs what it places"},
        {"symbol A\n  goto 3 rest\nend\nroot A\n", 2, "symbol A has no label rest"},
        {"symbol A\n  place b symbol=Nope\nend\nroot A\n", 2, "there is no symbol Nope"},
        {"symbol A\n  place b shape=nope\nend\nroot A\n", 2, "there is no shape nope"},
        {"symbol A\n  place b art=dot text=\"x\"\nend\nroot A\n", 2, "places one thing"},
        {"symbol A\n  place b art=dot size=3\nend\nroot A\n", 2, "belong to text placements"},
        {"symbol A\n  place b text=\"x\" valign=centre\nend\nroot A\n", 2,
         "valign=centre is not top, middle or bottom"},
        {"symbol A\n  place b art=dot x=ten\nend\nroot A\n", 2, "x=ten is not a number"},
        {"symbol A\n  place b art=dot alpha=2\nend\nroot A\n", 2, "alpha=2 is not a number of 0 to 1"},
        {"symbol A\n  place b art=dot tween=bouncy\nend\nroot A\n", 2, "tween=bouncy is not one of"},
        {"symbol A\n  place b art=dot glowBlur=3\nend\nroot A\n", 2,
         "glowBlur needs a glow=#RRGGBB before it"},
        {"symbol A\n  place b art=things/../dot\nend\nroot A\n", 2, "is not a picture name"},
        {"symbol A\n  place b art=dot{fill=\"<x>\"}\nend\nroot A\n", 2, "may only hold letters"},
        {"symbol A\n  place b art=$nope\nend\nroot A\n", 2, "unknown variable $nope"},
        {"symbol A frames=2\n  stop 5\nend\nroot A\n", 1, "has frames=2 but uses frame 5"},
        {"symbol A\nend\nsymbol A\nend\nroot A\n", 3,
         "symbol A is defined twice (first at scenes/test.scene:1)"},
        {"symbol A\n  place b art=dot\nroot A\n", 1, "symbol A has no \"end\""},
        {"wobble\nsymbol A\nend\nroot A\n", 1, "unknown statement \"wobble\""},
        {"symbol A\n  wobble\nend\nroot A\n", 2, "unknown statement \"wobble\" in a symbol"},
        {"symbol A\nend\n", 0, "names no root symbol"},
        {"symbol A\nend\nroot A\nroot A\n", 4, "a second root"},
        {"use test.scene\nsymbol A\nend\nroot A\n", 1, "uses itself"},
        {"use missing.scene\nsymbol A\nend\nroot A\n", 1, "there is no scene file missing.scene"},
        {"symbol A\n  sound 1 /etc/a.mp3\nend\nroot A\n", 2, "is not a relative path of a file"},
        {"say \"open\nsymbol A\nend\nroot A\n", 1, "a quoted text is not closed"},
    };
    for (const auto& c : cases) {
        SceneFixture f;
        Scene scene;
        EXPECT_FALSE(f.read(c.scene, scene)) << c.scene;
        const std::string at = c.line > 0 ? "scenes/test.scene:" + std::to_string(c.line) + ": error: " : "scenes/test.scene: error: ";
        // Place and words are looked for together. The number of errors is not checked here, so a
        // fault may bring others with it.
        EXPECT_TRUE(anyLineHas(f.diag.errors(), {at, c.said})) << "expected " << at << c.said << "\ngot:\n"
                                                              << joined(f.diag.errors());
    }
}

TEST(SceneParser, RootBelongsToTheMovieNotToAFileItUses) {
    SceneFixture f;
    f.tmp.write("scenes/lib.scene", "symbol Lib\nend\nroot Lib\n");
    Scene scene;
    EXPECT_FALSE(f.read("use lib.scene\nsymbol A\nend\nroot A\n", scene));
    EXPECT_TRUE(anyLineHas(f.diag.errors(), {"scenes/lib.scene:3:", "root belongs in the movie's own scene file"}));
}
