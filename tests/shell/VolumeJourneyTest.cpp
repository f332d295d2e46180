#include <filesystem>

#include "ShellFixture.h"

using namespace shell_test;

// The road of every lesson through the volume that the build puts together: the
// sounds the shell plays come in order and no debug trace line reports an
// error. Skipped until the volume has been built.
TEST(VolumeJourney, EveryLessonOfTheBuiltVolume) {
    const std::string appDir = ARTROOM_APP_DIR;
    if (!std::filesystem::exists(appDir + "/main.movie")) GTEST_SKIP() << "no volume built at " << appDir;
    Tovrane::Common::resetForTests();
    {
        ShellHost shell(appDir);
        ASSERT_TRUE(shell.start());
        auto startup = shell.trace();
        for (const auto& line : startup) ADD_FAILURE() << "start-up trace: " << line;
        EXPECT_TRUE(shell.sounds().empty()) << "no sound at start-up";
        for (int lesson = 1; lesson <= 20; ++lesson) {
            SCOPED_TRACE("lesson " + std::to_string(lesson));
            walkRoad(shell, lesson, false);
        }
    }
    Tovrane::Common::resetForTests();
}
