// What a child asks for in quick succession, faster than a movie loads: the
// last request wins, a menu is the lesson that was chosen, a check that cannot
// show its clip gives its button back, and a screen without a way back is not
// shown at all.

#include <filesystem>

#include "ShellFixture.h"

using namespace shell_test;

namespace {

// These probes only read the display tree. None of them clicks or steps, so a test can call them
// between a click and the next tick without moving the shell on.
class Requests : public Journey {
protected:
    // Reads the controller out of a field of the menu's node, so the result is null both when the
    // node is not found and when the field lookup gives nothing.
    std::shared_ptr<Tovrane::MenuBase> menu() const {
        auto root = shell->node(kMenu);
        auto* field = root ? root->fieldAs<std::shared_ptr<Tovrane::MenuBase>>(Tovrane::MenuBase::controllerField)
                           : nullptr;
        return field ? *field : nullptr;
    }
    // The screens the menu's host holds on display (loaders are looked into).
    std::vector<std::string> screensInHost() const {
        // A loader without content yields a null node, the cast to a screen then fails, and
        // nothing is counted. The result therefore holds screens that have arrived, never ones
        // merely asked for.
        std::vector<std::string> out;
        auto host = shell->node(kHost);
        if (!host) return out;
        for (const auto& child : host->children()) {
            auto node = child;
            if (auto loader = std::dynamic_pointer_cast<stage::MovieLoader>(node)) node = loader->content();
            if (auto screen = std::dynamic_pointer_cast<Tovrane::Base>(node)) out.push_back(screen->kind()->movie);
        }
        return out;
    }
    // Searches depth first and stops at the first loader still at work. Called on the main root,
    // it also finds a load that no visible object gives away.
    bool anyLoading(const stage::Node& node) const {
        if (auto* loader = dynamic_cast<const stage::MovieLoader*>(&node); loader && loader->loading()) return true;
        for (const auto& c : node.children())
            if (anyLoading(*c)) return true;
        return false;
    }
};

}  // namespace

TEST_F(Requests, AReturnInTheFrameOfANextRequestIsNotUndoneByTheLoad) {
    openLesson(3);
    openEntry(2);
    // Both clicks come before any step, so the load of the next screen is still pending when the
    // return is handled.
    ASSERT_TRUE(shell->click(kScreen + "/btnNext"));
    ASSERT_TRUE(shell->click(kScreen + "/btnReturn"));
    shell->step(3);
    EXPECT_FALSE(shell->shown(kMenu + "/container")) << "the menu stays in front, as the child asked last";
    // The host may have been emptied or may still hold the screen left behind. Either is accepted,
    // but tanmi2 must not have arrived.
    EXPECT_TRUE(screensInHost().empty() || screensInHost() == std::vector<std::string>{"tanmi1"});
    EXPECT_FALSE(anyLoading(*shell->host().mainRoot()));
    // The child goes on from the menu as usual.
    openEntry(3);
    // Exactly one name is expected, so a tanmi1 kept in the host has to go when the new screen
    // comes in.
    EXPECT_EQ(screensInHost(), std::vector<std::string>{"game1"});
}

TEST_F(Requests, OfTwoRequestsWithinOneFrameTheLastWins) {
    struct Case {
        const char* name;
        std::vector<std::string> clicks;  // from the menu, without a tick between
        std::vector<std::string> shown;
        const char* droppedTitle;  // the title sound of the screen asked for first
    } cases[] = {
        {"a story, then a game", {kMenu + "/a1", kMenu + "/a3"}, {"game1"}, "Qingjing_Title.mp3"},
        {"an exploration, then a creation", {kMenu + "/a2", kMenu + "/a4"}, {"baobao"}, "TanMi_Title.mp3"},
    };
    openLesson(5);
    for (const auto& c : cases) {
        for (const auto& path : c.clicks) ASSERT_TRUE(shell->click(path)) << c.name << ": " << path;
        // Cleared after the clicks and before the step, so the starts read below come from the
        // loading alone.
        shell->clearLogs();
        shell->step(2);
        EXPECT_EQ(screensInHost(), c.shown) << c.name;
        for (const auto& line : shell->starts())
            EXPECT_EQ(line.find(c.droppedTitle), std::string::npos) << c.name << ": the dropped screen started: " << line;
        // Brings the menu to the front again. The next case clicks menu entries and depends on it.
        ASSERT_TRUE(shell->click(kScreen + "/btnReturn")) << c.name;
    }
}

