/*
 * Drives the home screen through the shell fixture: the intro overlay, the page and lesson
 * buttons, the logo, the exit button and the pointer. A page button chooses which ten lessons the
 * ten lesson buttons stand for; a lesson button sets the lesson folder at once and loads its menu
 * into lesContainer, where it appears after a step. The menu's events travel up to the home
 * screen, which clears the container or changes the pointer in reply. Reading the trace or the
 * sounds empties that log, so successive checks see only what is new.
 */
#include "ShellFixture.h"
#include "Tovrane/CustomEvent.h"
#include "stage/scene/TextField.h"

using namespace shell_test;
using Tovrane::Common;

namespace {

using HomeScreen = Journey;

std::string textOf(ShellHost& shell, const std::string& path) {
    auto n = shell.node(path);
    return n && n->kind() == stage::NodeKind::Text ? static_cast<stage::TextField&>(*n).text() : "<none>";
}

}  // namespace

TEST_F(HomeScreen, StartsFullScreenWithTheIntroOverlayAndNoSound) {
    EXPECT_TRUE(shell->stage().requests().fullScreen);
    EXPECT_EQ(shell->clip("mcMenu")->currentFrame(), 1);
    EXPECT_EQ(textOf(*shell, "btnPage0/txt"), "1-1");
    EXPECT_EQ(textOf(*shell, "btnPage1/txt"), "1-2");
    EXPECT_TRUE(shell->shown("mcIntro"));
    EXPECT_EQ(textOf(*shell, "mcIntro/mcCloud/mc/txt"), "1");
    EXPECT_FALSE(shell->shown("mcLogo"));
    // Of the fourteen pictures mc0 to mc13 the first ten are visible, mc10 to mc13 are not.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(shell->shown("mc" + std::to_string(i)), i < 10) << i;
    EXPECT_EQ(shell->common().contentDir, "Volume1/");
    EXPECT_TRUE(shell->common().mainDir.empty());
    EXPECT_TRUE(shell->sounds().empty());
    EXPECT_TRUE(shell->trace().empty());

    ASSERT_TRUE(shell->click("mcIntro/btn"));
    EXPECT_FALSE(shell->shown("mcIntro"));
    EXPECT_TRUE(shell->sounds().empty());
}

// The lesson is page * 10 + button + 1, so page 1 with button 4 gives 15. Without a page button
// pressed, page 0 applies; that row has to come first, because a chosen page stays in force for
// the rows after it.
TEST_F(HomeScreen, LessonButtonsOpenTheLessonOfTheirPage) {
    struct Case {
        int page;  // -1: no page button pressed
        int button;
        int lesson;
    } cases[] = {{-1, 0, 1}, {0, 9, 10}, {1, 0, 11}, {1, 9, 20}, {1, 4, 15}, {0, 2, 3}};
    for (const auto& c : cases) {
        if (c.page >= 0) {
            ASSERT_TRUE(shell->click("btnPage" + std::to_string(c.page)));
        }
        // The page button has just started a sound, which would spoil the check below that
        // choosing a lesson makes none.
        shell->clearLogs();
        ASSERT_TRUE(shell->click("btn" + std::to_string(c.button)));
        const std::string dir = lessonDir(c.lesson);
        EXPECT_EQ(shell->common().mainDir, dir) << "set at once, before the menu arrives";
        EXPECT_EQ(shell->trace(), std::vector<std::string>{dir + "caidan.movie"});
        EXPECT_TRUE(shell->sounds().empty()) << "choosing a lesson neither stops nor plays a sound";
        EXPECT_FALSE(shell->shown("mcLogo"));
        shell->step();
        auto menuRoot = shell->node(kMenu);
        ASSERT_NE(menuRoot, nullptr) << c.lesson;
        EXPECT_NE(menuRoot->fieldAs<std::shared_ptr<Tovrane::MenuBase>>(Tovrane::MenuBase::controllerField), nullptr);
        EXPECT_TRUE(shell->shown("mcLogo"));
        // The line of the menu load was taken out by the earlier read, so the intro sound stands
        // alone here.
        EXPECT_EQ(shell->trace(), std::vector<std::string>{dir + "Sounds/Caidan_Intro.mp3"});
        EXPECT_EQ(shell->starts(), std::vector<std::string>{"start " + dir + "Sounds/Caidan_Intro.mp3"});
        // Going back removes the menu, so the next row starts from a bare home screen.
        ASSERT_TRUE(shell->click(kMenu + "/btnBack"));
        EXPECT_EQ(shell->node(kMenu), nullptr);
    }
}

