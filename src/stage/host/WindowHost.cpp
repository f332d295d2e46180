#include "stage/host/WindowHost.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include <malloc.h>

#include "stage/movie/MainMovie.h"
#include "stage/render/Renderer.h"
#include "stage/sound/MixerBackend.h"

namespace stage {

namespace {

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string sdlError() {
    const char* e = SDL_GetError();
    return e && *e ? e : "no reason given";
}

// The most rectangles one frame redraws; more are merged.
constexpr std::size_t MaxDirtyRects = 8;

// Rectangles where overlapping ones are merged into their bounds, so that no
// pixel is drawn or passed on twice.
std::vector<render::IRect> mergeOverlapping(std::vector<render::IRect> rects) {
    std::erase_if(rects, [](const render::IRect& r) { return r.empty(); });
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size() && !merged; ++j)
                if (rects[i].intersects(rects[j])) {
                    rects[i] = rects[i].united(rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
    return rects;
}

// Opens SDL's video on a display someone can see. A driver asked for by name
// (tests ask for the dummy one) is SDL's to open; otherwise SDL's drivers are
// tried in its order, leaving out those that show nothing to anyone, and
// Wayland where no Wayland display can be reached (neither WAYLAND_DISPLAY
// nor XDG_RUNTIME_DIR names a folder: its library would then write a line of
// its own on the standard error, besides ours).
bool openVideo(std::string& error) {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked && *asked) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        error = "no display can be opened (" + sdlError() + ")";
        return false;
    }
    const auto absolute = [](const char* name) {
        const char* v = std::getenv(name);
        return v && v[0] == '/';
    };
    const bool waylandReachable = absolute("WAYLAND_DISPLAY") || absolute("XDG_RUNTIME_DIR");
    std::string reasons;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i) ? SDL_GetVideoDriver(i) : "";
        if (name.empty() || name == "offscreen" || name == "dummy" || name == "evdev") continue;
        if (name == "wayland" && !waylandReachable) continue;
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        reasons += (reasons.empty() ? "" : ", ") + sdlError();
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    error = "no display can be opened (none was found" + (reasons.empty() ? "" : ": " + reasons) +
            "); start Art Room in a desktop session";
    return false;
}

std::string formatNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

}  // namespace

namespace {
// Rasters of art and the buffers of whole screens are large, made when a
// screen comes in and freed when it goes. The C library raises its threshold
// for giving such blocks back to the system each time one is freed, and then
// keeps them in its heaps: over minutes of screens coming and going the window
// held 10 to 15 MB more than its heaviest screen needs. A fixed threshold
// gives every large block back when it is freed.
constexpr int LargeBlockBytes = 256 * 1024;
}  // namespace

WindowHost::WindowHost(WindowOptions options) : m_options(std::move(options)) {
    m_openedAtMs = clockMs();
    mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
}

WindowHost::~WindowHost() {
    if (m_loader) m_loader->unload();
    m_loader.reset();
    // The nodes, and the render caches they hold, go before the renderer.
    m_stage.reset();
    m_renderer.reset();
    m_presenter.reset();
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_videoOpen) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

double WindowHost::clockMs() const {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool WindowHost::open(std::string& error) {
    if (m_stage) return true;
    // Touch and mouse each arrive once, as themselves; WindowPointer makes one
    // pointer of them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Nothing here reads typed text, yet SDL opens an X input method, which
    // parses the locale's table of compose sequences (thousands of lines, a
    // tenth of the start-up). An empty table, unless the user named one.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    if (!openVideo(error)) return false;
    m_videoOpen = true;
    if (SDL_GetNumVideoDisplays() < 1) {
        error = "no display can be opened (the video driver " + std::string(SDL_GetCurrentVideoDriver()) +
                " has no screen)";
        return false;
    }

    StageConfig config;
    config.appDir = m_options.appDir;
    // The sound backend is made before the stage that will own it, so what it
    // has to say waits in a trace of its own until the stage's exists.
    Trace early;
    early.setCapture(true);
    early.setEcho(false);
    std::unique_ptr<SoundBackend> backend = m_options.sound ? makeMixerBackend(early) : makeSilentBackend();
    m_stage = std::make_unique<Stage>(std::move(config), std::move(backend));
    // A quiet trace keeps its lines until the main movie is in, for the
    // reason of a start that fails.
    m_stage->trace().setEcho(m_options.echoTrace);
    m_stage->trace().setCapture(m_options.captureTrace || !m_options.echoTrace);
    for (const auto& line : early.lines()) m_stage->trace().write(line);
    m_stage->setWaitForLoads(false);
    m_renderer = std::make_unique<Renderer>(&m_stage->trace());
    // A screen coming in has its pictures made on the cores there are.
    m_renderer->setRasterThreads(std::max(1u, std::thread::hardware_concurrency()));
    // The fonts are read while the first screen loads.
    m_renderer->prepareFonts();
    return true;
}

void WindowHost::windowedSize(int& width, int& height) const {
    width = m_options.windowWidth;
    height = m_options.windowHeight;
    if (width > 0 && height > 0) return;
    width = static_cast<int>(std::lround(m_stage->width()));
    height = static_cast<int>(std::lround(m_stage->height()));
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
        (width > usable.w || height > usable.h)) {
        const double shrink = std::min(double(usable.w) / width, double(usable.h) / height);
        width = std::max(1, static_cast<int>(width * shrink));
        height = std::max(1, static_cast<int>(height * shrink));
    }
}

