/*
 * Checks a lesson menu opened from the home screen: its entries, the screens it loads into its
 * host, the return to the menu and the way home. A screen arrives through a loader and takes that
 * loader's place in the host on the next step; until then the menu or the earlier screen stays.
 * Screens ask for a successor with a bubbling LoadMovie event that carries a url. The loader of
 * the latest load is shared through common().tmpLoader, so a feedback clip replaces the screen's
 * loader there, which decides what a return unloads.
 */
#include "ShellFixture.h"
#include "Tovrane/CustomEvent.h"
#include "Tovrane/MsgEvent.h"

using namespace shell_test;
using Tovrane::Common;

namespace {

// A lesson menu open on the home screen, with the logo requests it sends
// recorded as they reach the home screen.
class LessonMenu : public Journey {
protected:
    // Event types in order of arrival. The shell's clearLogs does not touch this list, so tests
    // empty it separately.
    std::vector<std::string> logo;
    // Read by SetUp, so a new value has to be in place before that runs.
    int lesson = 6;

    // The listeners go on after the lesson is open, so the logo request made while opening is not
    // recorded. The logs are cleared for the same reason.
    void SetUp() override {
        Journey::SetUp();
        if (HasFatalFailure()) return;
        openLesson(lesson);
        for (const char* type : {Tovrane::CustomEvent::ShowLogo, Tovrane::CustomEvent::HideLogo})
            shell->host().mainRoot()->addListener(type, [this](stage::Event& e) { logo.push_back(e.type()); });
        shell->clearLogs();
    }
    std::string dir() const { return lessonDir(lesson); }
    stage::Node::Ptr menuRoot() { return shell->node(kMenu); }
    // Sends the request from the current screen if there is one, otherwise from the menu root; it
    // bubbles up to the menu's handler from either.
    void requestScreen(const std::string& url) {
        Tovrane::MsgEvent e(Tovrane::CustomEvent::LoadMovie, {{"url", url}}, true);
        shell->screen() ? shell->screen()->dispatch(e) : menuRoot()->dispatch(e);
    }
};

}  // namespace

TEST_F(LessonMenu, EntriesLoadTheirScreenAndAskForTheLogo) {
    struct Case {
        int entry;
        const char* movie;
        bool logo;
    } cases[] = {{1, "qingjing", true}, {2, "tanmi1", true}, {3, "game1", false}, {4, "baobao", false}, {1, "qingjing", true}};
    auto host = shell->node(kHost);
    for (const auto& c : cases) {
        // The return at the end of the previous round has sent ShowLogo, which must not count for
        // this entry.
        logo.clear();
        ASSERT_TRUE(shell->click(kMenu + "/a" + std::to_string(c.entry)));
        // Two lines for each click: the name as asked for, then the file that is loaded.
        EXPECT_EQ(shell->trace(), (std::vector<std::string>{dir() + c.movie, dir() + c.movie + ".movie"}));
        EXPECT_EQ(logo, std::vector<std::string>{c.logo ? "ShowLogo" : "HideLogo"});
        EXPECT_EQ(shell->shown("mcLogo"), c.logo);
        EXPECT_FALSE(shell->shown(kMenu + "/container")) << "the menu stays until the screen arrives";
        shell->step();
        EXPECT_TRUE(shell->shown(kMenu + "/container"));
        ASSERT_EQ(host->childCount(), 1u) << "the new screen root alone, without its loader";
        auto screen = std::dynamic_pointer_cast<Tovrane::Base>(host->childAt(0));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->kind()->movie, c.movie);
        EXPECT_EQ(shell->common().tmpLoader->path(), dir() + c.movie + ".movie");
        // The container covers the menu now, so the next entry can be clicked only after a return.
        ASSERT_TRUE(shell->click(kScreen + "/btnReturn"));
        shell->clearLogs();
    }
}

TEST_F(LessonMenu, TheMenuIntroPlaysOnUntilTheScreenStarts) {
    const std::string intro = dir() + "Sounds/Caidan_Intro.mp3";
    ASSERT_TRUE(shell->common().currentChannel()->playing());
    ASSERT_TRUE(shell->click(kMenu + "/a2"));
    EXPECT_TRUE(shell->sounds().empty()) << "an entry click stops no sound";
    shell->step();
    // The intro stops when the new screen starts its title, not at the click. The order matters:
    // the old sound ends before the new one begins.
    EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"stop " + intro,
                                                         "start " + dir() + "../Shared/Sounds/TanMi_Title.mp3"}));
}

