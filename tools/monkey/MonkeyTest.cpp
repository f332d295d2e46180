/*
 * Checks the parts that decide whether a monkey run went well: the sorting of trace lines into
 * kinds and faults, the verdict on memory growth, and the roles and lesson numbers read from movie
 * paths. Trace lines are tested twice, first as fixed text against the expected kind, then as a
 * real headless host writes them when loads, jumps and sounds fail. The memory cases feed made-up
 * curves to the meter, so no real memory is measured.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppMovies.h"
#include "MemoryMeter.h"
#include "TraceKinds.h"
#include "stage/host/HeadlessHost.h"
#include "stage/movie/MovieLoader.h"

using monkey::classifyTraceLine;

namespace {

// One trace line with the kind and the fault flag that classifyTraceLine must give it.
struct LineCase {
    const char* line;
    const char* kind;
    bool fault;
};

// Lines as the runtime and the shell write them. A report that names a path
// must not pass for one of the paths the shell writes as it goes.
TEST(TraceKinds, NamesTheLinesOfTheRuntimeAndTheShell) {
    // Several cases differ only in their tail: "link 3" is judging, but "link 3 of 4" fits no
    // kind. A line that fits none, the empty one included, counts as a fault, so a new message
    // shows up in a run instead of passing unnoticed.
    const LineCase cases[] = {
        {"Volume1/lession1/../Shared/Sounds/Sd_DJ.mp3", "path", false},
        {"Volume1/lession3/caidan.movie", "path", false},
        {"Volume1/lession3/game1", "path", false},
        {"url is empty", "caller note", false},
        {"mc in setmcenable is null", "caller note", false},
        {"SetColor: a missing clip (skipped)", "caller note", false},
        {"CopyItem: star cannot be added to board (skipped)", "caller note", false},
        {"sound: no audio output (no device); running silent", "running silent", false},
        {"LoadMovie: no container for Volume1/lession3/game1.movie", "load without a stage or container",
         true},
        {"movie Volume1/lession3/caidan.movie: cannot read: No such file or directory", "movie problem",
         true},
        {"movie a.movie: symbol \"S\": frames: \"x\", not a number (skipped)", "movie problem", true},
        {"movie a.movie: could not be read (out of memory or an internal error) (not loaded)",
         "out of memory", true},
        {"sound: cannot play Volume1/Shared/Sounds/x.mp3: not an MP3 file", "sound cannot be read", true},
        {"clip loop: frame actions jump too deep at frame 3", "jump too deep", true},
        {"clip art: frame 4 jumps to a missing frame", "jump to a missing frame", true},
        {"clip art: no frame 40", "no such frame or label", true},
        {"qingjing: no object \"btnNext\"", "no object", true},
        {"game1: object \"board\" is not a clip", "object of the wrong kind", true},
        {"Volume1/lession2/game4.movie: no btnReturn that takes the pointer (the screen is not shown)",
         "screen without a way back", true},
        {"ShowCheer: the feedback clip Volume1/Shared/Movies/dui1.movie did not load; the check button is "
         "enabled again",
         "feedback clip did not load", true},
        {"cheer", "judging", false},
        {"restart", "judging", false},
        {"link 3", "judging", false},
        {"link null", "judging", false},
        {"link 3 of 4", "unclassified", true},
        {"Print_Color2 in Volume1/lession3/game1.movie: btnA1 is 2, the key asks 0", "judging", false},
        {"Drag_Free_NoCopy_CountArea in main.movie: counts 1,0 key 1,0", "judging", false},
        {"Print_Color2 in Volume1/lession3/game1.movie: no object \"btnA2\"", "no object", true},
        {"a line nobody has seen before", "unclassified", true},
        {"", "unclassified", true},
    };
    for (const auto& c : cases) {
        const auto& kind = classifyTraceLine(c.line);
        // Compares the text of the names; EXPECT_EQ on two C strings would compare their
        // addresses.
        EXPECT_STREQ(kind.name, c.kind) << c.line;
        EXPECT_EQ(kind.fault, c.fault) << c.line;
    }
}

// The runtime's own words for a movie that does not load, a jump to a frame a
// clip does not have and a sound that cannot be read: each is a fault.
TEST(TraceKinds, TheRuntimesOwnReportsAreFaults) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("monkey-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Sounds");
    std::filesystem::copy_file(std::string(ARTROOM_TEST_APP) + "/main.movie", dir / "main.movie");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // host looks for it.
    std::ofstream(dir / "broken.movie") << "{ not a movie";
    std::ofstream(dir / "Sounds" / "noise.mp3") << "not an mp3 at all";
    {
        // The inner block ends the host's life before the folder it reads from is removed.
        stage::HeadlessHost host(dir.string());
        std::string error;
        ASSERT_TRUE(host.loadMain(error)) << error;
        // Nothing may be in the trace yet, or a line from loading the main movie would be taken
        // for a report of the failures below.
        ASSERT_TRUE(host.takeTrace().empty());

        std::vector<std::vector<std::string>> reports;
        auto loader = std::make_shared<stage::MovieLoader>(host.stage());
        host.mainRoot()->addChild(loader);
        // A file that does not exist, one that does not parse and one outside the application
        // folder. The trace is taken after each, so every failure has to answer for its own
        // report.
        for (const char* movie : {"missing.movie", "broken.movie", "../outside.movie"}) {
            loader->load(movie);
            host.step();
            reports.push_back(host.takeTrace());
        }
        host.mainRoot()->showFrame(999);
        reports.push_back(host.takeTrace());
        // Whether the bad file yields no sound or one that cannot play, a report is expected after
        // the step.
        if (auto sound = host.stage().sound().load("Sounds/noise.mp3")) sound->play();
        host.step();
        reports.push_back(host.takeTrace());

        for (const auto& lines : reports) {
            // An empty list would pass the loop below without checking anything, so a failure that
            // leaves no report has to be caught here.
            ASSERT_FALSE(lines.empty());
            // Only the flag is checked: the wording may change, and an unclassified line passes as
            // well, being a fault.
            for (const auto& line : lines) EXPECT_TRUE(classifyTraceLine(line).fault) << line;
        }
    }
    std::filesystem::remove_all(dir);
}

// A memory curve over a run and the verdict it must get.
struct MemoryCase {
    const char* what;
    // Resident KiB at each of 101 samples, from the share of the run done.
    long (*kib)(double progress);
    bool grewTooMuch;
};

// The curves lie on both sides of the 10 % limit. The steady one gains a fifth over the whole run,
// but between the two means only about 14 %: some 52350 KiB around 0.235 against 59600 around
// 0.96. A spike between the two windows has no effect, and shrinking gives a negative growth,
// which is below the limit.
TEST(MemoryMeter, JudgesGrowthBetweenTheFirstAndTheLastTenthAfterWarmUp) {
    const MemoryCase cases[] = {
        {"flat", [](double) { return 50000L; }, false},
        {"grows in the warm-up only",
         [](double p) { return p < 0.2 ? 20000L + static_cast<long>(p * 150000) : 50000L; }, false},
        {"a spike in the middle", [](double p) { return p > 0.5 && p < 0.6 ? 90000L : 50000L; }, false},
        {"grows steadily by a fifth", [](double p) { return 50000L + static_cast<long>(p * 10000); }, true},
        {"grows by 9 %", [](double p) { return p < 0.5 ? 50000L : 54500L; }, false},
        {"grows by 12 % at the end", [](double p) { return p < 0.9 ? 50000L : 56000L; }, true},
        {"shrinks", [](double p) { return 60000L - static_cast<long>(p * 20000); }, false},
    };
    for (const auto& c : cases) {
        monkey::MemoryMeter meter;
        // Steps of a hundredth put several samples in each window, and the last one falls on
        // exactly 1.
        for (int i = 0; i <= 100; ++i) meter.sample(i / 100.0, c.kib(i / 100.0));
        const auto verdict = meter.judge();
        EXPECT_TRUE(verdict.judged) << c.what;
        EXPECT_EQ(verdict.grewTooMuch, c.grewTooMuch) << c.what << ": growth " << verdict.growth;
    }
    monkey::MemoryMeter tooShort;
    // Progress 0 lies in the warm-up, so the first window stays empty. The rise from 50000 to
    // 90000 must then give no verdict, and grewTooMuch must keep its default of false.
    tooShort.sample(0, 50000);
    tooShort.sample(1, 90000);
    EXPECT_FALSE(tooShort.judge().judged);
    EXPECT_FALSE(tooShort.judge().grewTooMuch);
}

TEST(AppMovies, TellsTheHomeTheMenusAndTheScreensApart) {
    using monkey::MovieRole;
    EXPECT_EQ(monkey::movieRole("main.movie"), MovieRole::Home);
    EXPECT_EQ(monkey::movieRole("Volume1/lession12/caidan.movie"), MovieRole::Menu);
    EXPECT_EQ(monkey::movieRole("Volume1/lession12/game3.movie"), MovieRole::Screen);
    EXPECT_EQ(monkey::movieRole("Volume1/Shared/Movies/dui1.movie"), MovieRole::Other);
    EXPECT_EQ(monkey::lessonOf("Volume1/lession12/game3.movie"), 12);
    // 0 stands for no lesson: the folder needs a number, and "lession7x" below shows that digits
    // followed by something else do not count as 7.
    EXPECT_EQ(monkey::lessonOf("Volume1/lession/game3.movie"), 0);
    EXPECT_EQ(monkey::lessonOf("Volume1/lession7x/game3.movie"), 0);
}

}  // namespace
