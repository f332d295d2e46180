/*
 * Tests the base that the lesson screens share by loading screens through the menu, clicking their
 * buttons and comparing the trace and sound logs line by line. Most tests ask for a screen with a
 * LoadMovie event on the menu's node and step once, after which the screen is on display. The
 * first fixture uses the ordinary screen movies. The second puts in controllers made from the base
 * alone and movies with missing buttons, to reach the error paths. Reading a log also empties it,
 * so each check sees only what has happened since the one before.
 */
#include <algorithm>

#include "ShellFixture.h"
#include "Tovrane/CustomEvent.h"
#include "Tovrane/MsgEvent.h"

using namespace shell_test;
using Tovrane::Base;
using Tovrane::Common;

TEST(ScreenBaseLabels, TitleLabelsAreSharedByKind) {
    // The cases mark the limits of the rule: Game10 still loses its number but Game11 keeps it, a
    // label without a number stays whole, and so does one of another kind, such as renzhi2. Case
    // matters, as game1 is left alone.
    struct Case {
        const char* label;
        const char* title;
    } cases[] = {
        {"TanMi1", "TanMi"}, {"TanMi2", "TanMi"}, {"Game1", "Game"},   {"Game4", "Game"},     {"Game10", "Game"},
        {"Game11", "Game11"}, {"Game", "Game"},   {"Qingjing", "Qingjing"}, {"Baobao", "Baobao"}, {"Caidan", "Caidan"},
        {"renzhi2", "renzhi2"}, {"TanMi", "TanMi"}, {"game1", "game1"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Base::titleLabel(c.label), c.title) << c.label;
    EXPECT_EQ(Base::lowerCase("TanMi2"), "tanmi2");
    EXPECT_EQ(Base::lowerCase("Game10"), "game10");
}

namespace {

// Screens opened from a lesson menu, the way the menu opens them.
class Screens : public Journey {
protected:
    const int lesson = 9;
    std::string dir() const { return lessonDir(lesson); }

    void SetUp() override {
        Journey::SetUp();
        // A failed assertion in the base SetUp only returns from that function, so it has to be
        // asked for here before the shell is used.
        if (HasFatalFailure()) return;
        openLesson(lesson);
        shell->clearLogs();
    }
    // Loads a screen through a next/previous request, as from another screen.
    std::shared_ptr<Base> show(const std::string& movie) {
        Tovrane::MsgEvent e(Tovrane::CustomEvent::LoadMovie, {{"url", movie}}, true);
        shell->node(kMenu)->dispatch(e);
        shell->step();
        // Drops what the load itself wrote, so a test starts with empty logs. A test that wants to
        // see those lines has to dispatch the event itself, as several below do.
        shell->clearLogs();
        return shell->screen();
    }
};

}  // namespace

TEST_F(Screens, OnlyTheScreensOfTheMenuPlayTheirTitleAndAllSilenceTheChannel) {
    struct Case {
        const char* movie;
        const char* title;  // null: none
    } cases[] = {
        {"qingjing", "Qingjing"}, {"tanmi1", "TanMi"}, {"tanmi2", nullptr}, {"game1", "Game"},
        {"game2", nullptr},       {"game3", nullptr},  {"game4", nullptr},  {"baobao", "Baobao"},
    };
    for (const auto& c : cases) {
        // Dispatched by hand, since show would clear the very lines compared here.
        Tovrane::MsgEvent e(Tovrane::CustomEvent::LoadMovie, {{"url", c.movie}}, true);
        shell->node(kMenu)->dispatch(e);
        // A sound on the channel while the screen loads: its start ends it.
        shell->common().PlayIntro(true, "Caidan");
        // Removes the start of the menu's intro, so that only its end, caused by the screen, is
        // left to be heard.
        shell->clearLogs();
        shell->step();
        // The silencing comes first and the title after it. For tanmi1 the log reads stop
        // Caidan_Intro, start TanMi_Title; for tanmi2 it is the stop alone. In the other order the
        // screen would cut its own title.
        std::vector<std::string> heard{"stop " + dir() + "Sounds/Caidan_Intro.mp3"};
        std::vector<std::string> trace;
        if (c.title) {
            trace.push_back(dir() + "../Shared/Sounds/" + c.title + "_Title.mp3");
            heard.push_back("start " + trace.back());
        }
        EXPECT_EQ(shell->sounds(), heard) << c.movie;
        EXPECT_EQ(shell->trace(), trace) << c.movie;
    }
}

TEST_F(Screens, EachKindWiresItsOwnStandardButtons) {
    // What a click on each standard button does on each kind of screen, with
    // every button present in the movie: "-" for nothing, "<" and ">" followed by
    // the movie the previous or next button loads.
    struct Case {
        const char* movie;
        const char* label;
        std::vector<std::string> does;  // btnIntro, btnReturn, btnRestart, btnCheck, btnPrev, btnNext
    } cases[] = {
        {"qingjing", "Qingjing", {"intro", "return", "restart", "-", "-", "-"}},
        {"tanmi1", "TanMi1", {"intro", "return", "restart", "-", "-", ">tanmi2"}},
        {"tanmi2", "TanMi2", {"intro", "return", "restart", "-", "<tanmi1", "-"}},
        {"game1", "Game1", {"intro", "return", "restart", "check", "-", ">game2"}},
        {"game2", "Game2", {"intro", "return", "restart", "check", "<game1", ">game3"}},
        {"game3", "Game3", {"intro", "return", "restart", "check", "<game2", ">game4"}},
        {"game4", "Game4", {"intro", "return", "restart", "check", "<game3", "-"}},
        {"baobao", "Baobao", {"intro", "return", "restart", "check", "-", "-"}},
    };
    // The order has to match the does lists above, which are read with the same index.
    const char* buttons[] = {"btnIntro", "btnReturn", "btnRestart", "btnCheck", "btnPrev", "btnNext"};
    const std::string dj = dir() + "../Shared/Sounds/Sd_DJ.mp3";
    for (const auto& c : cases) {
        for (int b = 0; b < 6; ++b) {
            const std::string what = std::string(c.movie) + " " + buttons[b];
            // The screen is loaded afresh for every button, so that a return, a changed screen or
            // a disabled check from the click before cannot affect this one.
            auto screen = show(c.movie);
            ASSERT_NE(screen, nullptr) << what;
            EXPECT_EQ(screen->crtLes, c.label);
            ASSERT_TRUE(shell->click(kScreen + "/" + buttons[b])) << what;
            const std::string& does = c.does[static_cast<std::size_t>(b)];
            auto trace = shell->trace();
            auto starts = shell->starts();
            // The words are compared first. What remains is a movie name behind "<" or ">", and
            // substr(1) takes that mark off.
            if (does == "-") {
                EXPECT_TRUE(trace.empty()) << what;
                EXPECT_TRUE(starts.empty()) << what;
            } else if (does == "intro") {
                const std::string intro = dir() + "Sounds/" + c.label + "_Intro.mp3";
                EXPECT_EQ(trace, std::vector<std::string>{intro}) << what;
                EXPECT_EQ(starts, std::vector<std::string>{"start " + intro}) << what;
            } else if (does == "return") {
                // The order counts: the DJ sound starts after everything has been stopped,
                // otherwise the return would silence it too.
                EXPECT_EQ(starts, (std::vector<std::string>{"stopall", "start " + dj})) << what;
                EXPECT_FALSE(shell->shown(kMenu + "/container")) << what;
            } else if (does == "restart") {
                // Unlike a return, a restart does not stop all sounds, and the screen stays in
                // front.
                EXPECT_EQ(starts, std::vector<std::string>{"start " + dj}) << what;
                EXPECT_TRUE(shell->shown(kMenu + "/container")) << what;
            } else if (does == "check") {
                ASSERT_EQ(trace.size(), 1u) << what;
                // Only the beginning of the clip's name is compared; what follows dui is left
                // open.
                EXPECT_EQ(trace[0].rfind("Volume1/Shared/Movies/dui", 0), 0u) << what << ": " << trace[0];
            } else {
                EXPECT_EQ(trace, std::vector<std::string>{dir() + does.substr(1) + ".movie"}) << what;
                EXPECT_EQ(starts, std::vector<std::string>{"stopall"}) << what;
                // The click writes the path and stops the sounds at once, but the new screen is on
                // display only after a step.
                shell->step();
                EXPECT_EQ(shell->screen()->kind()->movie, does.substr(1)) << what;
            }
        }
    }
}

TEST_F(Screens, TheIntroButtonTogglesOnItsOwnFrame) {
    show("game3");
    auto btn = shell->clip(kScreen + "/btnIntro");
    const std::string intro = dir() + "Sounds/Game3_Intro.mp3";
    ASSERT_TRUE(shell->click(kScreen + "/btnIntro"));
    EXPECT_EQ(btn->currentFrame(), 2);
    ASSERT_TRUE(shell->click(kScreen + "/btnIntro"));
    EXPECT_EQ(btn->currentFrame(), 1);
    // Both clicks are in this one list. Reading it takes the lines away, so the next comparison of
    // sounds begins with the second round.
    EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"start " + intro, "stop " + intro}));
    EXPECT_EQ(shell->trace(), std::vector<std::string>{intro}) << "silencing writes no path";

    // After the intro has ended by itself the button still shows frame 2; the
    // next click silences nothing audible and shows frame 1.
    ASSERT_TRUE(shell->click(kScreen + "/btnIntro"));
    // One tick more than the sound lasts, so that it ends by itself and logs complete instead of
    // stop.
    shell->step(kSoundTicks + 1);
    EXPECT_EQ(btn->currentFrame(), 2);
    ASSERT_TRUE(shell->click(kScreen + "/btnIntro"));
    EXPECT_EQ(btn->currentFrame(), 1);
    EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"start " + intro, "complete " + intro}));
    EXPECT_EQ(shell->trace(), std::vector<std::string>{intro});

    // Another sound cuts the intro; the button is not told.
    ASSERT_TRUE(shell->click(kScreen + "/btnIntro"));
    ASSERT_TRUE(shell->click(kScreen + "/btnRestart"));
    EXPECT_EQ(btn->currentFrame(), 2);
}

