// The window host on SDL's dummy video driver: what it shows, where the pointer
// lands, and what the program asks of it.

#include <SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "WindowTestClasses.h"
#include "stage/host/HeadlessHost.h"
#include "stage/host/WindowHost.h"
#include "stage/movie/ClassRegistry.h"
#include "stage/render/Renderer.h"
#include "stage/scene/Clip.h"

namespace {

namespace fs = std::filesystem;
using stage::Point;
using stage::WindowHost;
using stage::WindowOptions;
using stage::WindowPresenter;

const std::string AppDir = std::string(ARTROOM_WINDOW_TEST_DATA) + "/app";
// The test movie's button, in stage units.
constexpr Point ButtonCentre{400, 400};
// The dummy video driver's one display.
constexpr int DummyWidth = 1024;
constexpr int DummyHeight = 768;

// One folder for the whole run, removed when the test program ends.
fs::path scratch(const std::string& name) {
    static const ScratchFolder folder("artroom-window");
    return folder / name;
}

class WindowHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest sets these; a run of the binary on its own gets the same.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    void TearDown() override {
        m_twin.reset();
        m_twinRenderer.reset();
        m_host.reset();
        SDL_Quit();
    }

    // Opens the test movie. Without `fullScreen` its screen is a plain clip, so
    // the window keeps the size asked for.
    WindowHost& start(WindowOptions options, bool fullScreen) {
        options.captureTrace = true;
        if (options.appDir == ".") options.appDir = AppDir;
        m_host = std::make_unique<WindowHost>(options);
        std::string error;
        EXPECT_TRUE(m_host->open(error)) << error;
        windowtest::registerWindowTestClasses(m_host->stage().classes());
        if (!fullScreen) m_host->stage().classes().add<stage::Clip>("WindowTestScreen");
        EXPECT_TRUE(m_host->loadMain(error)) << error;
        return *m_host;
    }
    WindowHost& startWindowed(int width, int height,
                              WindowPresenter::Kind presenter = WindowPresenter::Kind::Automatic) {
        WindowOptions options;
        options.windowWidth = width;
        options.windowHeight = height;
        options.presenter = presenter;
        options.sound = false;
        return start(options, false);
    }

    std::shared_ptr<stage::Clip> clip(const std::string& path) {
        return std::dynamic_pointer_cast<stage::Clip>(m_host->mainRoot()->find(path));
    }
    int frameOf(const std::string& path) {
        auto c = clip(path);
        return c ? c->currentFrame() : -1;
    }

    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void mouse(Uint32 type, Point window) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(window.x);
        e.button.y = static_cast<int>(window.y);
        push(e);
    }
    void clickWindow(Point window) {
        mouse(SDL_MOUSEBUTTONDOWN, window);
        mouse(SDL_MOUSEBUTTONUP, window);
    }
    void clickStage(Point p) { clickWindow(m_host->toWindow(p)); }
    void touch(Uint32 type, Point window) {
        int w = 0, h = 0;
        SDL_GetWindowSize(m_host->window(), &w, &h);
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 1;
        e.tfinger.x = static_cast<float>(window.x / w);
        e.tfinger.y = static_cast<float>(window.y / h);
        push(e);
    }

    // A headless host of the same movie, ticked in step with the window and
    // drawn whole after every tick by a renderer of its own, at the window's size.
    void startTwin(bool fullScreen) {
        m_twin = std::make_unique<stage::HeadlessHost>(AppDir);
        windowtest::registerWindowTestClasses(m_twin->stage().classes());
        if (!fullScreen) m_twin->stage().classes().add<stage::Clip>("WindowTestScreen");
        std::string error;
        ASSERT_TRUE(m_twin->loadMain(error)) << error;
        m_twinRenderer = std::make_unique<stage::Renderer>(&m_twin->stage().trace());
    }
    void stepBoth() {
        m_host->step();
        m_twin->step();
        drawTwin();
    }
    void drawTwin() {
        std::string error;
        const stage::WindowLayout& layout = m_host->layout();
        ASSERT_TRUE(m_twinRenderer->renderToPng(m_twin->stage(), layout.pixelWidth, layout.pixelHeight,
                                                twinPicture().string(), error))
            << error;
    }
    static fs::path twinPicture() { return scratch("twin.png"); }

    // What the window shows against the headless picture of the same frame:
    // the stage identical, the bars black.
    void expectSameAsHeadless(const std::string& when) {
        std::string error;
        const stage::WindowLayout& layout = m_host->layout();
        const fs::path png = scratch("headless.png");
        ASSERT_TRUE(
            stage::renderToPng(m_host->stage(), layout.pixelWidth, layout.pixelHeight, png.string(), error))
            << error;
        expectShown(png, when);
    }
    void expectShown(const fs::path& png, const std::string& when) {
        SCOPED_TRACE(when);
        std::vector<std::uint32_t> shown;
        std::string error;
        ASSERT_TRUE(m_host->readBack(shown, error)) << error;
        const stage::WindowLayout& layout = m_host->layout();
        cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(image), layout.pixelWidth);
        ASSERT_EQ(cairo_image_surface_get_height(image), layout.pixelHeight);
        const auto* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        int differing = 0, barsNotBlack = 0, worst = 0;
        stage::render::IRect where;
        for (int y = 0; y < layout.pixelHeight; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < layout.pixelWidth; ++x) {
                const std::uint32_t got = shown[static_cast<std::size_t>(y) * layout.pixelWidth + x];
                const bool onStage = x >= layout.stageRect.x0 && x < layout.stageRect.x1 &&
                                     y >= layout.stageRect.y0 && y < layout.stageRect.y1;
                if (onStage && got != (row[x] | 0xFF000000u)) {
                    ++differing;
                    where = where.united(stage::render::IRect{x, y, x + 1, y + 1});
                    for (int shift = 0; shift < 24; shift += 8)
                        worst = std::max(
                            worst, std::abs(int((got >> shift) & 0xFF) - int((row[x] >> shift) & 0xFF)));
                }
                if (!onStage && got != 0xFF000000u) ++barsNotBlack;
            }
        }
        cairo_surface_destroy(image);
        EXPECT_EQ(differing, 0) << "pixels of the stage that differ from the headless picture, in "
                                << where.x0 << "," << where.y0 << " - " << where.x1 << "," << where.y1
                                << ", by up to " << worst;
        EXPECT_EQ(barsNotBlack, 0);
    }

    std::unique_ptr<WindowHost> m_host;
    std::unique_ptr<stage::HeadlessHost> m_twin;
    std::unique_ptr<stage::Renderer> m_twinRenderer;
};

