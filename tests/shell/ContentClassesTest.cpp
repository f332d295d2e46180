/*
 * Loads a small hand-written movie into a running shell and checks two kinds of content clips:
 * those that take themselves off the display at a set frame, and swatches that change look while
 * pressed. The fixture puts the movie under the main root and keeps its root clip; the tests fetch
 * children by name, advance time in steps, send pointer events to the host, and read frames,
 * parents and trace lines back.
 */
#include "ShellFixture.h"

using namespace shell_test;

namespace {

// Self-removing clips (one on the root, one deeper, one too short to reach its
// last frame) and two swatches with a pressed look, one of them without the
// child that shows it.
const char* kAnimation = R"({"format": 2, "root": "Anim",
  "symbols": {
    "Anim": {"frames": 1, "layers": [
      [{"frame": 1, "place": {"name": "w", "symbol": "Wrong"}}],
      [{"frame": 1, "place": {"name": "inner", "symbol": "Inner"}}],
      [{"frame": 1, "place": {"name": "short", "symbol": "ShortWrong"}}],
      [{"frame": 1, "place": {"name": "color0", "symbol": "Swatch", "x": 300, "y": 300}}],
      [{"frame": 1, "place": {"name": "color1", "symbol": "BareSwatch", "x": 500, "y": 300}}]]},
    "Wrong": {"class": "wrong", "frames": 90},
    "ShortWrong": {"class": "wrong", "frames": 50},
    "Inner": {"frames": 1, "layers": [[{"frame": 1, "place": {"name": "w2", "symbol": "Wrong"}}]]},
    "Swatch": {"class": "btn_Color0_2", "frames": 2, "layers": [[{"frame": 1, "place": {"name": "bg", "symbol": "Bg"}}]]},
    "Bg": {"frames": 2, "actions": {"1": "stop"}, "layers": [[{"frame": 1, "place": {"name": "face", "shape": "sq"}}]]},
    "BareSwatch": {"class": "btn_Color0_2", "frames": 2, "layers": [[{"frame": 1, "place": {"name": "face", "shape": "sq"}}]]}
  },
  "shapes": {"sq": {"svg": "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-32 -32 64 64'><rect x='-30' y='-30' width='60' height='60' fill='#FFD400'/></svg>"}}})";

class ContentClasses : public Journey {
protected:
    std::shared_ptr<stage::Clip> root;

    // The movie has to be on disk before LoadMovie asks for it, and its content is read after a
    // step has let the load finish. Clearing the logs last keeps the lines of loading out of the
    // trace checks.
    void SetUp() override {
        Journey::SetUp();
        if (HasFatalFailure()) return;
        app.app.write("Volume1/lession1/anim.movie", kAnimation);
        auto box = std::make_shared<stage::Clip>();
        shell->host().mainRoot()->addChild(box);
        auto loader = shell->common().LoadMovie("Volume1/lession1/anim.movie", box.get());
        shell->step();
        root = loader->content();
        ASSERT_NE(root, nullptr);
        shell->clearLogs();
    }
    // An absent name gives null, which the cast passes on. The cast is unchecked, so the name must
    // belong to a clip.
    std::shared_ptr<stage::Clip> child(stage::Node& parent, const std::string& name) {
        return std::static_pointer_cast<stage::Clip>(parent.childByName(name));
    }
};

}  // namespace

TEST_F(ContentClasses, AWrongClipStopsAtItsFrame82AndRemovesItself) {
    auto w = child(*root, "w"), inner = child(*root, "inner"), shortOne = child(*root, "short");
    auto w2 = child(*inner, "w2");
    ASSERT_TRUE(w && w2 && shortOne);
    // The clips stand at frame 1 here, so 80 steps lead to frame 81 and the next one to 82.
    shell->step(80);
    EXPECT_EQ(w->currentFrame(), 81);
    EXPECT_EQ(w->parent(), root.get());
    shell->step();
    EXPECT_EQ(w->parent(), nullptr);
    EXPECT_EQ(w->currentFrame(), 82);
    EXPECT_FALSE(w->isPlaying());
    // Placed deeper than the root, it still goes, and the trace says where it was.
    EXPECT_EQ(w2->parent(), nullptr);
    // w went the same way but leaves no line, because it sat on the root clip.
    EXPECT_EQ(shell->trace(), std::vector<std::string>{"wrong: w2 is not placed on its movie's root clip; removed from inner"});
    // The timeline does not place it again.
    shell->step(100);
    EXPECT_EQ(root->childByName("w"), nullptr);
    EXPECT_EQ(shortOne->parent(), root.get()) << "a clip shorter than 82 frames never reaches it";
}

TEST_F(ContentClasses, ASwatchShowsItsPressedLookOnItsBackground) {
    auto swatch = child(*root, "color0");
    // Bg has a stop on its frame 1, so frame 2 below comes from the press and not from playing on.
    auto bg = child(*swatch, "bg");
    shell->step(3);
    EXPECT_EQ(swatch->currentFrame(), 1) << "it stops at its first frame";
    EXPECT_FALSE(swatch->isPlaying());
    shell->host().press({300, 300});
    EXPECT_EQ(bg->currentFrame(), 2);
    shell->host().release({300, 300});
    EXPECT_EQ(bg->currentFrame(), 1);
    // A release elsewhere still ends the pressed look: the pressed clip gets it.
    shell->host().press({300, 300});
    shell->host().release({900, 650});
    EXPECT_EQ(bg->currentFrame(), 1);
    EXPECT_EQ(swatch->currentFrame(), 1);
    EXPECT_TRUE(shell->trace().empty());

    // BareSwatch has a face but no bg. Three clicks against one expected line show that the lack
    // is reported once, not on every press.
    for (int i = 0; i < 3; ++i) shell->host().click({500, 300});
    EXPECT_EQ(shell->trace(), std::vector<std::string>{"btn_Color0_2: no object \"bg\""});
}
