// The application in a real window: Xvfb for the display, xdotool for the
// mouse, ImageMagick's import for screenshots, SDL's disk audio driver for the
// speakers. Skipped only where Xvfb is not installed.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "XSession.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xsession::Child;
using xsession::Display;
using xsession::environment;
using xsession::eventually;
using xsession::findProgram;
using xsession::linesOf;
using xsession::readText;

const fs::path TestData = ARTROOM_WINDOW_TEST_DATA;

// Whether some 16-bit sample of the raw audio is loud enough to hear.
bool audible(const fs::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    std::int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
        if (sample > 1000 || sample < -1000) return true;
    return false;
}

// Under X11, libdbus and the X libraries keep a little memory to the end; in a
// sanitizer build the application in a real window is checked for everything
// but leaks (the window tests on the dummy driver check those).
std::string withoutLeakChecks() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string(asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!findProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        for (const char* tool : {"xdotool", "import", "espeak-ng", "lame"})
            ASSERT_TRUE(findProgram(tool)) << tool << " is needed by this test and is not installed";
        m_work =
            fs::temp_directory_path() / ("artroom-real-window-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_work);
        fs::create_directories(m_work);
    }
    void TearDown() override {
        // What a failing run wrote has been shown by its assertions.
        std::error_code ec;
        if (!m_work.empty()) fs::remove_all(m_work, ec);
    }

    // The test movie's application folder with its click sound, spoken and
    // encoded for this run.
    fs::path makeTestApp() {
        const fs::path app = m_work / "app";
        fs::copy(TestData / "app", app, fs::copy_options::recursive);
        fs::create_directories(app / "Sounds");
        const fs::path wav = m_work / "click.wav";
        const fs::path log = m_work / "make-sound.log";
        EXPECT_EQ(Child({findProgram("espeak-ng")->string(), "-w", wav.string(), "click"}, environment({}),
                        log, log)
                      .wait(20s),
                  0);
        EXPECT_EQ(Child({findProgram("lame")->string(), "--quiet", wav.string(),
                         (app / "Sounds/click.mp3").string()},
                        environment({}), log, log)
                      .wait(20s),
                  0);
        return app;
    }

    fs::path m_work;
};

// The stage of the test movie on a 1600 x 1200 screen: 1.25 times its size,
// with bars of 150 pixels above and below.
constexpr int ScreenWidth = 1600;
constexpr int ScreenHeight = 1200;
constexpr double Scale = 1.25;
constexpr int BarHeight = 150;
int screenX(double x) { return static_cast<int>(x * Scale); }
int screenY(double y) { return BarHeight + static_cast<int>(y * Scale); }

constexpr std::uint32_t Paper = 0xFFF8E7;
constexpr std::uint32_t ButtonUp = 0x94DD2F;
constexpr std::uint32_t ButtonDown = 0xE6007E;

TEST_F(RealWindow, TheTestMovieRunsFullScreenTakesAClickPlaysItsSoundAndExits) {
    const fs::path app = makeTestApp();
    ASSERT_FALSE(HasFailure());
    Display display(m_work, ScreenWidth, ScreenHeight);
    ASSERT_TRUE(display.ready()) << display.problem();

    const fs::path audio = m_work / "audio.raw";
    const fs::path err = m_work / "app.err";
    Child child({ARTROOM_WINDOW_TEST_APP},
                environment({{"DISPLAY", display.name()},
                             {"ASAN_OPTIONS", withoutLeakChecks()},
                             {"ARTROOM_APP_DIR", app.string()},
                             {"SDL_VIDEODRIVER", "x11"},
                             {"SDL_AUDIODRIVER", "disk"},
                             {"SDL_DISKAUDIOFILE", audio.string()},
                             {"WAYLAND_DISPLAY", ""}}),
                m_work / "app.out", err);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(eventually([&] { return readText(err).find("first frame") != std::string::npos; }, 10s))
        << readText(err);

    // Full screen: the window covers the display.
    EXPECT_EQ(display.windowGeometry("Art Room"),
              "0,0 " + std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight));
    auto shot = display.screenshot();
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, ScreenWidth);
    EXPECT_EQ(shot->at(10, 10), 0x000000u) << "the bar above the stage";
    EXPECT_EQ(shot->at(ScreenWidth / 2, ScreenHeight - 10), 0x000000u) << "the bar below the stage";
    EXPECT_EQ(shot->at(screenX(640), screenY(600)), Paper);
    EXPECT_EQ(shot->at(screenX(400), screenY(400)), ButtonUp);
    EXPECT_FALSE(audible(audio)) << "nothing plays before the click";

    // Just outside the button, nothing; on it, its frame 2 and its sound.
    ASSERT_TRUE(display.click(screenX(400 + 130), screenY(400)));
    std::this_thread::sleep_for(300ms);
    shot = display.screenshot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->at(screenX(400), screenY(400)), ButtonUp);
    ASSERT_TRUE(display.click(screenX(400), screenY(400)));
    EXPECT_TRUE(eventually(
        [&] {
            auto s = display.screenshot();
            return s && s->at(screenX(400), screenY(400)) == ButtonDown;
        },
        5s));
    EXPECT_TRUE(eventually([&] { return audible(audio); }, 5s))
        << "the click's sound never reached the speakers";

    // The exit button ends the program, and well.
    ASSERT_TRUE(display.click(screenX(1180), screenY(640)));
    EXPECT_EQ(child.wait(10s), 0);
    const auto lines = linesOf(readText(err));
    int windowLines = 0;
    for (const auto& line : lines) {
        if (line.rfind("window:", 0) == 0) ++windowLines;
        EXPECT_EQ(line.find("no audio output"), std::string::npos) << line;
    }
    EXPECT_EQ(windowLines, 1) << readText(err);
}

