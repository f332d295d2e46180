// The window host's quiet trace, as the installed program runs it: nothing on
// standard error through a whole start and a few frames, while the loader's
// lines still come back in the reason of a start that fails.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "WindowTestClasses.h"
#include "stage/host/WindowHost.h"
#include "stage/movie/ClassRegistry.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Trace.h"

namespace {

namespace fs = std::filesystem;
using stage::WindowHost;
using stage::WindowOptions;

const std::string TestApp = std::string(ARTROOM_WINDOW_TEST_DATA) + "/app";

// Each test fills in its options and goes through startAndRun, then judges three results together:
// the captured standard error, the loaded flag with its error text, and, where asked for, the
// lines the trace still held.
class QuietTrace : public ::testing::Test {
protected:
    void SetUp() override {
        // The final 0 keeps a driver already set in the environment; otherwise the dummy drivers
        // let the tests run without a display or a sound card.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The process id keeps test processes running side by side out of each other's folder.
        m_scratch = fs::temp_directory_path() / ("artroom-quiet-" + std::to_string(::getpid()));
        fs::remove_all(m_scratch);
        fs::create_directories(m_scratch);
    }
    void TearDown() override {
        // SDL reads the driver variables when a subsystem starts, so shutting it down here makes
        // the next test's host start afresh with its own.
        SDL_Quit();
        fs::remove_all(m_scratch);
    }

    // Opens the test movie, loads it and runs a few frames; what went to
    // standard error meanwhile.
    static std::string startAndRun(WindowOptions options, bool& loaded, std::string& error,
                                   std::vector<std::string>* kept = nullptr) {
        options.windowWidth = 640;
        options.windowHeight = 360;
        ::testing::internal::CaptureStderr();
        {
            // The inner block destroys the host before the capture ends, so whatever its
            // destructor writes to standard error is counted too.
            WindowHost host(options);
            loaded = host.open(error);
            if (loaded) {
                // Classes have to be registered between open and loadMain, since the movie binds
                // to them by name as it loads.
                windowtest::registerWindowTestClasses(host.stage().classes());
                host.stage().classes().add<stage::Clip>("WindowTestScreen");
                loaded = host.loadMain(error);
                // The flag is not looked at again after loadMain, so the frames and the marker
                // line below also run when the load fails.
                for (int i = 0; i < 5; ++i) host.step();
                host.stage().trace().write("a line written after the start");
                // Read while the host is still alive, because the trace belongs to its stage. When
                // open fails, the caller's vector stays as it was.
                if (kept) *kept = host.stage().trace().lines();
            }
        }
        return ::testing::internal::GetCapturedStderr();
    }

    fs::path m_scratch;
};

TEST_F(QuietTrace, ASuccessfulStartWritesNothingAndKeepsNothing) {
    WindowOptions options;
    options.appDir = TestApp;
    options.echoTrace = false;
    bool loaded = false;
    std::string error;
    // The placeholder entry makes the emptiness check mean something: it goes away only if the
    // trace's lines were really copied over it.
    std::vector<std::string> kept{"not read"};
    const std::string err = startAndRun(options, loaded, error, &kept);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(err, "");
    // The start's lines were let go once the movie was in, and none are kept after.
    EXPECT_TRUE(kept.empty()) << kept.front();
}

TEST_F(QuietTrace, AnEchoedTraceWritesItsLines) {
    WindowOptions options;
    // echoTrace is left at its default, which this test expects to be on.
    options.appDir = TestApp;
    bool loaded = false;
    std::string error;
    const std::string err = startAndRun(options, loaded, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_NE(err.find("window: "), std::string::npos) << err;
    EXPECT_NE(err.find("a line written after the start\n"), std::string::npos) << err;
}

TEST_F(QuietTrace, CapturingTestsStillReadEveryLine) {
    WindowOptions options;
    options.appDir = TestApp;
    options.echoTrace = false;
    options.captureTrace = true;
    bool loaded = false;
    std::string error;
    std::vector<std::string> kept;
    EXPECT_EQ(startAndRun(options, loaded, error, &kept), "");
    ASSERT_TRUE(loaded) << error;
    // Stops the test here when nothing was kept, as back() on an empty vector is undefined.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), "a line written after the start");
    EXPECT_TRUE(
        std::any_of(kept.begin(), kept.end(), [](const auto& l) { return l.rfind("window: ", 0) == 0; }));
}

TEST_F(QuietTrace, AFailedStartSaysWhyWithTheLoadersLines) {
    const fs::path broken = m_scratch / "broken";
    fs::create_directories(broken);
    // The text breaks off after "symbols", so it is not valid JSON.
    std::ofstream(broken / "main.movie") << "{\"format\": 2, \"root\": \"Nowhere\", \"symbols\": ";
    for (const bool echo : {false, true}) {
        SCOPED_TRACE(echo ? "echoed" : "quiet");
        WindowOptions options;
        options.appDir = broken.string();
        options.sound = false;
        options.echoTrace = echo;
        // Starts as true, so the expectation below holds only if the start itself cleared it.
        bool loaded = true;
        std::string error;
        const std::string err = startAndRun(options, loaded, error);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(error.rfind("the main movie ", 0), 0u) << error;
        EXPECT_NE(error.find("did not load"), std::string::npos) << error;
        if (echo) {
            // The loader's line went out as it came; the reason stays one line.
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            EXPECT_NE(err.find("main.movie"), std::string::npos) << err;
        } else {
            // Nothing went out; the reason carries the loader's line under it.
            EXPECT_EQ(err, "");
            // The search for the file name begins at this indented second line, so a mention in
            // the first line cannot satisfy it.
            const auto newline = error.find("\n  ");
            ASSERT_NE(newline, std::string::npos) << error;
            EXPECT_NE(error.find("main.movie", newline), std::string::npos) << error;
        }
    }
}

TEST_F(QuietTrace, NoDisplayIsStillOneLine) {
    // The final 1 replaces the driver that SetUp put in place.
    setenv("SDL_VIDEODRIVER", "no-such-display", 1);
    WindowOptions options;
    options.appDir = TestApp;
    options.echoTrace = false;
    bool loaded = true;
    std::string error;
    const std::string err = startAndRun(options, loaded, error);
    // Put back before any expectation, because SetUp does not overwrite a value that is already
    // set and later tests in this process would inherit the bad name.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error.rfind("no display can be opened (", 0), 0u) << error;
    EXPECT_EQ(err, "");
}

}  // namespace
