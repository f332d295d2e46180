#pragma once

// scene/: the runtime's scene tree and what runs it. Nodes (Clip, Shape,
// TextField), their timelines, events and pointer input, drawn lines
// (Graphics), and the Stage that holds the tree, the clock, dragging, loads, the
// debug trace and the random source. Hosts own a stage and drive it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <condition_variable>
#include <deque>
#include <vector>

#include "stage/movie/ClassRegistry.h"
#include "stage/movie/MovieData.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Geometry.h"
#include "stage/scene/Random.h"
#include "stage/scene/Trace.h"
#include "stage/sound/Sound.h"

namespace stage {

class MovieLoader;

struct StageConfig {
    std::string appDir = ".";  // the application folder; movie and sound paths are relative to it
    double width = 1280;
    double height = 720;
    double fps = 60;
};

// What the running program asked of its host.
struct HostRequests {
    bool fullScreen = false;
    bool exit = false;
    bool cursorVisible = true;
};

// The root of the displayed tree and everything one running program shares:
// the clock, the tick, pointer input and dragging, loads, sound, the class
// registry, the debug trace and the random source. Hosts own a stage and drive it.
class Stage {
public:
    Stage(StageConfig config, std::unique_ptr<SoundBackend> backend);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    const StageConfig& config() const { return m_config; }
    double width() const { return m_config.width; }
    double height() const { return m_config.height; }
    double fps() const { return m_config.fps; }
    void setFps(double fps);
    const std::shared_ptr<Clip>& root() const { return m_root; }

    ClassRegistry& classes() { return m_classes; }
    SoundSystem& sound() { return *m_sound; }
    Trace& trace() { return m_trace; }
    Random& random() { return m_random; }
    HostRequests& requests() { return m_requests; }

    // The clock in milliseconds; it moves only by tick().
    double timeMs() const { return m_timeMs; }
    std::uint64_t tickCount() const { return m_frames; }
    // One frame: (1) completed loads and sound completions, (2) every playing
    // clip advances and runs its frame actions, (3) the tick event. The host
    // renders afterwards. The clock moves by elapsedMs (one frame by default).
    void tick(std::optional<double> elapsedMs = std::nullopt);
    // Whether tick() waits for loads under way before delivering (deterministic
    // for tests and tools), or delivers only those already done (the window).
    void setWaitForLoads(bool wait) { m_waitForLoads = wait; }
    bool loadsPending() const;
    // Whether the last tick had work that the next one will have too: a clip
    // that moved to another frame, or a tick listener. A host may sleep while
    // the scene is idle and nothing arrives.
    bool lastTickBusy() const { return m_lastTickBusy; }

    // Pointer input in stage coordinates, delivered at once.
    void pointerDown(Point p);
    void pointerMove(Point p);
    void pointerUp(Point p);
    Point pointer() const { return m_pointer; }
    bool pointerHeld() const { return m_pointerDown; }
    // The node that takes a pointer event at p: the topmost one on drawn pixels
    // that takes pointer input, or null.
    Node* pointerTarget(Point p) const;
    // A stage point where a press reaches `node`: its pointer target is the
    // node or something inside it (or, with `orHolder`, an ancestor that takes
    // the pointer for its whole subtree). Points on the node's drawn pixels are
    // tried from the middle of its bounds outwards; nothing when the node is
    // hidden, off the display, not drawn, covered or off the stage.
    std::optional<Point> reachablePoint(const Node& node, bool orHolder = false) const;
    // The node drawn pressed: from a press until the release, or while the
    // pointer has slid off it, the nearest node at or above the press target
    // that listens for clicks (and is not being dragged). The look is the
    // renderer's alone: no property of the node changes, so hit tests, drops,
    // frames and sounds are as they would be without it.
    const Node* pressedLook() const;

    // Dragging one node at a time. Bounds are in the node's parent's coordinates.
    void startDrag(Node& node, bool lockCenter = false, std::optional<Rect> bounds = std::nullopt);
    // Ends the drag; returns the drop target, the innermost drawn node under the
    // pointer other than the dragged node and its contents.
    std::shared_ptr<Node> stopDrag();
    Node* dragged() const { return m_drag.node.lock().get(); }

    // The number of the current (or last) advance pass, and whether it runs now.
    std::uint64_t advancePass() const { return m_advancePass; }
    bool advancing() const { return m_advancing; }

    // Bumped by every visible change; hosts redraw when it moved.
    std::uint64_t sceneVersion() const { return m_sceneVersion; }
    void noteChange() { ++m_sceneVersion; }

    // Loads: used by MovieLoader.
    std::uint64_t requestLoad(MovieLoader& loader, const std::string& path);
    void cancelLoad(std::uint64_t requestId);

private:
    struct Drag {
        std::weak_ptr<Node> node;
        bool lockCenter = false;
        std::optional<Rect> bounds;
        Point offset;  // node position minus pointer, in the parent's coordinates
    };
    struct LoadJob {
        std::uint64_t id = 0;
        std::string path;
        std::weak_ptr<MovieLoader> loader;
        bool done = false;
        ParseResult result;
    };

    void deliverLoads();
    void workerLoop();
    void updateDrag();
    void updateHover(Point p, Node* under);
    void updatePressedLook(Node* under);
    void dispatchPointer(const char* type, Node* target, Point p);
    void collectDisplayed(Node& node, std::vector<std::shared_ptr<Node>>& out) const;

    StageConfig m_config;
    Trace m_trace;
    Random m_random;
    ClassRegistry m_classes;
    HostRequests m_requests;
    std::unique_ptr<SoundSystem> m_sound;
    std::shared_ptr<Clip> m_root;
    double m_timeMs = 0;
    std::uint64_t m_frames = 0;
    std::uint64_t m_sceneVersion = 0;
    bool m_waitForLoads = true;
    std::uint64_t m_advancePass = 0;
    bool m_advancing = false;
    bool m_lastTickBusy = false;
    std::uint64_t m_nextMovieId = 1;

    Point m_pointer;
    bool m_pointerDown = false;
    std::weak_ptr<Node> m_pressedRef;
    std::weak_ptr<Node> m_pressLook;  // the clip that the press would click
    bool m_pressLookShown = false;
    std::weak_ptr<Node> m_hover;
    Drag m_drag;

    // Load jobs run on one worker thread; results are handed over in tick().
    mutable std::mutex m_loadMutex;
    std::condition_variable m_loadCv;
    std::condition_variable m_doneCv;
    std::deque<std::shared_ptr<LoadJob>> m_queue;
    std::vector<std::shared_ptr<LoadJob>> m_jobs;  // every job not yet delivered, in request order
    std::uint64_t m_nextLoadId = 1;
    bool m_stopWorker = false;
    std::thread m_worker;
};

}  // namespace stage