TEST_F(Screens, ASecondCheckCannotStartWhileTheFeedbackPlays) {
    show("game2");
    auto check = shell->node(kScreen + "/btnCheck");
    // The spot is worked out once, and the clicks below go to that point rather than to the button
    // by name. They can so be made while the button takes no pointer.
    const stage::Point at = check->localToStage({0, 0});
    // Each call counts only the loads since the previous call, because reading the trace empties
    // it.
    auto feedbackLoads = [&] {
        int n = 0;
        for (const auto& line : shell->trace()) n += line.find("/Shared/Movies/") != std::string::npos;
        return n;
    };
    shell->host().click(at);
    EXPECT_EQ(feedbackLoads(), 1);
    shell->step();
    // One step lies before the loop and four in it, with a click ahead of each of the four. None
    // of those may load a clip, and after the fifth step the button takes the pointer again.
    for (int t = 1; t < 5; ++t) {
        shell->host().click(at);
        EXPECT_EQ(feedbackLoads(), 0) << "tick " << t;
        shell->step();
    }
    EXPECT_TRUE(check->takesPointer()) << "enabled again once the clip has shown its last frame";
    shell->host().click(at);
    EXPECT_EQ(feedbackLoads(), 1);
}

namespace {

// Screen controllers made for these tests from the screen base alone.
class SilentRestart : public Base {
public:
    SilentRestart(const stage::ClipInit& init, const Tovrane::ScreenKind& kind) : Base(init, kind) {}
    // Public so that the tests can read how often the base has called each hook.
    int restarts = 0, games = 0;

protected:
    void InitGame() override { ++games; }
    void Restart() override {
        ++restarts;
        // Silences the channel from within the restart. The base has started the DJ sound by then,
        // so it is cut, and the log shows a start followed by a stop.
        common->PlayGameSd(false);
    }
};

class WithoutTargets : public Base {
public:
    WithoutTargets(const stage::ClipInit& init, const Tovrane::ScreenKind& kind) : Base(init, kind) {
        // Makes the base wire a next button on a kind of screen that has no next one, so a click
        // on it finds no movie to ask for.
        setWiring(Tovrane::btnNext, Wiring::Required);
    }
    // Wires a check button on a screen that does not judge, to see that a click on it is harmless.
    void wireAnything() { AddBtnEvent(childByName("btnCheck")); }
    // Only panel/btnIntro does not exist. The two lookups around it succeed, so exactly one line
    // may be traced.
    void lookUp() {
        named("btnIntro");
        named("panel/btnIntro");
        namedClip("btnReturn");
    }

protected:
    // Makes two caller errors in a fixed order, first a button with an unknown name and then none
    // at all. Both happen while the screen loads, so their lines appear among those of the load.
    void InitGame() override {
        auto odd = std::make_shared<stage::Clip>();
        odd->setName("btnOther");
        addChild(odd);
        AddBtnEvent(odd);
        AddBtnEvent(nullptr);
    }
};

class BaseScreens : public Screens {
protected:
    // A screen movie of the fixture without some of its objects.
    void writeWithout(const std::string& movie, const std::string& className, std::vector<std::string> gone) {
        std::string text = replaced(readData("screen.movie"), "@CLASS@", className);
        // The object is renamed, not removed: it stays on the stage but can no longer be found by
        // its name. The quotes belong to the search text, so a longer name that merely contains
        // this one is left alone.
        for (const auto& name : gone) text = replaced(text, "\"" + name + "\"", "\"gone\"");
        app.app.write(lessonDir(lesson) + movie + ".movie", text);
    }
    void writeApp() override {
        // The ordinary volume has to be written first, as the lines below overwrite some of its
        // movies.
        Screens::writeApp();
        app.writeScreen(lesson, "game2", "silentRestart");
        app.writeScreen(lesson, "qingjing", "withoutTargets");
        writeWithout("tanmi1", "tanmi1", {"btnIntro", "btnNext", "btnCheck"});
        writeWithout("tanmi2", "tanmi2", {"btnIntro", "btnRestart", "btnCheck", "btnNext"});
        writeWithout("baobao", "baobao", {"btnIntro", "btnRestart", "btnCheck"});
    }
    // Repeats the set-up instead of calling the inherited one, because the two extra classes have
    // to be registered after the host is made and before it starts.
    void SetUp() override {
        Tovrane::Common::resetForTests();
        writeApp();
        shell = std::make_unique<ShellHost>(app.dir());
        auto& classes = shell->stage().classes();
        classes.add("silentRestart", [](const stage::ClipInit& init) -> std::shared_ptr<stage::Clip> {
            // The controller borrows the kind of the movie it stands in for, so it gets that
            // screen's label, buttons and sounds. The pointer is dereferenced unchecked, so the
            // name has to be a known kind.
            return std::make_shared<SilentRestart>(init, *Tovrane::screenKindOf("game2"));
        });
        classes.add("withoutTargets", [](const stage::ClipInit& init) -> std::shared_ptr<stage::Clip> {
            return std::make_shared<WithoutTargets>(init, *Tovrane::screenKindOf("qingjing"));
        });
        ASSERT_TRUE(shell->start());
        openLesson(lesson);
        shell->clearLogs();
    }
};

}  // namespace

