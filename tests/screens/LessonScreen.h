#pragma once

// A lesson's screen in the built volume, opened as a child opens it: the start
// button, the home screen's page and lesson button, then one of the menu's
// four entries. The shared services start afresh for every test.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/ShellFixture.h"

namespace shell_test {

inline bool volumeBuilt() { return std::filesystem::exists(std::string(ARTROOM_APP_DIR) + "/main.movie"); }

class LessonScreen : public ::testing::Test {
protected:
    std::unique_ptr<ShellHost> shell;
    std::string dir;

    void SetUp() override {
        if (!volumeBuilt()) GTEST_SKIP() << "no volume built at " << ARTROOM_APP_DIR;
        Tovrane::Common::resetForTests();
        shell = std::make_unique<ShellHost>(ARTROOM_APP_DIR);
        ASSERT_TRUE(shell->start());
    }
    void TearDown() override {
        shell.reset();
        Tovrane::Common::resetForTests();
    }
    // Opens the screen behind the menu entry (1 to 4) of the lesson; the sound
    // log of the screen's start.
    std::vector<std::string> openEntry(int lesson, int entry) {
        dir = lessonDir(lesson);
        EXPECT_TRUE(shell->clickWhenReady("mcIntro/btn", 600));
        EXPECT_TRUE(shell->click("btnPage" + std::to_string((lesson - 1) / 10)));
        EXPECT_TRUE(shell->click("btn" + std::to_string((lesson - 1) % 10)));
        shell->step();
        EXPECT_TRUE(shell->clickWhenReady(kMenu + "/a" + std::to_string(entry), 600));
        shell->sounds();
        shell->step();
        return shell->sounds();
    }
    std::string path(const std::string& name) const { return kScreen + "/" + name; }
    // Ticks until nothing on the stage moves any more; the number of ticks.
    int settle(int most = 600) {
        int ticks = 0;
        do {
            shell->step();
            ++ticks;
        } while (shell->stage().lastTickBusy() && ticks < most);
        return ticks;
    }
    std::string dj() const { return dir + "../Shared/Sounds/Sd_DJ.mp3"; }
};

}  // namespace shell_test
