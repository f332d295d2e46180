#pragma once

// render/: how the scene tree becomes pixels. The Renderer (its frame planned
// in FramePlan.cpp, drawn in Renderer.cpp), the rasters it keeps per node, its
// own compositor for turned and moved rasters, the kept bottom of the picture,
// drawn lines, glows and colour settings, SVG art and the fonts of text fields.

#include <algorithm>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "stage/render/Raster.h"
#include "stage/scene/Geometry.h"

typedef struct _cairo cairo_t;

namespace stage {

class Fonts;
class Node;
class Stage;
class TextField;
class Trace;

namespace render {
class Backdrop;
struct DrawItem;
struct Raster;
struct RasterSlot;
}  // namespace render

// Draws a scene tree into a cairo context. Everything a node shows is kept as
// rasters in its render cache: art at the scale (and angle) it is shown at, text,
// drawn lines as tiles that grow one segment at a time, and groups (glow, colour
// transforms) whose contents did not change. A frame is a list of composites.
// Used on one thread (new art rasters of a frame may be made on helper
// threads it starts and waits for).
class Renderer {
public:
    // Problems (such as a missing font) go to `trace` when given.
    explicit Renderer(Trace* trace = nullptr, std::shared_ptr<Fonts> fonts = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws `root` (with its own placement) in stage units times `scale`, in the
    // current user space of `cr`; the context keeps its state. Nothing is cleared first.
    void render(cairo_t* cr, Node& root, double scale);
    // The same, drawing only inside rectangles in stage units (dirty rectangles).
    void render(cairo_t* cr, Node& root, double scale, const Rect& stageClip);
    void render(cairo_t* cr, Node& root, double scale, const std::vector<Rect>& stageClips);
    // Draws what changed since the last render of `root`, into the target of
    // that render (whose other pixels are left as they are): inside the
    // rectangles that changedRects() gives, only where something changed.
    // Called just after changedRects(), it uses the frame that built.
    void renderChanges(cairo_t* cr, Node& root, double scale);

    // Paper under the picture: each render paints `rgb` over `area` (target
    // pixels, those of the surface drawn into) first, and draws nothing outside
    // it. With paper the renderer keeps a picture of the bottom of the frame
    // that holds still, and a render into rectangles copies it in where they
    // need it instead of drawing each of those composites again: the pixels are
    // the same, at the cost of a surface as large as the area.
    void setPaper(const render::IRect& area, std::uint32_t rgb);
    void clearPaper();

    // What changed since the last render of the same root at the same scale: the
    // bounds in stage units, or an empty rectangle. Without such a render it is
    // the bounds of everything drawn. The edges lie on whole output pixels.
    Rect changedBounds(Node& root, double scale);
    // The same as at most `maxRects` rectangles that do not overlap much, for
    // hosts that update only parts of their output.
    std::vector<Rect> changedRects(Node& root, double scale, std::size_t maxRects = 8);
    // Whether the last render drew something from a raster made for another
    // scale or angle (something moving): the next frame draws it again,
    // exact if it holds still, and changedRects() says where, even when the
    // scene did not change.
    bool settling() const { return m_settling; }

    // Renders the stage (fitted and centred, on white) or a node (as the root of a
    // stage of the same size) into a PNG file.
    bool renderToPng(Stage& stage, int width, int height, const std::string& file, std::string& error);
    bool renderToPng(Node& node, int width, int height, const std::string& file, std::string& error);

    Fonts& fonts();
    // Starts making the fonts on another thread, for the first text drawn
    // (when they were not given); fonts() waits for them.
    void prepareFonts();

    // The most threads that make new art rasters side by side when a frame
    // needs many (a screen coming in); 1 makes them all on this thread.
    void setRasterThreads(unsigned threads) { m_rasterThreads = std::max(1u, threads); }

    // The most pixels drawn at a time over the kept bottom of the picture:
    // a larger part is drawn in bands of rows, so that the pixels copied in
    // are still in the processor's cache when the items go over them.
    static constexpr std::size_t DefaultBandPixels = 128 * 1024;
    void setBandPixels(std::size_t pixels) { m_bandPixels = std::max<std::size_t>(1, pixels); }

    // Counters, for benchmarks and tests: rasters made since construction.
    struct Stats {
        std::uint64_t artRasters = 0;
        std::uint64_t textRasters = 0;
        std::uint64_t inkSegments = 0;
        std::uint64_t inkRebuilds = 0;
        std::uint64_t groupRenders = 0;
        std::uint64_t composites = 0;
        // The kept bottom of the picture: rectangles of it made, copies of it drawn.
        std::uint64_t backdropFills = 0;
        std::uint64_t backdropCopies = 0;
        // Target pixels that renders drew into.
        std::uint64_t drawnPixels = 0;
    };
    const Stats& stats() const { return m_stats; }

private:
    struct Frame;
    struct Offer;
    struct Record {
        std::weak_ptr<Node> node;
        std::uint64_t hash = 0;
        std::uint64_t place = 0;
        std::uint64_t inkGeneration = 0;
        std::size_t inkCount = 0;
        render::IRect rect;
        // Frames in a row before this one that drew it the same.
        std::uint32_t stable = 0;
        bool residual = false;
        // The last frame that kept it, and the last look of changedSince() that found it.
        std::uint64_t kept = 0;
        mutable std::uint64_t seen = 0;
    };
    using RecordKey = std::pair<const Node*, int>;
    struct RecordKeyHash {
        std::size_t operator()(const RecordKey& k) const;
    };

    void renderFrame(cairo_t* cr, Node& root, double scale, const std::vector<Rect>* stageClips);
    void drawFrame(cairo_t* cr, Node& root, Frame& frame, const std::vector<render::IRect>& clips,
                   bool clipped);
    void build(Frame& frame, Node& root);
    void buildNode(Frame& frame, Node& node, const Matrix& parent, const render::IRect& viewport,
                   std::vector<render::DrawItem>& out, int depth);
    static void pressedLook(const Node& node, Matrix& m, ColorSetting& color);
    void addOwnContent(Frame& frame, Node& node, const Matrix& m, const render::IRect& viewport,
                       std::vector<render::DrawItem>& out);
    void draw(cairo_t* cr, const render::DrawItem& item, const render::IRect& clip, double scale);
    void drawArt(cairo_t* cr, const render::DrawItem& item);
    void prepareRasters(const std::vector<render::DrawItem>& items, const std::vector<render::IRect>* clips);
    void drawText(cairo_t* cr, const render::DrawItem& item);
    void noteMissingFont(const TextField& field);
    void compositeSlot(cairo_t* cr, render::RasterSlot& slot, const render::DrawItem& item,
                       const Matrix& want);
    void drawInk(cairo_t* cr, const render::DrawItem& item, const render::IRect& clip);
    void drawGroup(cairo_t* cr, const render::DrawItem& item, const render::IRect& clip, double scale);
    std::vector<render::IRect> changedSince(const Frame& frame) const;
    std::vector<std::uint32_t> stability(const Frame& frame) const;
    void keep(const Frame& frame, const std::vector<std::uint32_t>& stable);
    void paintPaper(cairo_t* cr);
    void carryResidual(Frame& frame) const;
    void drawItems(cairo_t* cr, Frame& frame, std::size_t from, std::size_t to,
                   const std::vector<render::IRect>& clips);
    bool drawOverBackdrop(cairo_t* cr, Frame& frame, const std::vector<render::IRect>& clips,
                          const std::vector<std::uint32_t>& stable);
    bool drawIntoBackdrop(Frame& frame, std::size_t from, std::size_t to,
                          const std::vector<render::IRect>& rects, bool paper);

    Trace* m_trace;
    std::shared_ptr<Fonts> m_fonts;
    std::future<std::shared_ptr<Fonts>> m_fontsAhead;
    Stats m_stats;
    // The movies and fonts said to be missing, each once.
    std::set<std::string> m_fontNotes;
    // Art rasters shared by shapes that show the same art at the same scale and angle.
    std::map<std::vector<std::int64_t>, std::weak_ptr<render::Raster>> m_artPool;
    // Rasters made ahead for the frame being drawn, held until it is.
    std::vector<std::shared_ptr<render::Raster>> m_prepared;
    unsigned m_rasterThreads = 1;
    std::size_t m_bandPixels = DefaultBandPixels;
    std::uint64_t m_frames = 0;
    // This frame's number for the caches (from 1), and whether a cache was
    // drawn already in it (in another piece).
    std::uint64_t thisFrame() const { return m_frames + 1; }
    bool drawnBefore(std::uint64_t drawnIn) const { return drawnIn == thisFrame(); }
    // Set while drawing when a raster was shown at a scale or angle it was not made for.
    bool m_residual = false;
    bool m_settling = false;
    // What the last frame drew, for changedBounds().
    const Node* m_lastRoot = nullptr;
    Matrix m_lastBase{0, 0, 0, 0, 0, 0};
    std::unordered_map<RecordKey, Record, RecordKeyHash> m_last;
    std::uint64_t m_keeps = 0;
    mutable std::uint64_t m_looks = 0;
    // Paper, and the kept bottom of the picture.
    bool m_hasPaper = false;
    render::IRect m_paperArea;
    std::uint32_t m_paperRgb = 0xFFFFFF;
    std::unique_ptr<render::Backdrop> m_backdrop;
    std::unique_ptr<Offer> m_offer;
};

// The same as Renderer::renderToPng, with a renderer of its own.
bool renderToPng(Stage& stage, int width, int height, const std::string& file, std::string& error);
bool renderToPng(Node& node, int width, int height, const std::string& file, std::string& error);

}  // namespace stage