// Starts from lesson 7 so that the change of folder can be seen: a page button puts lession1 in
// place on both pages. The sound path goes up from that folder, so it resolves to
// Volume1/Shared/Sounds.
TEST_F(HomeScreen, PageButtonsSetTheFirstLessonFolderAndPlayTheDjSound) {
    openLesson(7);
    ASSERT_TRUE(shell->click(kMenu + "/btnBack"));
    EXPECT_EQ(shell->common().mainDir, lessonDir(7)) << "returning home keeps the lesson folder";
    struct Case {
        int page;
        int artworkFrame;
    } cases[] = {{1, 11}, {1, 11}, {0, 1}, {1, 11}};
    for (const auto& c : cases) {
        shell->clearLogs();
        ASSERT_TRUE(shell->click("btnPage" + std::to_string(c.page)));
        EXPECT_EQ(shell->common().mainDir, "Volume1/lession1/");
        EXPECT_EQ(shell->clip("mcMenu")->currentFrame(), c.artworkFrame);
        EXPECT_EQ(shell->starts(), std::vector<std::string>{"start Volume1/lession1/../Shared/Sounds/Sd_DJ.mp3"});
        for (int i = 0; i < 14; ++i) EXPECT_EQ(shell->shown("mc" + std::to_string(i)), i < 10) << i;
        // The lesson buttons stay where they are.
        EXPECT_EQ(shell->node("btn9")->x(), 780);
        EXPECT_TRUE(shell->shown("btn9"));
    }
}

TEST_F(HomeScreen, ASecondLessonLoadsAnotherMenuOnTopAndHomeRemovesThemAll) {
    openLesson(3);
    auto lesContainer = shell->node("lesContainer");
    auto firstLoader = std::static_pointer_cast<stage::MovieLoader>(lesContainer->childAt(0));
    auto firstMenu = firstLoader->content();
    // Holding the content here lets the test compare identity later, after the loaders have left
    // the container.
    ASSERT_NE(firstMenu, nullptr);

    // The fixture menu leaves the lesson buttons reachable.
    ASSERT_TRUE(shell->click("btn3"));
    EXPECT_EQ(shell->common().mainDir, lessonDir(4));
    ASSERT_TRUE(shell->click("btn3"));  // a quick second click on the same button opens it once
    shell->step();
    // Three lesson clicks in all but two loaders, as the repeated click on btn3 added none.
    ASSERT_EQ(lesContainer->childCount(), 2u);
    std::vector<std::shared_ptr<stage::MovieLoader>> loaders;
    for (auto& c : lesContainer->children()) {
        loaders.push_back(std::static_pointer_cast<stage::MovieLoader>(c));
        auto menu = loaders.back()->content();
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(menu->fieldAs<std::shared_ptr<Tovrane::MenuBase>>(Tovrane::MenuBase::controllerField), nullptr)
            << "each menu has its own controller";
    }
    EXPECT_EQ(loaders[0], firstLoader);
    EXPECT_EQ(loaders[1]->path(), "Volume1/lession4/caidan.movie");

    shell->clearLogs();
    stage::Event home(Tovrane::CustomEvent::ReturnToHome, true);
    // The event is sent from the newest menu and bubbles up to the home screen, as a menu's own
    // request does.
    loaders[1]->content()->dispatch(home);
    EXPECT_EQ(lesContainer->childCount(), 0u);
    EXPECT_EQ(loaders[1]->content(), nullptr) << "the newest menu is unloaded";
    EXPECT_EQ(firstLoader->content(), firstMenu) << "the earlier menu is only taken away";
    EXPECT_FALSE(shell->shown("mcLogo"));
    // The folder of the last opened lesson is still set, so the sound path starts from lession4.
    EXPECT_EQ(shell->starts(), std::vector<std::string>{"start Volume1/lession4/../Shared/Sounds/Sd_DJ.mp3"});
}