struct PictureCase {
    int width, height;
    WindowPresenter::Kind presenter;
};

class WindowHostPicture : public WindowHostTest, public ::testing::WithParamInterface<PictureCase> {};

// Frames drawn in pieces, only where they changed, add up to the picture that
// the headless host draws whole, frame by frame: while the sun turns, after a
// click, and once everything holds still.
TEST_P(WindowHostPicture, IsTheHeadlessPictureOfTheSameFrame) {
    const PictureCase& c = GetParam();
    WindowHost& host = startWindowed(c.width, c.height, c.presenter);
    ASSERT_EQ(host.layout().pixelWidth, c.width);
    ASSERT_EQ(host.layout().pixelHeight, c.height);
    startTwin(false);
    drawTwin();
    expectShown(twinPicture(), "the first frame");
    for (int i = 1; i <= 4; ++i) {
        stepBoth();
        expectShown(twinPicture(), "turning, frame " + std::to_string(i));
    }
    clickStage(ButtonCentre);
    m_twin->click(ButtonCentre);
    stepBoth();
    ASSERT_EQ(frameOf("btnGo"), 2);
    expectShown(twinPicture(), "the frame of the click");
    clip("sun")->stop();
    std::dynamic_pointer_cast<stage::Clip>(m_twin->mainRoot()->find("sun"))->stop();
    stepBoth();
    stepBoth();
    expectShown(twinPicture(), "held still");
    // Once still, it is also what a renderer that never saw it move draws.
    expectSameAsHeadless("held still, against a fresh renderer");
}

INSTANTIATE_TEST_SUITE_P(SizesAndPresenters, WindowHostPicture,
                         ::testing::Values(PictureCase{1280, 720, WindowPresenter::Kind::Framebuffer},
                                           PictureCase{1920, 1080, WindowPresenter::Kind::Framebuffer},
                                           PictureCase{1600, 1000, WindowPresenter::Kind::Framebuffer},
                                           PictureCase{1500, 720, WindowPresenter::Kind::Framebuffer},
                                           PictureCase{1280, 720, WindowPresenter::Kind::Texture},
                                           PictureCase{1600, 1000, WindowPresenter::Kind::Texture}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) +
                                    (info.param.presenter == WindowPresenter::Kind::Texture ? "Texture"
                                                                                            : "Framebuffer");
                         });

TEST_F(WindowHostTest, OnlyWhatChangedIsPresented) {
    WindowHost& host = startWindowed(1280, 720);
    // The first frame is drawn whole, and once more whole as it settles.
    host.step();
    host.step();
    // Then the turning sun, and nothing else.
    const auto sun = host.mainRoot()->find("sun")->boundsIn(nullptr);
    const auto presented = host.stats().lastPresented;
    ASSERT_FALSE(presented.empty());
    EXPECT_GE(presented.x0, static_cast<int>(sun.x) - 4);
    EXPECT_LE(presented.x1, static_cast<int>(sun.right()) + 4);
    EXPECT_LE(presented.width() * presented.height(), sun.width * sun.height * 1.1 + 1000);

    // With the sun stopped, frames draw and present nothing.
    clip("sun")->stop();
    host.step();
    host.step();
    const auto presents = host.stats().presents;
    for (int i = 0; i < 5; ++i) host.step();
    EXPECT_EQ(host.stats().presents, presents);
}

