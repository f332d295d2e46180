#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stage/host/WindowLayout.h"
#include "stage/host/WindowPacer.h"
#include "stage/host/WindowPointer.h"
#include "stage/host/WindowPresenter.h"
#include "stage/movie/MainMovie.h"
#include "stage/movie/MovieLoader.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Stage.h"

struct SDL_Window;
union SDL_Event;

namespace stage {

class Renderer;

struct WindowOptions {
    std::string appDir = ".";
    std::string title = "Art Room";
    // Sound through the audio device (silent when none opens), or always silent.
    bool sound = true;
    WindowPresenter::Kind presenter = WindowPresenter::Kind::Automatic;
    // The window's size while it is not full screen, in window coordinates;
    // zero for the stage's own size, made smaller to fit the display.
    int windowWidth = 0;
    int windowHeight = 0;
    // Keeps the debug trace's lines for reading back, from the first (tests).
    bool captureTrace = false;
    // Writes the debug trace's lines to standard error as they come. Without
    // it the lines of a start that fails still come back in loadMain()'s error.
    bool echoTrace = true;
};

// One tick of the window host, as the frame report reads it.
struct FrameSample {
    float cpuMs = 0;    // CPU time of the whole process over the tick, drawing and presenting
    float wallMs = 0;   // the same in real time
    bool drew = false;  // whether anything was drawn and presented
    float drawnShare = 0;  // the share of the stage's pixels drawn, 0 to 1
};

struct WindowStats {
    std::uint64_t ticks = 0;
    std::uint64_t presents = 0;
    // From open() to the first picture handed to the window once it was on
    // screen, in milliseconds.
    double firstPresentMs = -1;
    // The window pixels that the last present passed on.
    render::IRect lastPresented;
    // Recorded only while recording is on.
    std::vector<FrameSample> frames;
    // From a pointer event to the present that showed it: the time, and the
    // ticks it took (1: the first tick after the event).
    struct InputShown {
        float ms = 0;
        int ticks = 0;
    };
    std::vector<InputShown> inputShown;
};

// The host that puts the stage on a screen: an SDL window, full screen when the
// program asks for it, the stage fitted with bars at the display's own pixels,
// mouse and touch as the pointer, sound through the mixer, ticks at the movie
// frame rate while anything moves and rare ones while nothing does, and only
// the rectangles that changed redrawn and presented.
class WindowHost {
public:
    static constexpr const char* MainMovie = MainMovieFile;

    explicit WindowHost(WindowOptions options);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Opens the display, then the stage and its sound. When there is no display
    // to open, returns false and `error` says so in one line, and nothing else
    // has been tried. The window itself is made at the first tick, full screen
    // or not as the program asked by then.
    bool open(std::string& error);

    // The stage, once open() succeeded.
    Stage& stage() { return *m_stage; }
    // Loads the application folder's main movie into a loader on the stage root,
    // takes its frame rate, and ticks once to deliver it, which makes and shows
    // the window with the first picture. Classes the movie binds must be
    // registered before. On failure `error` says why in one line (the debug
    // trace holds the loader's own line).
    bool loadMain(std::string& error);
    std::shared_ptr<Clip> mainRoot() const;

    // Runs until the program asks to exit or the window is closed.
    void run();
    // One tick now, with the events waiting before it, and its picture (tests).
    void step(std::optional<double> elapsedMs = std::nullopt);
    // Whether the window was closed or the program asked to exit.
    bool quitting() const { return m_quit; }

    // What the window shows, as 0xAARRGGBB rows of the layout's pixel width (tests).
    bool readBack(std::vector<std::uint32_t>& pixels, std::string& error);
    const WindowLayout& layout() const { return m_layout; }
    const WindowPresenter* presenter() const { return m_presenter.get(); }
    SDL_Window* window() const { return m_window; }
    // Stage units to window coordinates, for tests that synthesise input.
    Point toWindow(Point stagePoint) const;

    const WindowStats& stats() const { return m_stats; }
    void setRecording(bool record) { m_recording = record; }

private:
    double clockMs() const;
    bool busy() const;
    void handle(const SDL_Event& event);
    void deliver(const PointerAction& action, std::uint32_t timestamp);
    void tickAndDraw(double nowMs, std::optional<double> elapsedMs);
    void applyRequests();
    bool createWindow(bool fullScreen, std::string& error);
    void windowedSize(int& width, int& height) const;
    bool draw();
    bool relayout();
    void noteProblem(const std::string& line);

    WindowOptions m_options;
    std::unique_ptr<Stage> m_stage;
    std::shared_ptr<MovieLoader> m_loader;
    std::unique_ptr<Renderer> m_renderer;
    bool m_videoOpen = false;
    SDL_Window* m_window = nullptr;
    std::unique_ptr<WindowPresenter> m_presenter;
    WindowLayout m_layout;
    WindowPacer m_pacer;
    WindowPointer m_pointer;

    double m_openedAtMs = 0;
    bool m_quit = false;
    bool m_shown = false;
    bool m_fullScreen = false;
    bool m_cursorVisible = true;
    bool m_needLayout = true;
    bool m_needRepaint = true;
    bool m_needPresent = false;
    bool m_inputSinceTick = false;
    std::uint64_t m_drawnVersion = 0;
    float m_drawnShare = 0;               // of the stage's pixels, by the last draw()
    // The oldest pointer event not yet shown: its SDL time, and the ticks before it.
    std::optional<std::uint32_t> m_pendingInputAt;
    std::uint64_t m_pendingInputTick = 0;
    std::string m_lastProblem;
    std::string m_windowError;

    WindowStats m_stats;
    bool m_recording = false;
};

}  // namespace stage