bool WindowHost::createWindow(bool fullScreen, std::string& error) {
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = 0, height = 0;
    windowedSize(width, height);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Rect display{};
    if (fullScreen && SDL_GetDisplayBounds(0, &display) == 0 && display.w > 0 && display.h > 0) {
        // A window asked to be full screen is first made as large as the
        // display, without borders, and shown so; the switch to full screen
        // comes after the first picture. Showing a full-screen window makes SDL
        // wait for the window manager, up to a tenth of a second when there is
        // none (a kiosk session, Xvfb), and there the display-sized window is
        // all the full screen there is.
        x = display.x;
        y = display.y;
        width = display.w;
        height = display.h;
        flags |= SDL_WINDOW_BORDERLESS;
    }
    m_window = SDL_CreateWindow(m_options.title.c_str(), x, y, width, height, flags);
    if (!m_window) {
        error = "no window can be opened on the display (" + sdlError() + ")";
        return false;
    }
    m_fullScreen = false;
    m_presenter = makeWindowPresenter(m_window, m_options.presenter, error);
    if (!m_presenter) {
        error = "the window cannot show pictures: " + error;
        return false;
    }
    m_needLayout = true;
    return true;
}

std::shared_ptr<Clip> WindowHost::mainRoot() const { return m_loader ? m_loader->content() : nullptr; }

bool WindowHost::loadMain(std::string& error) {
    if (!m_stage) {
        error = "the window is not open";
        return false;
    }
    const std::size_t traceMark = m_stage->trace().lines().size();
    if (!startMainMovie(*m_stage, m_loader, error)) return false;
    // The first tick waits for the main movie and leaves the clock where it
    // was, as in the headless host; its picture is the first one shown.
    m_stage->setWaitForLoads(true);
    tickAndDraw(clockMs(), 0.0);
    m_stage->setWaitForLoads(false);
    if (!m_windowError.empty()) {
        error = m_windowError;
        return false;
    }
    // A trace that went to standard error already is not repeated: the reason
    // stays one line. A quiet one adds the loader's lines to it.
    const std::size_t unseen = m_options.echoTrace ? m_stage->trace().lines().size() : traceMark;
    if (!finishMainMovie(*m_stage, *m_loader, unseen, error)) return false;
    if (!m_options.echoTrace && !m_options.captureTrace) {
        m_stage->trace().setCapture(false);
        m_stage->trace().take();
    }
    m_pacer.setFps(m_stage->fps());
    return true;
}

bool WindowHost::busy() const {
    const HostRequests& r = m_stage->requests();
    return m_stage->lastTickBusy() || m_inputSinceTick || m_stage->sceneVersion() != m_drawnVersion ||
           m_needLayout || m_needRepaint || m_needPresent || (m_renderer && m_renderer->settling()) || !m_shown || r.exit ||
           r.fullScreen != m_fullScreen || r.cursorVisible != m_cursorVisible || m_stage->loadsPending() ||
           m_stage->sound().playingCount() > 0;
}

void WindowHost::run() {
    if (!m_stage) return;
    SDL_Event event;
    while (!m_quit) {
        const double now = clockMs();
        const bool isBusy = busy();
        if (!m_pacer.due(now, isBusy)) {
            const int waitMs = std::max(1, static_cast<int>(std::ceil(m_pacer.waitMs(now, isBusy))));
            if (SDL_WaitEventTimeout(&event, waitMs)) {
                handle(event);
                while (SDL_PollEvent(&event)) handle(event);
            }
            continue;
        }
        while (SDL_PollEvent(&event)) handle(event);
        if (m_quit) break;
        tickAndDraw(clockMs(), std::nullopt);
    }
}

void WindowHost::step(std::optional<double> elapsedMs) {
    if (!m_stage) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    tickAndDraw(clockMs(), elapsedMs ? elapsedMs : std::optional<double>(m_pacer.frameMs()));
}

