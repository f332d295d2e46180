#pragma once

// host/: what runs a stage. The headless host (tests, the player and the
// tools: no window, no sound card, a clock moved by hand) and the window host
// (WindowHost and its pointer, layout, pacer and presenter, through SDL2).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stage/movie/MainMovie.h"
#include "stage/movie/MovieLoader.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Geometry.h"
#include "stage/scene/Stage.h"

namespace stage {

class Renderer;

// A host without a window or an audio device, for tests and tools. The clock
// moves only when the caller steps it, pointer input is scripted in stage
// coordinates, sounds are recorded, the debug trace is captured, and the scene
// is rendered to PNG on request.
class HeadlessHost {
public:
    static constexpr const char* MainMovie = MainMovieFile;

    explicit HeadlessHost(std::string appDir);
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    Stage& stage() { return *m_stage; }
    const Stage& stage() const { return *m_stage; }

    // Loads the application folder's main movie into a loader on the stage root
    // and applies its stage settings. One tick that does not move the clock
    // delivers the load. Classes the movie binds must be registered before. On
    // failure `error` says why.
    bool loadMain(std::string& error);
    // The main movie's root clip, or null before it is loaded.
    std::shared_ptr<Clip> mainRoot() const;
    const std::shared_ptr<MovieLoader>& mainLoader() const { return m_loader; }

    // Runs n ticks of the stage clock.
    void step(int ticks = 1);

    // Pointer input at stage coordinates.
    void press(Point p);
    void move(Point p);
    void release(Point p);
    void click(Point p);
    // Presses at the first point, moves through the others with a tick after
    // each move, and releases at the last.
    void drag(const std::vector<Point>& path);

    // The nodes at a path of names from the main movie's root down, '/'
    // separated, '*' for any one node; in tree order. "" or "/" is the root.
    std::vector<std::shared_ptr<Node>> findNodes(const std::string& path) const;
    // A stage point on the node's drawn pixels where a press would reach the node
    // (not covered by another node), searched on a grid inside its stage bounds.
    std::optional<Point> clickablePoint(const Node& node) const;
    // Clicks the first node at the path; false (with the reason) when there is
    // no such node or no point of it can be clicked.
    bool clickOn(const std::string& path, std::string& error);

    // One line per node at the path and each of its descendants:
    // "PATH KIND x=X y=Y sx=SX sy=SY rot=R visible=0|1 frame=CURRENT/TOTAL"
    // and ` text="..."` for text fields. Empty when no node matches.
    std::vector<std::string> dump(const std::string& path = "") const;

    // Sound events since the last call: "start PATH", "stop PATH",
    // "complete PATH", "stopall".
    std::vector<std::string> takeSoundLog();
    // Debug trace lines since the last call.
    std::vector<std::string> takeTrace();
    // Whether trace lines also go to standard error.
    void setEchoTrace(bool echo);

    // Renders the stage, at its own size, to a PNG file.
    bool snapshot(const std::string& file, std::string& error);

private:
    std::unique_ptr<Stage> m_stage;
    std::shared_ptr<MovieLoader> m_loader;
    // Made at the first snapshot and kept, so that later ones reuse its rasters.
    std::unique_ptr<Renderer> m_renderer;
};

// Numbers as the dump writes them: rounded to three decimals, trailing zeros
// and a lone minus sign on zero dropped.
std::string formatDumpNumber(double v);
// Text quoted for a dump line: backslash, quote and control characters escaped.
std::string quoteDumpText(const std::string& text);

}  // namespace stage