TEST_F(Requests, ALessonCardThenAPageButtonOpensTheChosenLesson) {
    // The card buttons count from zero: btn3 stands for lesson 4, as the folder expected below
    // shows.
    ASSERT_TRUE(shell->click("btn3"));
    ASSERT_TRUE(shell->click("btnPage1"));
    shell->clearLogs();
    shell->step();
    const auto starts = shell->starts();
    EXPECT_NE(std::find(starts.begin(), starts.end(), "start " + lessonDir(4) + "Sounds/Caidan_Intro.mp3"),
              starts.end());
    // The slash closes the folder name, so only lession1 itself matches and not a longer number
    // such as lession10.
    for (const auto& s : starts) EXPECT_EQ(s.find("lession1/"), std::string::npos) << s;
    openEntry(1);
    // The entry is opened to show that the menu also loads its screens from the chosen lesson's
    // folder, not just its own intro.
    EXPECT_EQ(shell->common().tmpLoader->path(), lessonDir(4) + "qingjing.movie");
}

TEST_F(Requests, TwoLessonCardsWithinOneFrameOpenOneMenu) {
    ASSERT_TRUE(shell->click("btn3"));
    ASSERT_TRUE(shell->click("btn5"));
    shell->clearLogs();
    shell->step();
    auto container = shell->node("lesContainer");
    // An assertion that ends the test, because childAt(0) below needs a child to be there.
    ASSERT_EQ(container->childCount(), 1u);
    EXPECT_EQ(std::static_pointer_cast<stage::MovieLoader>(container->childAt(0))->path(),
              lessonDir(6) + "caidan.movie");
    // Each comparison adds 0 or 1. The search text leaves out the folder, so an intro started by
    // the dropped lesson 4 would be counted as well and make the sum 2.
    int intros = 0;
    for (const auto& s : shell->starts()) intros += s.find("Caidan_Intro") != std::string::npos;
    EXPECT_EQ(intros, 1);
}

TEST_F(Requests, ACheckWhoseClipCannotLoadGivesItsButtonBack) {
    // The folder goes before the check is clicked, so the request is made normally and fails only
    // when the clip is loaded.
    std::filesystem::remove_all(app.app.dir / "Volume1/Shared/Movies");
    openLesson(2);
    openEntry(3);
    auto check = shell->node(kScreen + "/btnCheck");
    ASSERT_NE(check, nullptr);
    // The second round proves that the button given back really works: its click must start
    // another load, which fails and is reported in the same way.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(shell->click(kScreen + "/btnCheck")) << "round " << round;
        EXPECT_FALSE(check->takesPointer()) << "disabled while the clip loads";
        shell->clearLogs();
        shell->step();
        EXPECT_TRUE(check->takesPointer()) << "round " << round;
        int said = 0;
        // rfind with position 0 tests for a prefix. Only the two ends of the line are compared, so
        // the clip's file name between them is left open.
        for (const auto& line : shell->trace())
            said += line.rfind("ShowCheer: the feedback clip Volume1/Shared/Movies/", 0) == 0 &&
                    line.find("did not load; the check button is enabled again") != std::string::npos;
        EXPECT_EQ(said, 1) << "round " << round;
        // Compares the node itself: the button has to be the same object as before, not a new one
        // in its place.
        EXPECT_EQ(shell->screen()->childByName("btnCheck"), check);
        EXPECT_FALSE(anyLoading(*shell->host().mainRoot()));
    }
}

