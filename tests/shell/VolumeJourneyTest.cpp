#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ShellFixture.h"

using namespace shell_test;

namespace {

// The resident memory of this process in KiB (0 where it cannot be read).
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

}  // namespace

// The whole volume as a child may walk it: from the home screen every lesson's
// menu, each of its four entries, every screen of each entry's chain by its
// next and previous buttons (160 screens), on each screen the round arrow (where it
// has one) and the intro (on, then off again), back to the menu and home. The sounds the
// shell plays come in order, every sound started is a file of the volume, and
// no debug trace line reports an error. Memory after the walk stays within a
// tenth of what it was after the first lesson: nothing of a left screen stays.
// Skipped until the volume has been built.
TEST(VolumeJourney, EveryScreenOfEveryLesson) {
    namespace fs = std::filesystem;
    const std::string appDir = ARTROOM_APP_DIR;
    if (!fs::exists(appDir + "/main.movie")) GTEST_SKIP() << "no volume built at " << appDir;
    Tovrane::Common::resetForTests();
    {
        ShellHost shell(appDir);
        ASSERT_TRUE(shell.start());
        auto startup = shell.trace();
        for (const auto& line : startup) ADD_FAILURE() << "start-up trace: " << line;
        EXPECT_TRUE(shell.sounds().empty()) << "no sound at start-up";

        std::set<std::string> missing;
        std::set<std::string> kinds;
        auto noteStarts = [&](const std::vector<std::string>& starts) {
            for (const auto& s : starts)
                if (s.rfind("start ", 0) == 0 && !fs::exists(fs::path(appDir) / s.substr(6))) missing.insert(s.substr(6));
        };
        auto press = [&](const std::string& button, const Tovrane::ScreenKind& kind) {
            EXPECT_TRUE(shell.clickWhenReady(kScreen + "/" + button, 600)) << button << " of " << kind.movie;
            for (int i = 0; i < 30; ++i) shell.step();
            EXPECT_TRUE(linesMatch(shell.trace(), {}, false, true)) << button << " of " << kind.movie;
            noteStarts(shell.starts());
        };
        int screens = 0;
        long afterFirst = 0;
        for (int lesson = 1; lesson <= 20; ++lesson) {
            SCOPED_TRACE("lesson " + std::to_string(lesson));
            screens += walkRoad(shell, lesson, false, [&](const Tovrane::ScreenKind& kind) {
                kinds.insert(kind.movie);
                // The first screen of a story may have no round arrow.
                if (shell.node(kScreen + "/" + Tovrane::btnRestart)) press(Tovrane::btnRestart, kind);
                press(Tovrane::btnIntro, kind);
                press(Tovrane::btnIntro, kind);
            });
            if (lesson == 1) afterFirst = residentKiB();
        }
        // Each screen opened by the menu or by a next button, and each reached
        // again by a previous button on the way back.
        EXPECT_EQ(kinds.size(), 8u);
        EXPECT_EQ(screens, 20 * (8 + 4));
        for (const auto& m : missing) ADD_FAILURE() << "a sound started that the volume lacks: " << m;
        const long afterAll = residentKiB();
        if (!kSanitized && afterFirst > 0) {
            EXPECT_LE(afterAll, afterFirst + afterFirst / 10)
                << "resident memory grew from " << afterFirst << " KiB after the first lesson to " << afterAll << " KiB";
        }
        RecordProperty("rss_after_first_kib", std::to_string(afterFirst));
        RecordProperty("rss_after_all_kib", std::to_string(afterAll));
    }
    Tovrane::Common::resetForTests();
}