TEST_F(LessonMenu, ReturningStopsAllSoundsThenPlaysTheDjSound) {
    openEntry(2);
    auto screen = shell->screen();
    const std::string dj = dir() + "../Shared/Sounds/Sd_DJ.mp3";
    shell->clearLogs();
    logo.clear();
    ASSERT_TRUE(shell->click(kScreen + "/btnReturn"));
    // The stop of all sounds has to come before the DJ sound starts, or it would cut that off too.
    EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"stop " + dir() + "../Shared/Sounds/TanMi_Title.mp3",
                                                         "stopall", "start " + dj}));
    EXPECT_FALSE(shell->shown(kMenu + "/container"));
    EXPECT_EQ(logo, std::vector<std::string>{"ShowLogo"});
    EXPECT_EQ(shell->screen(), screen) << "the screen stays in the host, hidden with the container";
    EXPECT_EQ(shell->common().tmpLoader->content(), nullptr);
    // One step more than a sound lasts, so a sound that is left alone reaches its end and logs
    // "complete" instead of "stop".
    shell->step(kSoundTicks + 1);
    EXPECT_EQ(shell->sounds(), std::vector<std::string>{"complete " + dj}) << "the DJ sound is heard";
}

TEST_F(LessonMenu, AReturnAfterAFeedbackClipUnloadsTheClipAndOnlyHidesTheScreen) {
    openEntry(3);
    auto screen = shell->screen();
    const std::size_t children = screen->childCount();
    auto screenLoader = shell->common().tmpLoader;
    ASSERT_TRUE(shell->click(kScreen + "/btnCheck"));
    shell->step();
    // The check has put the feedback clip's loader in tmpLoader, so the return below unloads the
    // clip and leaves the screen alone.
    auto feedback = shell->common().tmpLoader;
    ASSERT_NE(feedback, screenLoader);
    ASSERT_NE(feedback->content(), nullptr);
    EXPECT_EQ(feedback->parent(), screen.get());

    ASSERT_TRUE(shell->click(kScreen + "/btnReturn"));
    EXPECT_EQ(feedback->content(), nullptr);
    EXPECT_EQ(shell->screen(), screen);
    EXPECT_EQ(screen->childCount(), children + 1) << "the empty feedback loader stays on the hidden screen";
    EXPECT_FALSE(shell->shown(kMenu + "/container"));
}

// Each request is sent from the screen that the previous round loaded, so the rows form a chain
// and their order counts. A request hides the logo first; of these screens tanmi1 alone shows it
// again. Even qingjing stays without it here, although menu entry 1 opens the same screen with the
// logo.
TEST_F(LessonMenu, NextAndPreviousRequestsSwapTheScreenInPlace) {
    struct Case {
        const char* url;
        std::vector<std::string> logo;
    } cases[] = {
        {"tanmi2", {"HideLogo"}},
        {"tanmi1", {"HideLogo", "ShowLogo"}},
        {"game2", {"HideLogo"}},
        {"game4", {"HideLogo"}},
        {"qingjing", {"HideLogo"}},
    };
    openEntry(1);
    for (const auto& c : cases) {
        auto before = shell->screen();
        shell->clearLogs();
        logo.clear();
        requestScreen(c.url);
        EXPECT_EQ(logo, c.logo) << c.url;
        EXPECT_EQ(shell->sounds().front(), "stopall") << c.url;
        EXPECT_EQ(shell->trace(), std::vector<std::string>{dir() + c.url + ".movie"});
        EXPECT_EQ(shell->screen(), before) << "the earlier screen stays until the load completes";
        shell->step();
        ASSERT_NE(shell->screen(), nullptr);
        EXPECT_EQ(shell->screen()->kind()->movie, c.url);
        EXPECT_EQ(shell->node(kHost)->childCount(), 1u);
        EXPECT_EQ(before->parent(), nullptr) << "the earlier screen is off the display";
    }
}