// The click sets a request flag on the stage and nothing more is checked; the test process goes
// on.
TEST_F(HomeScreen, TheExitButtonAsksTheHostToExit) {
    EXPECT_FALSE(shell->stage().requests().exit);
    ASSERT_TRUE(shell->click("btnExit"));
    EXPECT_TRUE(shell->stage().requests().exit);
}

// Both events are dispatched on the menu, so the flag changes only if they bubble up to where they
// are handled.
TEST_F(HomeScreen, TheDrawingPenHidesAndShowsThePointer) {
    openLesson(1);
    auto menu = shell->node(kMenu);
    stage::Event hide("HideMouse", true), show("ShowMouse", true);
    menu->dispatch(hide);
    EXPECT_FALSE(shell->stage().requests().cursorVisible);
    menu->dispatch(show);
    EXPECT_TRUE(shell->stage().requests().cursorVisible);
}

TEST_F(HomeScreen, AMenuThatDoesNotLoadLeavesAnEmptyLoaderAndTheLogoAsItWas) {
    // The file goes after the shell has started but before the click, since the menu is read when
    // its lesson is chosen. The lesson folder changes all the same.
    std::filesystem::remove(app.app.dir / "Volume1/lession2/caidan.movie");
    ASSERT_TRUE(shell->click("btn1"));
    shell->step(3);
    auto lesContainer = shell->node("lesContainer");
    ASSERT_EQ(lesContainer->childCount(), 1u);
    EXPECT_EQ(std::static_pointer_cast<stage::MovieLoader>(lesContainer->childAt(0))->content(), nullptr);
    EXPECT_FALSE(shell->shown("mcLogo"));
    EXPECT_EQ(shell->common().mainDir, lessonDir(2));
    EXPECT_TRUE(shell->sounds().empty());
}

namespace {

// A home screen whose movie lacks some of the objects the home screen drives.
class IncompleteHomeScreen : public Journey {
protected:
    // The quotes are part of each searched name, so "mc12" matches the whole name and not a longer
    // one. For the labels the placeholder text is matched too, which leaves txt fields with other
    // contents alone.
    void writeApp() override {
        app.writeVolume();
        std::string main = readData("main.movie");
        for (const char* name : {"\"mcLogo\"", "\"btn3\"", "\"mc12\""}) main = replaced(main, name, "\"gone\"");
        main = replaced(main, "\"name\": \"txt\", \"text\": {\"text\": \"?\"", "\"name\": \"label\", \"text\": {\"text\": \"?\"");
        app.app.write("main.movie", main);
    }
};

}  // namespace

TEST_F(IncompleteHomeScreen, ReportsEachMissingObjectOnceAndWorksWithoutIt) {
    auto trace = shell->trace();
    // Both page buttons lack their label, so each gives a line of its own with its path. The
    // expected order is part of the check.
    EXPECT_EQ(trace, (std::vector<std::string>{"Index: no object \"btn3\"", "Index: no object \"btnPage0/txt\"",
                                               "Index: no object \"btnPage1/txt\"", "Index: no object \"mc12\"",
                                               "Index: no object \"mcLogo\""}));
    // Lesson 12 is button 1 of page 1. The way there, into a screen and home again touches the
    // logo and the page artwork, and none of it may report a missing object a second time.
    openLesson(12);
    ASSERT_TRUE(shell->click(kMenu + "/a2"));
    shell->step();
    EXPECT_NE(shell->screen(), nullptr);
    ASSERT_TRUE(shell->click(kScreen + "/btnReturn"));
    ASSERT_TRUE(shell->click(kMenu + "/btnBack"));
    for (const auto& line : shell->trace()) EXPECT_EQ(line.find("no object"), std::string::npos) << line;
}
