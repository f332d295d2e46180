/*
 * Takes one scene text through the builder's writer and reads the bytes back, partly as plain JSON
 * and partly with the stage's own parser, so that writer and player are held to the same format.
 * Written does the reading and writing in its constructor, and each test starts from a fresh one.
 * The expected values come straight from kScene, so a change there has to be followed in the
 * tests.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SceneTestSupport.h"
#include "builder/MovieWriter.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Stage.h"
#include "stage/scene/TextField.h"

using namespace builder;
using content_testing::joined;
using content_testing::SceneFixture;

namespace {

const char* kScene = R"(
symbol Btn frames=2
  stop 1 2
  layer face
    key 1 art=dot
    key 2 art=dot{fill=#FFD400} glow=#FFD400 glowBlur=8
end
symbol Unused
  place u art=dot{fill=#94DD2F}
end
symbol Screen frames=30 class=tanmi1 variant=4
  stop 30
  sound 1 Sounds/a.mp3
  layer star
    key 1 art=dot x=100 y=50 scale=0 rotation=-30 tween=out
    key 20 scale=1.5 rotation=10
    key 30 visible=false
  place btnNext symbol=Btn x=1200 y=360
  place txt text="Hello" size=40 box=0,0,300,60 align=center valign=middle
  place glint art=dot x=20 y=20 tint=#2D63FA tintAmount=0.5 takesPointer=false childrenTakePointer=false
end
root Screen
)";

// The checks here do not stop a test: after a failed read or write, bytes stays empty and the test
// goes on to its own checks.
struct Written {
    SceneFixture f;
    std::string bytes;
    std::vector<SceneRef> sounds;

    Written() {
        Scene scene;
        EXPECT_TRUE(f.read(kScene, scene)) << joined(f.diag.errors());
        auto b = writeMovie(scene, f.art, f.diag, sounds);
        EXPECT_TRUE(b) << joined(f.diag.errors());
        if (b) bytes = *b;
    }
};

}  // namespace

TEST(MovieWriter, WritesOnlyWhatTheRootReachesAndTheRuntimeReadsItWithoutAProblem) {
    Written w;
    auto doc = nlohmann::json::parse(w.bytes);
    EXPECT_EQ(doc["format"], stage::MovieFormatVersion);
    EXPECT_EQ(doc["root"], "Screen");
    EXPECT_TRUE(doc["symbols"].contains("Btn"));
    EXPECT_FALSE(doc["symbols"].contains("Unused"));
    // Btn's first key, star and glint share the plain dot. The tint of glint is a colour setting
    // of the placed object and makes no further shape.
    EXPECT_EQ(doc["shapes"].size(), 2u);  // dot and dot{fill=#FFD400}, not the unused green one
    EXPECT_EQ(doc["symbols"]["Screen"]["class"], "tanmi1");
    EXPECT_EQ(doc["symbols"]["Screen"]["variant"], 4);
    auto parsed = stage::parseMovie(w.bytes, "Volume1/lession1/tanmi1.movie");
    // A movie may come back along with problems, so both are checked.
    ASSERT_TRUE(parsed.movie);
    EXPECT_TRUE(parsed.problems.empty()) << joined(parsed.problems);
    ASSERT_EQ(w.sounds.size(), 1u);
    EXPECT_EQ(w.sounds[0].id, "Sounds/a.mp3");
    EXPECT_EQ(w.sounds[0].where.line, 13);
}

TEST(MovieWriter, EveryKeyframeIsWrittenInFullSoThatThePlayedMovieMatchesTheScene) {
    Written w;
    auto parsed = stage::parseMovie(w.bytes, "screen.movie");
    ASSERT_TRUE(parsed.movie);
    stage::Stage st(stage::StageConfig{}, stage::makeSilentBackend());
    st.trace().setCapture(true);
    st.trace().setEcho(false);
    auto instance = std::make_shared<stage::MovieInstance>();
    instance->data = parsed.movie;
    instance->stage = &st;
    auto root = stage::instantiateSymbol(parsed.movie->root, instance, 0);
    ASSERT_TRUE(root);
    // The frames are visited as 20, 10, 30, so going back is tried as well; star is the same node
    // throughout.
    root->showFrame(20);
    auto star = root->childByName("star");
    ASSERT_TRUE(star);
    EXPECT_DOUBLE_EQ(star->x(), 100);  // inherited by the later keys, not reset to 0
    EXPECT_DOUBLE_EQ(star->scaleX(), 1.5);
    EXPECT_DOUBLE_EQ(star->rotation(), 10);
    root->showFrame(10);
    // Scale runs from 0 at frame 1 to 1.5 at frame 20. An even pace would give 1.5 * 9 / 19, about
    // 0.71, at frame 10, so a value above 0.75 shows the easing.
    EXPECT_GT(star->scaleX(), 0.75);  // eased out: past the middle at the middle
    EXPECT_LT(star->scaleX(), 1.5);
    root->showFrame(30);
    EXPECT_FALSE(star->visible());
    auto btn = std::dynamic_pointer_cast<stage::Clip>(root->childByName("btnNext"));
    ASSERT_TRUE(btn);
    EXPECT_EQ(btn->frameCount(), 2);
    btn->showFrame(2);
    // Key 2 takes the place of key 1 in the layer, so one child is left, the one with the glow.
    ASSERT_EQ(btn->childCount(), 1u);
    EXPECT_EQ(btn->childAt(0)->effects().size(), 1u);
    EXPECT_EQ(btn->childAt(0)->effects()[0].blurX, 8);
    auto txt = std::dynamic_pointer_cast<stage::TextField>(root->childByName("txt"));
    ASSERT_TRUE(txt);
    EXPECT_EQ(txt->format().align, stage::TextAlign::Center);
    EXPECT_EQ(txt->format().valign, stage::TextVAlign::Middle);
    // The colour setting and the pointer flags are read back as the scene gave them.
    auto glint = root->childByName("glint");
    ASSERT_TRUE(glint);
    // A tint of 0.5 keeps half of each colour and adds half of #2D63FA: 22.5, 49.5 and 125. Alpha
    // is left alone. Halves are exact in binary, so plain equality works.
    EXPECT_EQ(glint->colorSetting().multiply, (stage::ColorSetting::Channels{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(glint->colorSetting().add, (stage::ColorSetting::Channels{0.5 * 0x2D, 0.5 * 0x63, 0.5 * 0xFA, 0}));
    EXPECT_FALSE(glint->takesPointer());
    EXPECT_FALSE(glint->childrenTakePointer());
}

TEST(MovieWriter, TheSameSceneAlwaysGivesTheSameBytes) {
    Written a, b;
    EXPECT_EQ(a.bytes, b.bytes);
    // A negative zero equals 0 when read back but would still change the bytes.
    EXPECT_EQ(a.bytes.find("-0,"), std::string::npos);
}