TEST_F(WindowHostTest, FullScreenOnRequestWithTheStageLetterboxed) {
    WindowOptions options;
    options.windowWidth = 800;
    options.windowHeight = 450;
    options.sound = false;
    WindowHost& host = start(options, true);
    host.step();
    EXPECT_TRUE(SDL_GetWindowFlags(host.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_EQ(host.layout().pixelWidth, DummyWidth);
    EXPECT_EQ(host.layout().pixelHeight, DummyHeight);
    EXPECT_DOUBLE_EQ(host.layout().scale, 0.8);
    clip("sun")->stop();
    host.step();
    host.step();
    expectSameAsHeadless("full screen");

    host.stage().requests().fullScreen = false;
    // Leaving full screen, the window's new size, and the two frames after
    // which the art drawn at the new scale holds still and is made exact.
    host.step();
    host.step();
    host.step();
    host.step();
    EXPECT_FALSE(SDL_GetWindowFlags(host.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The dummy driver keeps the window as large as its display; what counts is
    // that the stage is laid out again in whatever the window became.
    int width = 0, height = 0;
    SDL_GetWindowSize(host.window(), &width, &height);
    EXPECT_EQ(host.layout().pixelWidth, width);
    EXPECT_EQ(host.layout().pixelHeight, height);
    expectSameAsHeadless("windowed again");
}

TEST_F(WindowHostTest, ClicksLandOnTheNodeUnderThemAndNotOnTheBars) {
    WindowOptions options;
    options.sound = false;
    WindowHost& host = start(options, true);
    host.step();
    ASSERT_EQ(host.layout().stageRect.y0, 96);
    // The bar above the stage, straight above the button.
    clickWindow(Point{host.toWindow(ButtonCentre).x, 40});
    host.step();
    EXPECT_EQ(frameOf("btnGo"), 1);
    // Just outside the button's edge, then on it.
    clickStage(Point{400 - 125, 400});
    host.step();
    EXPECT_EQ(frameOf("btnGo"), 1);
    clickStage(ButtonCentre);
    host.step();
    EXPECT_EQ(frameOf("btnGo"), 2);
}

TEST_F(WindowHostTest, ATouchIsOnePressEvenWhenTheSystemEchoesItAsAMouse) {
    WindowOptions options;
    options.sound = false;
    WindowHost& host = start(options, true);
    host.step();
    const Point at = host.toWindow(ButtonCentre);
    touch(SDL_FINGERDOWN, at);
    mouse(SDL_MOUSEBUTTONDOWN, at);
    touch(SDL_FINGERUP, at);
    mouse(SDL_MOUSEBUTTONUP, at);
    host.step();
    // One click: frame 2. Two would have toggled it back.
    EXPECT_EQ(frameOf("btnGo"), 2);
}

TEST_F(WindowHostTest, ExitAndCursorAsTheProgramAsks) {
    WindowOptions options;
    options.sound = false;
    WindowHost& host = start(options, true);
    host.step();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    host.stage().requests().cursorVisible = false;
    host.step();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    host.stage().requests().cursorVisible = true;
    host.step();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    EXPECT_FALSE(host.quitting());
    clickStage(Point{1180, 640});
    host.step();
    EXPECT_TRUE(host.quitting());
    // run() returns at once for a host that is quitting.
    host.run();
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheRun) {
    WindowOptions options;
    options.sound = false;
    WindowHost& host = start(options, true);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    host.run();
    EXPECT_TRUE(host.quitting());
}

TEST_F(WindowHostTest, WithNoDisplayOpenSaysSoInOneLine) {
    setenv("SDL_VIDEODRIVER", "no-such-display", 1);
    WindowHost host(WindowOptions{});
    std::string error;
    EXPECT_FALSE(host.open(error));
    EXPECT_EQ(error.rfind("no display can be opened (", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    std::string loadError;
    EXPECT_FALSE(host.loadMain(loadError));
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

TEST_F(WindowHostTest, WithNoAudioDeviceItRunsSilentAfterOneTraceLine) {
    setenv("SDL_AUDIODRIVER", "no-such-audio", 1);
    WindowOptions options;
    options.windowWidth = 640;
    options.windowHeight = 360;
    WindowHost& host = start(options, false);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int soundLines = 0;
    for (const auto& line : host.stage().trace().lines())
        if (line.rfind("sound:", 0) == 0) ++soundLines;
    EXPECT_EQ(soundLines, 1);
    clickStage(ButtonCentre);
    host.step();
    EXPECT_EQ(frameOf("btnGo"), 2);
}

TEST_F(WindowHostTest, AMissingOrBrokenMainMovieIsOneLineAndNoCrash) {
    const fs::path empty = scratch("no-main");
    fs::create_directories(empty);
    const fs::path broken = scratch("broken-main");
    fs::create_directories(broken);
    std::ofstream(broken / "main.movie") << "{\"format\": 2, \"root\": \"Nowhere\", \"symbols\": ";

    for (const auto& [dir, expected] :
         {std::pair{empty, "has no main movie"}, std::pair{broken, "did not load"},
          std::pair{scratch("nothing-here"), "does not exist"}}) {
        WindowOptions options;
        options.appDir = dir.string();
        options.sound = false;
        options.captureTrace = true;
        WindowHost host(options);
        std::string error;
        ASSERT_TRUE(host.open(error)) << error;
        EXPECT_FALSE(host.loadMain(error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        host.step();
    }
}

}  // namespace