TEST_F(BaseScreens, ARestartThatSilencesTheChannelCutsTheDjSound) {
    // The cast is null if the movie came up with its usual controller, so the assertion also
    // proves that the replaced class was used.
    auto screen = std::dynamic_pointer_cast<SilentRestart>(show("game2"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->games, 1) << "the game is built once, though the root was put on display twice";
    ASSERT_TRUE(shell->click(kScreen + "/btnRestart"));
    EXPECT_EQ(screen->restarts, 1);
    const std::string dj = dir() + "../Shared/Sounds/Sd_DJ.mp3";
    EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"start " + dj, "stop " + dj}));
}

TEST_F(BaseScreens, CallerErrorsAreTracedAndSkipped) {
    auto screen = std::dynamic_pointer_cast<WithoutTargets>(show("qingjing"));
    ASSERT_NE(screen, nullptr);
    shell->clearLogs();
    ASSERT_TRUE(shell->click(kScreen + "/btnNext"));
    EXPECT_EQ(shell->trace(), std::vector<std::string>{"url is empty"});
    // A request without a movie must have no side effect: no sound is stopped, and the same screen
    // object stays on display.
    EXPECT_TRUE(shell->sounds().empty());
    EXPECT_EQ(shell->screen(), screen);

    screen->lookUp();
    EXPECT_EQ(shell->trace(), std::vector<std::string>{"qingjing: no object \"panel/btnIntro\""});
    screen->wireAnything();
    ASSERT_TRUE(shell->click(kScreen + "/btnCheck"));
    EXPECT_TRUE(shell->trace().empty()) << "a check button without a check does nothing";

    // Loads the screen again without show, which would clear the lines written while it is built.
    // They are expected in this order: the movie's path, its title sound, then the two errors from
    // InitGame.
    Tovrane::MsgEvent e(Tovrane::CustomEvent::LoadMovie, {{"url", "qingjing"}}, true);
    shell->node(kMenu)->dispatch(e);
    shell->step();
    EXPECT_EQ(shell->trace(), (std::vector<std::string>{
                                  dir() + "qingjing.movie",
                                  dir() + "../Shared/Sounds/Qingjing_Title.mp3",
                                  "qingjing: AddBtnEvent: \"btnOther\" is not a standard button (skipped)",
                                  "qingjing: AddBtnEvent without a button (skipped)",
                              }));
}

