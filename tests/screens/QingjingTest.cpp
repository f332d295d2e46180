#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Codes/Register.h"
#include "Codes/qingjing.h"
#include "LessonScreen.h"
#include "shell/ShellFixture.h"

using namespace shell_test;

namespace {

bool stopsAt(const stage::Clip& clip, int frame) {
    const auto* symbol = clip.symbol();
    if (!symbol) return false;
    auto actions = symbol->actions.find(frame);
    return actions != symbol->actions.end() &&
           std::any_of(actions->second.begin(), actions->second.end(),
                       [](const stage::FrameAction& a) { return a.kind == stage::FrameAction::Kind::Stop; });
}

bool hasStop(const stage::Clip& clip) {
    const auto* symbol = clip.symbol();
    if (!symbol) return false;
    for (const auto& [frame, actions] : symbol->actions)
        for (const auto& a : actions)
            if (a.kind == stage::FrameAction::Kind::Stop) return true;
    return false;
}

// Whether a clip of the story below `node` still plays: one whose timeline has a stop.
bool storyPlaying(const stage::Node& node) {
    for (const auto& child : node.children()) {
        if (child->kind() == stage::NodeKind::Clip) {
            const auto& clip = static_cast<const stage::Clip&>(*child);
            if (clip.frameCount() > 1 && clip.isPlaying() && hasStop(clip)) return true;
        }
        if (storyPlaying(*child)) return true;
    }
    return false;
}

// A lesson's scenario screen, behind the menu's first entry.
class ScenarioScreen : public LessonScreen {
protected:
    std::vector<std::string> open(int lesson) { return openEntry(lesson, 1); }
    int settle() { return LessonScreen::settle(900); }
    std::vector<std::string> titleLines(const std::vector<std::string>& log) const {
        std::vector<std::string> out;
        for (const auto& line : log)
            if (line.find("Qingjing_Title") != std::string::npos) out.push_back(line);
        return out;
    }
    std::string title() const { return dir + "../Shared/Sounds/Qingjing_Title.mp3"; }
    std::string gameSound(int n) const { return dir + "Sounds/Qingjing_Sd" + std::to_string(n) + ".mp3"; }
    stage::Point middleOf(const std::string& name) const {
        auto n = shell->node(path(name));
        EXPECT_NE(n, nullptr) << name;
        if (!n) return {};
        const stage::Rect b = n->boundsIn(nullptr);
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    // A child's press on a palette piece and a drag of the copy it gives to `to`.
    void dragCopy(const std::string& piece, stage::Point to) {
        const stage::Point from = middleOf(piece);
        shell->host().press(from);
        shell->step();
        for (int i = 1; i <= 6; ++i) {
            shell->host().move({from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6});
            shell->step();
        }
        shell->host().release(to);
        shell->step();
    }
};

// Every lesson's story: it opens with the title sound, shows its intro and
// house buttons (and the round arrow only where there is something to put
// back), plays something worth watching for 2 to 8 seconds and comes to rest on
// a stop, all without a line in the debug trace.
class EveryStory : public ScenarioScreen, public ::testing::WithParamInterface<int> {};

TEST_P(EveryStory, TheStoryPlaysAndComesToRestOnAStop) {
    const int lesson = GetParam();
    const int variant = (lesson - 1) % 6 + 1;
    const auto start = open(lesson);
    auto screen = shell->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->crtLes, "Qingjing");
    EXPECT_EQ(screen->variant(), variant);
    EXPECT_NE(std::dynamic_pointer_cast<Codes::qingjing>(screen), nullptr);
    EXPECT_FALSE(titleLines(start).empty()) << "the title sound at the start";
    EXPECT_TRUE(shell->shown(path("btnIntro")));
    EXPECT_TRUE(shell->shown(path("btnReturn")));
    EXPECT_EQ(shell->node(path("btnRestart")) != nullptr, variant == 4 || variant == 5);
    for (const char* none : {"btnCheck", "btnPrev", "btnNext"}) EXPECT_EQ(shell->node(path(none)), nullptr) << none;

    // The story is every clip whose timeline has a stop; a clip without one is a
    // little loop that goes on for ever on purpose (wings, bubbles, twinkles).
    int lastPlaying = 0;
    for (int tick = 1; tick <= 481; ++tick) {
        shell->step();
        if (storyPlaying(*screen)) lastPlaying = tick;
    }
    EXPECT_GE(lastPlaying, 120) << "a story of at least two seconds";
    EXPECT_LT(lastPlaying, 481) << "a story of at most eight seconds, ending on a stop";
    for (const auto& line : shell->trace()) EXPECT_TRUE(isPathLine(line)) << "trace reports: " << line;
}

INSTANTIATE_TEST_SUITE_P(Volume, EveryStory, ::testing::Range(1, 21),
                         [](const ::testing::TestParamInfo<int>& info) { return "Lesson" + std::to_string(info.param); });

// Variant 1 (lesson 1): btn0 plays the clip's second part, from lb1, to a stop of its own.
TEST_F(ScenarioScreen, Variant1ButtonPlaysTheClipFromItsLabel) {
    open(1);
    settle();
    auto mc = shell->clip(path("mc"));
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(shell->click(path("btn0")));
    EXPECT_EQ(mc->currentFrame(), mc->frameOfLabel("lb1"));
    EXPECT_TRUE(mc->isPlaying());
    settle();
    EXPECT_FALSE(mc->isPlaying());
    EXPECT_GE(mc->currentFrame(), mc->frameOfLabel("lb1"));
    EXPECT_TRUE(stopsAt(*mc, mc->currentFrame()));
}

// Variant 4 (lesson 4): the title is heard at the start although the set-up
// silences the channel; each card shows its pair of looks with its own sound,
// the second cutting the first; the round arrow shows frame 1 of both and
// silences the DJ sound it started.
TEST_F(ScenarioScreen, Variant4CardsShowTheirLooksAndRestartPutsThemBack) {
    const auto start = open(4);
    const std::vector<std::string> again{"start " + title(), "stop " + title(), "start " + title()};
    EXPECT_EQ(titleLines(start), again);
    EXPECT_TRUE(shell->common().currentChannel() && shell->common().currentChannel()->playing());
    auto anime = shell->clip(path("anime"));
    auto mc = shell->clip(path("mc"));
    ASSERT_NE(anime, nullptr);
    ASSERT_NE(mc, nullptr);
    EXPECT_EQ(anime->currentFrame(), 1);
    EXPECT_EQ(mc->currentFrame(), 1);
    settle();

    shell->sounds();
    ASSERT_TRUE(shell->click(path("btnT0")));
    EXPECT_EQ(anime->currentFrame(), 3);
    EXPECT_EQ(mc->currentFrame(), 2);
    auto log = shell->sounds();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "start " + gameSound(1));