TEST_F(Requests, AScreenWithoutAWayBackIsNotShown) {
    const std::string plain = replaced(readData("screen.movie"), "@CLASS@", "tanmi1");
    // The cases edit the movie as text, so this has to match the button's placement in
    // screen.movie character for character.
    const std::string back = R"("name": "btnReturn", "symbol": "Button", "x": 200, "y": 600)";
    struct Case {
        const char* name;
        std::string movie;
        bool shown;
    } cases[] = {
        {"a plain screen", plain, true},
        {"no btnReturn", replaced(plain, "\"btnReturn\"", "\"gone\""), false},
        {"a btnReturn that takes no pointer, nor its parts",
         replaced(plain, back, back + R"(, "takesPointer": false, "childrenTakePointer": false)"), false},
        // Its parts take the press, and the click reaches it on its way up.
        {"a btnReturn whose parts alone take the pointer", replaced(plain, back, back + R"(, "takesPointer": false)"),
         true},
        {"a btnReturn whose parts take no pointer but itself",
         replaced(plain, back, back + R"(, "childrenTakePointer": false)"), true},
        {"a hidden btnReturn", replaced(plain, back, back + R"(, "visible": false)"), false},
        {"a btnReturn off the stage", replaced(plain, back, R"("name": "btnReturn", "symbol": "Button", "x": -200, "y": 600)"),
         false},
        {"a btnReturn under a cover",
         replaced(plain, R"("x": 600, "y": 600}}])",
                  R"("x": 600, "y": 600}}], [{"frame": 1, "place": {"name": "cover", "shape": "sq", "x": 640, "y": 360, "scaleX": 25, "scaleY": 15}}])"),
         false},
    };
    openLesson(7);
    for (const auto& c : cases) {
        // The same file is written anew for each case, just before the click that loads it.
        app.app.write(lessonDir(7) + "tanmi1.movie", c.movie);
        const auto before = shell->screen();
        shell->clearLogs();
        ASSERT_TRUE(shell->click(kMenu + "/a2")) << c.name;
        shell->step(2);
        const auto trace = shell->trace();
        const std::string refused = lessonDir(7) + "tanmi1.movie: no btnReturn that takes the pointer (the screen is not shown)";
        EXPECT_EQ(std::count(trace.begin(), trace.end(), refused), c.shown ? 0 : 1) << c.name;
        EXPECT_EQ(shell->shown(kMenu + "/container"), c.shown) << c.name;
        EXPECT_EQ(shell->screen() != before, c.shown) << c.name;
        // A refused movie leaves the host as it was: one screen if there was one before the click,
        // otherwise none. A shown movie always leaves exactly one.
        EXPECT_EQ(screensInHost().size(), before || c.shown ? 1u : 0u) << c.name;
        if (c.shown) {
            ASSERT_TRUE(shell->click(kScreen + "/btnReturn")) << c.name;
        } else {
            // The child is on the menu and goes on from it.
            openEntry(4);
            // Opening another entry and returning proves that the refusal left no request behind
            // that blocks the menu.
            ASSERT_TRUE(shell->click(kScreen + "/btnReturn")) << c.name;
        }
        EXPECT_FALSE(shell->shown(kMenu + "/container")) << c.name;
    }
}

TEST_F(Requests, ARefusedNextScreenLeavesTheScreenOnDisplayAndItsWayBack) {
    // Written before the lesson is opened, so the next button of an intact tanmi1 leads to a
    // tanmi2 that will be refused.
    app.app.write(lessonDir(8) + "tanmi2.movie",
                  replaced(replaced(readData("screen.movie"), "@CLASS@", "tanmi2"), "\"btnReturn\"", "\"gone\""));
    openLesson(8);
    openEntry(2);
    ASSERT_TRUE(shell->click(kScreen + "/btnNext"));
    shell->step(2);
    EXPECT_EQ(screensInHost(), std::vector<std::string>{"tanmi1"});
    // The old screen must still react, not just be visible, so its own return button is used.
    ASSERT_TRUE(shell->click(kScreen + "/btnReturn"));
    EXPECT_FALSE(shell->shown(kMenu + "/container"));
    openEntry(1);
    EXPECT_EQ(screensInHost(), std::vector<std::string>{"qingjing"});
}