TEST_F(BaseScreens, MissingButtonsAreReportedOnceAndTheOthersWork) {
    // The reports follow the order in which the buttons are wired. The btnNext missing from tanmi2
    // is not listed either, since the last explore screen has no next one.
    struct Case {
        const char* movie;
        std::vector<std::string> reported;
    } cases[] = {
        // btnCheck is gone too, but an explore screen does not wire it.
        {"tanmi1", {"tanmi1: no object \"btnIntro\"", "tanmi1: no object \"btnNext\""}},
        {"tanmi2", {"tanmi2: no object \"btnIntro\"", "tanmi2: no object \"btnRestart\""}},
        // A creation screen without btnCheck is one that does not judge.
        {"baobao", {"baobao: no object \"btnIntro\"", "baobao: no object \"btnRestart\""}},
    };
    for (const auto& c : cases) {
        Tovrane::MsgEvent e(Tovrane::CustomEvent::LoadMovie, {{"url", c.movie}}, true);
        shell->node(kMenu)->dispatch(e);
        shell->step();
        auto trace = shell->trace();
        // Keeps only the messages, which contain a colon and a space. A plain path such as that of
        // the loaded movie or its title sound has none and is dropped.
        trace.erase(std::remove_if(trace.begin(), trace.end(),
                                   [](const std::string& l) { return l.find(": ") == std::string::npos; }),
                    trace.end());
        EXPECT_EQ(trace, c.reported) << c.movie;
        // The return is the one button left intact in all three movies. It also brings the menu
        // back in front before the next case.
        ASSERT_TRUE(shell->click(kScreen + "/btnReturn")) << c.movie;
        EXPECT_FALSE(shell->shown(kMenu + "/container")) << c.movie;
        // Drops what the return has written, so that the next case compares only its own load.
        shell->clearLogs();
    }
}

TEST_F(BaseScreens, AScreenWithoutACheckButtonStillShowsItsFeedback) {
    auto screen = show("tanmi1");
    ASSERT_NE(screen, nullptr);
    // Called directly, as this screen has no button to click for it. With false the clip is one of
    // the cuo ones, where the right answer above gives dui.
    screen->ShowCheer(false);
    auto trace = shell->trace();
    // Two lines in order: first the attempt to disable a check button that is not there, then the
    // path of the clip. The missing button is reported but does not end the call.
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0], "mc in setmcenable is null");
    EXPECT_EQ(trace[1].rfind("Volume1/Shared/Movies/cuo", 0), 0u) << trace[1];
    shell->step();
    // The feedback is looked for as the last child of the screen, which is drawn on top of the
    // others.
    auto loader = std::dynamic_pointer_cast<stage::MovieLoader>(screen->childAt(screen->childCount() - 1));
    ASSERT_NE(loader, nullptr);
    EXPECT_NE(loader->content(), nullptr) << "the clip is shown all the same";
}