void WindowHost::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: m_quit = true; return;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: m_needLayout = true; break;
                case SDL_WINDOWEVENT_EXPOSED: m_needPresent = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (auto action = m_pointer.cancel()) deliver(*action, event.window.timestamp);
                    break;
                default: break;
            }
            return;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: m_needLayout = true; return;
        default: break;
    }
    int width = 0, height = 0;
    if (m_window) SDL_GetWindowSize(m_window, &width, &height);
    if (auto action = m_pointer.take(event, width, height)) deliver(*action, event.common.timestamp);
}

void WindowHost::deliver(const PointerAction& action, std::uint32_t timestamp) {
    if (!m_window || !m_layout.valid()) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    // Window coordinates and pixels differ on displays that scale windows.
    const double rx = width > 0 ? double(m_layout.pixelWidth) / width : 1;
    const double ry = height > 0 ? double(m_layout.pixelHeight) / height : 1;
    const Point p = m_layout.toStage(action.x * rx, action.y * ry);
    switch (action.kind) {
        case PointerAction::Kind::Down: m_stage->pointerDown(p); break;
        case PointerAction::Kind::Move: m_stage->pointerMove(p); break;
        case PointerAction::Kind::Up: m_stage->pointerUp(p); break;
    }
    m_inputSinceTick = true;
    if (!m_pendingInputAt) {
        m_pendingInputAt = timestamp;
        m_pendingInputTick = m_stats.ticks;
    }
}

Point WindowHost::toWindow(Point stagePoint) const {
    int width = 0, height = 0;
    if (m_window) SDL_GetWindowSize(m_window, &width, &height);
    const double rx = width > 0 && m_layout.pixelWidth > 0 ? double(m_layout.pixelWidth) / width : 1;
    const double ry = height > 0 && m_layout.pixelHeight > 0 ? double(m_layout.pixelHeight) / height : 1;
    return Point{(m_layout.stageRect.x0 + stagePoint.x * m_layout.scale) / rx,
                 (m_layout.stageRect.y0 + stagePoint.y * m_layout.scale) / ry};
}

void WindowHost::tickAndDraw(double nowMs, std::optional<double> elapsedMs) {
    const double cpuBefore = m_recording ? processCpuMs() : 0;
    const double carried = m_pacer.ticked(nowMs);
    m_stage->tick(elapsedMs ? *elapsedMs : carried);
    m_inputSinceTick = false;
    ++m_stats.ticks;
    // Code may change the frame rate.
    m_pacer.setFps(m_stage->fps());
    applyRequests();
    const bool drew = draw();
    // Input that changed nothing to see has nothing to be shown by.
    if (!drew) m_pendingInputAt.reset();
    if (m_recording) {
        FrameSample sample;
        sample.cpuMs = static_cast<float>(processCpuMs() - cpuBefore);
        sample.wallMs = static_cast<float>(clockMs() - nowMs);
        sample.drew = drew;
        sample.drawnShare = drew ? m_drawnShare : 0;
        m_stats.frames.push_back(sample);
    }
}

