// Drills on a copy of the built volume: one file broken at a time (a menu, a
// screen, the cheer clips, a narration, a title, the click), then the road a
// child takes through and past it. Nothing crashes, the trace names the file,
// and the child can always go back and on.

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "ShellFixture.h"

namespace fs = std::filesystem;
using namespace shell_test;

namespace {

// Binary mode keeps every byte as it is. A file that cannot be opened reads as an empty string.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opening the stream cuts the file to nothing first, and the temporary closes it at the end of the
// statement, so the new bytes are on disk before the shell starts.
void writeAll(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// A fixed seed gives the same bytes on every run, so a failing drill can be repeated.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(rng());
    return out;
}

// How a file is broken; none of them leaves it readable.
using Break = std::function<void(const fs::path&)>;
// The new content is worked out in full before writeAll opens the file, so reading and writing one
// path do not collide. A file of 300 bytes keeps its first 100.
const Break kTruncated = [](const fs::path& f) { writeAll(f, readAll(f).substr(0, readAll(f).size() / 3)); };
// Inverts bytes 0, 7, 14 and so on; the length stays the same. A leading '{' (0x7B) turns into
// 0x84.
const Break kFlipped = [](const fs::path& f) {
    std::string b = readAll(f);
    for (std::size_t i = 0; i < b.size(); i += 7) b[i] = static_cast<char>(~b[i]);
    writeAll(f, b);
};
const Break kEmptied = [](const fs::path& f) { writeAll(f, ""); };
const Break kRandom = [](const fs::path& f) { writeAll(f, randomBytes(256 * 1024, 3)); };
const Break kDeleted = [](const fs::path& f) { fs::remove(f); };
// The brackets balance, so it is the depth of 100000 levels that a reader has to cope with, not a
// syntax error.
const Break kDeep = [](const fs::path& f) { writeAll(f, std::string(100000, '[') + std::string(100000, ']')); };
// The digits go in front of the old value: "x": 40 becomes "x": 1e30040, far beyond the range of a
// double. The search goes on one character past each match, so no key is changed twice.
const Break kHugeNumbers = [](const fs::path& f) {
    std::string b = readAll(f);
    for (std::size_t at = b.find("\"x\": "); at != std::string::npos; at = b.find("\"x\": ", at + 1))
        b.insert(at + 5, "1e300");
    writeAll(f, b);
};
// The length 16 is needed because the header contains zero bytes; without it the string would end
// after the first six characters.
const Break kWave = [](const fs::path& f) {
    writeAll(f, std::string("RIFF\x24\x10\0\0WAVEfmt ", 16) + randomBytes(4096, 5));
};

struct Drill {
    const char* name;
    std::vector<std::string> files;  // relative to the volume folder
    Break breaks;
};

}  // namespace