// The built volume's home screen, from the application itself, found beside it.
TEST_F(RealWindow, TheApplicationShowsTheHomeScreen) {
    if (!fs::is_regular_file(fs::path(ARTROOM_BUILT_APP_DIR) / "main.movie"))
        GTEST_SKIP() << "the volume is not built in " << ARTROOM_BUILT_APP_DIR;
    Display display(m_work, 1280, 720);
    ASSERT_TRUE(display.ready()) << display.problem();
    const fs::path err = m_work / "app.err";
    // The application's trace is quiet unless asked for; its "first frame" line tells when it is up.
    Child child({ARTROOM_APP_BINARY, "--trace"},
                environment({{"DISPLAY", display.name()},
                             {"ASAN_OPTIONS", withoutLeakChecks()},
                             {"SDL_VIDEODRIVER", "x11"},
                             {"SDL_AUDIODRIVER", "dummy"},
                             {"WAYLAND_DISPLAY", ""}}),
                m_work / "app.out", err);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(eventually([&] { return readText(err).find("first frame") != std::string::npos; }, 10s))
        << readText(err);
    EXPECT_EQ(display.windowGeometry("Art Room"), "0,0 1280x720");
    auto shot = display.screenshot();
    ASSERT_TRUE(shot);
    // A picture, not a blank screen: many colours, spread over the whole screen.
    std::set<std::uint32_t> colours(shot->pixels.begin(), shot->pixels.end());
    EXPECT_GT(colours.size(), 50u);
    std::set<std::uint32_t> corners{shot->at(5, 5), shot->at(1274, 5), shot->at(5, 714), shot->at(1274, 714)};
    EXPECT_EQ(corners.count(0x000000u), 0u) << "no bars at the stage's own size";
    // SDL turns the termination signal into a request to quit.
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait(10s), 0);
}

// Without a display the application says so in one line and fails; the
// application folder beside it was found first.
TEST(RealWindowStart, WithoutADisplayItSaysSoInOneLine) {
    const ScratchFolder scratch("artroom-no-display");
    const fs::path work = scratch.path();
    fs::create_directories(work / "bin");
    fs::copy_file(ARTROOM_APP_BINARY, work / "bin" / "artroom");
    // A session's own folder, without a display server in it.
    fs::create_directories(work / "run");
    fs::permissions(work / "run", fs::perms::owner_all);
    const auto noDisplay = environment({{"DISPLAY", ""},
                                        {"WAYLAND_DISPLAY", ""},
                                        {"SDL_VIDEODRIVER", ""},
                                        {"XDG_RUNTIME_DIR", (work / "run").string()}});

    {
        Child child({(work / "bin" / "artroom").string()}, noDisplay, work / "out", work / "err");
        EXPECT_EQ(child.wait(20s), 1);
        const auto lines = linesOf(readText(work / "err"));
        ASSERT_EQ(lines.size(), 1u) << readText(work / "err");
        EXPECT_EQ(lines[0].rfind("artroom: cannot find the application folder", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find((work / "bin" / "app").string()), std::string::npos) << lines[0];
    }
    fs::copy(TestData / "app", work / "bin" / "app", fs::copy_options::recursive);
    // In a session, and outside any (a remote shell, a service): no other
    // library has its say on the standard error either.
    for (const std::string& runtimeDir : {(work / "run").string(), std::string()}) {
        const auto env = environment({{"DISPLAY", ""},
                                      {"WAYLAND_DISPLAY", ""},
                                      {"SDL_VIDEODRIVER", ""},
                                      {"XDG_RUNTIME_DIR", runtimeDir}});
        Child child({(work / "bin" / "artroom").string()}, env, work / "out", work / "err");
        EXPECT_EQ(child.wait(20s), 1);
        const auto lines = linesOf(readText(work / "err"));
        ASSERT_EQ(lines.size(), 1u) << readText(work / "err");
        EXPECT_EQ(lines[0].rfind("artroom: no display can be opened", 0), 0u) << lines[0];
    }
}

}  // namespace