// Both clicks come before the step, so both loads are pending when it runs. The later one clears
// the earlier screen out of the host.
TEST_F(LessonMenu, OfTwoPendingLoadsTheLastToCompleteStays) {
    ASSERT_TRUE(shell->click(kMenu + "/a1"));
    ASSERT_TRUE(shell->click(kMenu + "/a4"));
    shell->step();
    ASSERT_EQ(shell->node(kHost)->childCount(), 1u);
    EXPECT_EQ(shell->screen()->kind()->movie, "baobao");
}

TEST_F(LessonMenu, MalformedAndFailedScreenRequestsLeaveTheMenuAsItIs) {
    // A plain event carries no url at all and is treated like an empty one: a trace line, no load
    // and no sound stopped.
    stage::Event plain(Tovrane::CustomEvent::LoadMovie, true);
    menuRoot()->dispatch(plain);
    requestScreen("");
    EXPECT_EQ(shell->trace(), (std::vector<std::string>{"url is empty", "url is empty"}));
    EXPECT_TRUE(shell->sounds().empty());

    requestScreen("nothing");
    shell->step(2);
    auto host = shell->node(kHost);
    // No file has that name, so the loader stays in the host without being replaced by a screen,
    // and the container remains hidden.
    ASSERT_EQ(host->childCount(), 1u);
    EXPECT_EQ(host->childAt(0)->kind(), stage::NodeKind::Loader);
    EXPECT_FALSE(shell->shown(kMenu + "/container"));
}

TEST_F(LessonMenu, TheMubiaoButtonPlaysBothMubiaoSounds) {
    ASSERT_TRUE(shell->click(kMenu + "/mubiao"));
    // The steps outlast one sound, so both starts are in the log by then, the shared one first.
    shell->step(kSoundTicks + 1);
    EXPECT_EQ(shell->starts(), (std::vector<std::string>{"start " + dir() + "../Shared/Sounds/Sd_Mubiao.mp3",
                                                         "start " + dir() + "Sounds/Caidan_Mubiao.mp3"}));
}

// Opens a screen and returns first, so the menu is left with a hidden screen still in its host.
// The lesson folder survives the way home.
TEST_F(LessonMenu, TheBackButtonGoesHome) {
    openEntry(3);
    ASSERT_TRUE(shell->click(kScreen + "/btnReturn"));
    shell->clearLogs();
    logo.clear();
    ASSERT_TRUE(shell->click(kMenu + "/btnBack"));
    EXPECT_EQ(shell->node("lesContainer")->childCount(), 0u);
    EXPECT_FALSE(shell->shown("mcLogo"));
    EXPECT_EQ(shell->starts(), std::vector<std::string>{"start " + dir() + "../Shared/Sounds/Sd_DJ.mp3"});
    EXPECT_EQ(shell->common().mainDir, dir());
}

namespace {

// A menu movie without some of its objects.
class IncompleteMenu : public Journey {
protected:
    // Writes the changed menu over that of lesson 2, so the test has to open that lesson.
    void writeApp() override {
        app.writeVolume();
        std::string menu = readData("caidan.movie");
        for (const char* name : {"\"a4\"", "\"mubiao\"", "\"host\""}) menu = replaced(menu, name, "\"gone\"");
        app.app.write(lessonDir(2) + "caidan.movie", menu);
    }
};

}  // namespace

TEST_F(IncompleteMenu, ReportsEachMissingObjectOnceAndStillLeadsHome) {
    openLesson(2);
    auto trace = shell->trace();
    // Cuts off the two lines before the reports and the one after them, which belong to opening
    // the lesson. The trace must hold at least three lines for these iterators to be valid.
    EXPECT_EQ(std::vector<std::string>(trace.begin() + 2, trace.end() - 1),
              (std::vector<std::string>{"MenuBase: no object \"a4\"", "MenuBase: no object \"host\"",
                                        "MenuBase: no object \"mubiao\""}));
    // Without a host there is no place for the screen, yet the click must do no harm and the back
    // button must still work.
    ASSERT_TRUE(shell->click(kMenu + "/a1"));
    shell->step();
    ASSERT_TRUE(shell->click(kMenu + "/btnBack"));
    EXPECT_EQ(shell->node(kMenu), nullptr);
}