void WindowHost::applyRequests() {
    const HostRequests& r = m_stage->requests();
    if (r.exit) m_quit = true;
    if (!m_window) {
        // The first frame: the window is made as the program wants it.
        if (!m_windowError.empty()) return;
        if (!createWindow(r.fullScreen, m_windowError)) {
            noteProblem("window: " + m_windowError);
            m_quit = true;
            return;
        }
    }
    if (!m_shown) {
        SDL_ShowWindow(m_window);
        m_shown = true;
        m_needLayout = true;
    } else if (r.fullScreen != m_fullScreen && m_stats.firstPresentMs >= 0) {
        if (SDL_SetWindowFullscreen(m_window, r.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            noteProblem("window: cannot " + std::string(r.fullScreen ? "enter" : "leave") + " full screen (" +
                        sdlError() + ")");
        } else if (!r.fullScreen) {
            // A window that began full screen was made as large as the display.
            int width = 0, height = 0;
            windowedSize(width, height);
            SDL_SetWindowBordered(m_window, SDL_TRUE);
            SDL_SetWindowSize(m_window, width, height);
            SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        // A change of size, if any, comes as a window event.
        m_fullScreen = r.fullScreen;
    }
    if (r.cursorVisible != m_cursorVisible) {
        SDL_ShowCursor(r.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
        m_cursorVisible = r.cursorVisible;
    }
}

bool WindowHost::relayout() {
    std::string error;
    if (!m_presenter->resize(error)) {
        noteProblem("window: " + error);
        return false;
    }
    m_layout = WindowLayout::fit(m_presenter->pixelWidth(), m_presenter->pixelHeight(), m_stage->width(),
                                 m_stage->height());
    // The stage shows on white, as in the headless host's pictures.
    m_renderer->setPaper(m_layout.stageRect, 0xFFFFFF);
    m_needLayout = false;
    m_needRepaint = true;
    return true;
}

bool WindowHost::draw() {
    if (!m_presenter || !m_shown) return false;
    if (m_needLayout && !relayout()) return false;
    if (!m_layout.valid()) return false;

    const render::IRect whole{0, 0, m_layout.pixelWidth, m_layout.pixelHeight};
    const render::IRect& stageRect = m_layout.stageRect;
    Node& root = *m_stage->root();
    const bool repaint = m_needRepaint;
    std::vector<render::IRect> changed;
    if (repaint) {
        changed.push_back(whole);
    } else if (m_stage->sceneVersion() != m_drawnVersion || m_renderer->settling()) {
        // Something moving is drawn once more after it stops, then from a
        // raster made for its exact size and angle.
        for (const Rect& r : m_renderer->changedRects(root, m_layout.scale, MaxDirtyRects))
            changed.push_back(m_layout.toPixels(r));
    }
    m_needRepaint = false;
    m_drawnVersion = m_stage->sceneVersion();
    const std::vector<render::IRect> area = mergeOverlapping(std::move(changed));

    std::vector<render::IRect> presented;
    if (!area.empty()) {
        cairo_t* cr = cairo_create(m_presenter->canvas());
        if (repaint) {
            // Black bars round the stage; the renderer paints the stage itself.
            cairo_rectangle(cr, whole.x0, whole.y0, whole.width(), whole.height());
            cairo_rectangle(cr, stageRect.x0, stageRect.y0, stageRect.width(), stageRect.height());
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_fill(cr);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        }
        // The renderer draws only on its paper (the stage), and only inside
        // these rectangles.
        std::vector<Rect> paper;
        for (const auto& r : area) {
            const render::IRect p = r.intersected(stageRect);
            if (p.empty()) continue;
            paper.push_back(m_layout.toStageRect(p));
        }
        const std::uint64_t drawnBefore = m_renderer->stats().drawnPixels;
        if (!paper.empty()) {
            cairo_translate(cr, stageRect.x0, stageRect.y0);
            if (repaint)
                m_renderer->render(cr, root, m_layout.scale);
            else
                m_renderer->renderChanges(cr, root, m_layout.scale);
        }
        cairo_destroy(cr);
        presented = area;
        const double drawn = static_cast<double>(m_renderer->stats().drawnPixels - drawnBefore);
        m_drawnShare = static_cast<float>(drawn / std::max(1.0, double(stageRect.width()) * stageRect.height()));
    }
    if (m_needPresent) presented.assign(1, whole);
    if (presented.empty()) return false;
    if (!m_presenter->present(presented)) {
        // The window's buffer went away (it was resized): all of it is drawn again.
        m_needLayout = true;
        return false;
    }
    m_needPresent = false;
    ++m_stats.presents;
    m_stats.lastPresented = {};
    for (const auto& r : presented) m_stats.lastPresented = m_stats.lastPresented.united(r);
    const double now = clockMs();
    // On X11 showing a window waits until it is mapped, so what is presented
    // afterwards is on the screen.
    if (m_stats.firstPresentMs < 0) {
        m_stats.firstPresentMs = now - m_openedAtMs;
        m_stage->trace().write("window: " + std::to_string(m_layout.pixelWidth) + " x " +
                               std::to_string(m_layout.pixelHeight) + " pixels" +
                               (m_stage->requests().fullScreen ? ", full screen" : "") + ", stage at scale " +
                               formatNumber(m_layout.scale) + ", " + m_presenter->name() +
                               (m_presenter->vsync() ? " with vsync" : "") + ", first frame after " +
                               formatNumber(std::round(m_stats.firstPresentMs)) + " ms");
    }
    if (m_pendingInputAt) {
        if (m_recording)
            m_stats.inputShown.push_back({static_cast<float>(SDL_GetTicks() - *m_pendingInputAt),
                                          static_cast<int>(m_stats.ticks - m_pendingInputTick)});
        m_pendingInputAt.reset();
    }
    return true;
}

bool WindowHost::readBack(std::vector<std::uint32_t>& pixels, std::string& error) {
    if (!m_presenter) {
        error = "no window";
        return false;
    }
    return m_presenter->readBack(pixels, error);
}

void WindowHost::noteProblem(const std::string& line) {
    if (line == m_lastProblem) return;
    m_lastProblem = line;
    m_stage->trace().write(line);
}

}  // namespace stage