    ASSERT_TRUE(shell->click(path("btnT1")));
    EXPECT_EQ(anime->currentFrame(), 2);
    EXPECT_EQ(mc->currentFrame(), 3);
    EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"stop " + gameSound(1), "start " + gameSound(2)}));
    EXPECT_FALSE(anime->isPlaying());
    EXPECT_FALSE(mc->isPlaying());

    ASSERT_TRUE(shell->click(path("btnRestart")));
    EXPECT_EQ(anime->currentFrame(), 1);
    EXPECT_EQ(mc->currentFrame(), 1);
    EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"stop " + gameSound(2), "start " + dj(), "stop " + dj()}));
}

// Variant 5 (lesson 5): a child builds from the palette with the pointer alone:
// btn1 gives two copies and then leaves the palette, every other piece one; the
// copies are at the absolute scale; the rotate button turns the piece last
// dropped; the round arrow takes every copy away and brings the pieces back.
TEST_F(ScenarioScreen, Variant5PaletteGivesCopiesUpToItsLimitsAndRestartBringsThemBack) {
    open(5);
    settle();
    auto host = shell->node(path("host"));
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->childCount(), 0u);

    dragCopy("btn1", {400, 300});
    ASSERT_EQ(host->childCount(), 1u);
    EXPECT_TRUE(shell->shown(path("btn1"))) << "one copy of two";
    dragCopy("btn1", {560, 320});
    EXPECT_EQ(host->childCount(), 2u);
    EXPECT_FALSE(shell->shown(path("btn1"))) << "both copies given";
    for (int i = 0; i < Codes::qingjing::paletteCount; ++i) {
        if (i == 1) continue;
        const std::string piece = "btn" + std::to_string(i);
        dragCopy(piece, {300.0 + 60 * i, 420});
        EXPECT_FALSE(shell->shown(path(piece))) << piece << " gives one copy";
    }
    ASSERT_EQ(host->childCount(), 8u);
    for (std::size_t i = 0; i < host->childCount(); ++i) {
        EXPECT_NEAR(host->childAt(i)->scaleX(), Codes::qingjing::copyScale, 1e-9);
        EXPECT_NEAR(host->childAt(i)->scaleY(), Codes::qingjing::copyScale, 1e-9);
    }

    // The last copy dropped turns by 15 degrees a click.
    std::shared_ptr<stage::Node> last;
    for (std::size_t i = 0; i < host->childCount(); ++i) {
        auto c = host->childAt(i);
        const stage::Rect b = c->boundsIn(nullptr);
        if (b.x <= 300 + 60 * 6 && 300 + 60 * 6 <= b.right() && b.y <= 420 && 420 <= b.bottom()) last = c;
    }
    ASSERT_NE(last, nullptr);
    const double before = last->rotation();
    ASSERT_TRUE(shell->click(path("btnRotate")));
    EXPECT_NEAR(last->rotation(), before + Codes::qingjing::rotateStep, 1e-9);

    ASSERT_TRUE(shell->click(path("btnRestart")));
    EXPECT_EQ(host->childCount(), 0u);
    for (int i = 0; i < Codes::qingjing::paletteCount; ++i)
        EXPECT_TRUE(shell->shown(path("btn" + std::to_string(i)))) << "btn" << i << " back";
    for (const auto& line : shell->trace()) EXPECT_TRUE(isPathLine(line)) << "trace reports: " << line;
}

// Variant 6 (lesson 6): the button lets the clip play on and hides itself, so
// that a second tap is impossible.
TEST_F(ScenarioScreen, Variant6ButtonPlaysTheClipOnAndHidesItself) {
    open(6);
    settle();
    auto mc = shell->clip(path("mc"));
    ASSERT_NE(mc, nullptr);
    const int rest = mc->currentFrame();
    EXPECT_FALSE(mc->isPlaying());
    ASSERT_TRUE(shell->click(path("btn")));
    EXPECT_FALSE(shell->shown(path("btn")));
    EXPECT_FALSE(shell->click(path("btn"))) << "a hidden button takes no tap";
    settle();
    EXPECT_GT(mc->currentFrame(), rest) << "the clip played on";
    EXPECT_FALSE(mc->isPlaying());
    EXPECT_TRUE(stopsAt(*mc, mc->currentFrame()));
}

}  // namespace