TEST(Drills, ABrokenFileIsNamedAndTheChildGoesOnPastIt) {
    const fs::path built = ARTROOM_APP_DIR;
    if (!fs::exists(built / "main.movie")) GTEST_SKIP() << "no volume built at " << built;
    // The cheers and the fails: an untouched game's check shows a fail clip, a solved one a cheer.
    const std::vector<std::string> feedback = {"Shared/Movies/dui1.movie", "Shared/Movies/dui2.movie",
                                               "Shared/Movies/dui3.movie", "Shared/Movies/dui4.movie",
                                               "Shared/Movies/cuo1.movie", "Shared/Movies/cuo2.movie"};
    const Drill drills[] = {
        {"a menu cut short", {"lession3/caidan.movie"}, kTruncated},
        {"a menu of random bytes", {"lession3/caidan.movie"}, kRandom},
        {"a menu deleted", {"lession3/caidan.movie"}, kDeleted},
        {"a menu nested too deep", {"lession3/caidan.movie"}, kDeep},
        {"a screen with flipped bytes", {"lession3/qingjing.movie"}, kFlipped},
        {"a screen emptied", {"lession3/qingjing.movie"}, kEmptied},
        {"a screen of huge numbers", {"lession3/qingjing.movie"}, kHugeNumbers},
        {"feedback clips cut short", feedback, kTruncated},
        {"feedback clips deleted", feedback, kDeleted},
        {"a narration of random bytes", {"lession3/Sounds/Caidan_Intro.mp3"}, kRandom},
        {"a narration deleted", {"lession3/Sounds/Caidan_Intro.mp3"}, kDeleted},
        {"a title that is a wave file", {"Shared/Sounds/Qingjing_Title.mp3"}, kWave},
        {"the click emptied", {"Shared/Sounds/Sd_DJ.mp3"}, kEmptied},
    };
    for (const auto& drill : drills) {
        SCOPED_TRACE(drill.name);
        testing_support::TempApp app;
        fs::copy(built, app.dir, fs::copy_options::recursive);
        // The files are broken before the shell starts, and on a fresh copy for each drill, so no
        // damage carries over to the next one.
        for (const auto& f : drill.files) drill.breaks(app.dir / "Volume1" / f);

        Tovrane::Common::resetForTests();
        {
            // The inner block ends the shell before the second reset of the shared state. A failed
            // ASSERT in here leaves the whole test, and the remaining drills do not run.
            ShellHost shell(app.dir.string());
            ASSERT_TRUE(shell.start());
            std::vector<std::string> trace;
            // Reading the shell's trace empties it, so the lines are gathered here for the count
            // at the end.
            auto keep = [&] {
                auto t = shell.trace();
                trace.insert(trace.end(), t.begin(), t.end());
            };
            auto click = [&](const std::string& path) {
                const bool ok = shell.clickWhenReady(path, 600);
                keep();
                return ok;
            };
            if (shell.shown("mcIntro")) {
                EXPECT_TRUE(click("mcIntro/btn"));
            }
            EXPECT_TRUE(click("btnPage0"));
            EXPECT_TRUE(click("btn2"));
            shell.step();
            keep();
            // Through the broken part: the story screen, a game and its check, and back.
            if (shell.node(kMenu)) {
                for (const char* entry : {"/a1", "/a3"}) {
                    const auto before = shell.screen();
                    EXPECT_TRUE(click(kMenu + entry));
                    shell.step(30);
                    keep();
                    auto screen = shell.screen();
                    // A screen that was returned from stays in the host, so finding one is not
                    // enough: it must differ from the one seen before the click. If the load
                    // failed there is nothing to check or return from.
                    if (!screen || screen == before) continue;
                    if (auto check = screen->childByName("btnCheck")) {
                        EXPECT_TRUE(click(kScreen + "/btnCheck"));
                        // Leaves time for the feedback clip to play or to fail; in both cases the
                        // button must take the pointer again.
                        shell.step(240);
                        keep();
                        EXPECT_TRUE(check->takesPointer()) << "the check button is given back";
                    }
                    EXPECT_TRUE(click(kScreen + "/btnReturn"));
                    EXPECT_FALSE(shell.shown(kMenu + "/container")) << "the menu is in front";
                }
                EXPECT_TRUE(click(kMenu + "/btnBack"));
            }
            // And on: another lesson, a screen of it, and home.
            EXPECT_TRUE(click("btn3"));
            shell.step();
            keep();
            auto menus = shell.host().findNodes(kMenu);
            ASSERT_FALSE(menus.empty()) << "lesson 4's menu opens";
            // A loader whose menu failed can still be in lesContainer, so lesson 4's menu need not
            // be its first child, and the path names no position.
            const std::string menu4 = "lesContainer/*/*";
            EXPECT_TRUE(click(menu4 + "/a3"));
            shell.step(30);
            EXPECT_TRUE(click(menu4 + "/container/host/*/btnReturn"));
            EXPECT_TRUE(click(menu4 + "/btnBack"));

            int named = 0;
            // A plain load also traces the path of its file, so a line counts as a report only if
            // it contains ": " as well. One such line is enough for a drill that breaks several
            // files, since the road need not touch them all.
            for (const auto& line : trace)
                for (const auto& f : drill.files) named += line.find(f) != std::string::npos &&
                                                           line.find(": ") != std::string::npos;
            EXPECT_GE(named, 1) << "no trace line names the broken file";
        }
        Tovrane::Common::resetForTests();
    }
}
