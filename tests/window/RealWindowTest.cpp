// The application in a real window: Xvfb for the display, xdotool for the
// mouse, ImageMagick's import for screenshots, SDL's disk audio driver for the
// speakers. Skipped only where Xvfb is not installed.

#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const fs::path TestData = ARTROOM_WINDOW_TEST_DATA;

std::optional<fs::path> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// The environment of this process with some variables changed ("" removes one).
std::vector<std::string> environment(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!changes.count(name)) out.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) out.push_back(name + "=" + value);
    return out;
}

// A child process with its output in files; killed when dropped.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& out,
          const fs::path& err, int passFd = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (running()) {
            ::kill(m_pid, SIGKILL);
            wait(5s);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_pid > 0; }
    bool running() {
        if (m_pid <= 0 || m_status) return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
        return !m_status;
    }
    // The exit code, or -1 (killed by a signal) or nullopt (still running at the deadline).
    std::optional<int> wait(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (running() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
        if (!m_status) return std::nullopt;
        return WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : -1;
    }
    void signal(int sig) {
        if (running()) ::kill(m_pid, sig);
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    do {
        if (condition()) return true;
        std::this_thread::sleep_for(50ms);
    } while (Clock::now() < deadline);
    return condition();
}

// A screenshot, as opaque 0xRRGGBB pixels.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// One display on its own Xvfb server, with the tools that drive it.
class Display {
public:
    Display(const fs::path& work, int width, int height) : m_work(work) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const auto xvfb = findProgram("Xvfb");
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // Xvfb picks a free display number and writes it to the descriptor given.
        m_server = std::make_unique<Child>(
            std::vector<std::string>{xvfb->string(), "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                                     "-noreset"},
            environment({}), work / "xvfb.out", work / "xvfb.err", fds[1]);
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) m_name = ":" + number;
    }

    bool ready() const { return !m_name.empty(); }
    const std::string& name() const { return m_name; }

    // Runs a tool against this display and returns its standard output, or nullopt if it failed.
    std::optional<std::string> tool(const std::vector<std::string>& argv) {
        const fs::path out = m_work / "tool.out";
        Child child(argv, environment({{"DISPLAY", m_name}}), out, m_work / "tool.err");
        if (child.wait(20s) != 0) return std::nullopt;
        return readText(out);
    }

    std::optional<Screenshot> screenshot() {
        const fs::path png = m_work / "screen.png";
        if (!tool({findProgram("import")->string(), "-window", "root", png.string()})) return std::nullopt;
        cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return std::nullopt;
        }
        Screenshot shot;
        shot.width = cairo_image_surface_get_width(image);
        shot.height = cairo_image_surface_get_height(image);
        const int stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                shot.pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFFu);
        cairo_surface_destroy(image);
        return shot;
    }

    bool click(int x, int y) {
        return tool({findProgram("xdotool")->string(), "mousemove", "--sync", std::to_string(x), std::to_string(y),
                     "click", "1"})
            .has_value();
    }

    // The geometry xdotool reports for the window with this title: "x,y wxh".
    std::optional<std::string> windowGeometry(const std::string& title) {
        auto found = tool({findProgram("xdotool")->string(), "search", "--name", title});
        if (!found || found->empty()) return std::nullopt;
        const std::string id = linesOf(*found).front();
        auto shell = tool({findProgram("xdotool")->string(), "getwindowgeometry", "--shell", id});
        if (!shell) return std::nullopt;
        std::map<std::string, std::string> v;
        for (const auto& line : linesOf(*shell)) {
            auto eq = line.find('=');
            if (eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return v["X"] + "," + v["Y"] + " " + v["WIDTH"] + "x" + v["HEIGHT"];
    }

private:
    fs::path m_work;
    std::unique_ptr<Child> m_server;
    std::string m_name;
};

// Whether some 16-bit sample of the raw audio is loud enough to hear.
bool audible(const fs::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    std::int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
        if (sample > 1000 || sample < -1000) return true;
    return false;
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!findProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        for (const char* tool : {"xdotool", "import", "espeak-ng", "lame"})
            ASSERT_TRUE(findProgram(tool)) << tool << " is needed by this test and is not installed";
        m_work = fs::temp_directory_path() / ("artroom-real-window-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_work);
        fs::create_directories(m_work);
    }
    void TearDown() override {
        if (!HasFailure() && !m_work.empty()) fs::remove_all(m_work);
    }

    // The test movie's application folder with its click sound, spoken and
    // encoded for this run.
    fs::path makeTestApp() {
        const fs::path app = m_work / "app";
        fs::copy(TestData / "app", app, fs::copy_options::recursive);
        fs::create_directories(app / "Sounds");
        const fs::path wav = m_work / "click.wav";
        const fs::path log = m_work / "make-sound.log";
        EXPECT_EQ(Child({findProgram("espeak-ng")->string(), "-w", wav.string(), "click"}, environment({}), log, log)
                      .wait(20s),
                  0);
        EXPECT_EQ(Child({findProgram("lame")->string(), "--quiet", wav.string(), (app / "Sounds/click.mp3").string()},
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
int screenX(double stageX) { return static_cast<int>(stageX * Scale); }
int screenY(double stageY) { return BarHeight + static_cast<int>(stageY * Scale); }

constexpr std::uint32_t Paper = 0xFFF8E7;
constexpr std::uint32_t ButtonUp = 0x94DD2F;
constexpr std::uint32_t ButtonDown = 0xE6007E;

TEST_F(RealWindow, TheTestMovieRunsFullScreenTakesAClickPlaysItsSoundAndExits) {
    const fs::path app = makeTestApp();
    ASSERT_FALSE(HasFailure());
    Display display(m_work, ScreenWidth, ScreenHeight);
    ASSERT_TRUE(display.ready()) << readText(m_work / "xvfb.err");

    const fs::path audio = m_work / "audio.raw";
    const fs::path err = m_work / "app.err";
    Child child({ARTROOM_WINDOW_TEST_APP},
                environment({{"DISPLAY", display.name()},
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
    EXPECT_EQ(display.windowGeometry("Art Room"), "0,0 " + std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight));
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
    EXPECT_TRUE(eventually([&] { return audible(audio); }, 5s)) << "the click's sound never reached the speakers";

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
    ASSERT_TRUE(display.ready()) << readText(m_work / "xvfb.err");
    const fs::path err = m_work / "app.err";
    Child child({ARTROOM_APP_BINARY},
                environment({{"DISPLAY", display.name()},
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
    const fs::path work = fs::temp_directory_path() / ("artroom-no-display-" + std::to_string(::getpid()));
    fs::remove_all(work);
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
    {
        Child child({(work / "bin" / "artroom").string()}, noDisplay, work / "out", work / "err");
        EXPECT_EQ(child.wait(20s), 1);
        const auto lines = linesOf(readText(work / "err"));
        ASSERT_EQ(lines.size(), 1u) << readText(work / "err");
        EXPECT_EQ(lines[0].rfind("artroom: no display can be opened", 0), 0u) << lines[0];
    }
    fs::remove_all(work);
}

}  // namespace
