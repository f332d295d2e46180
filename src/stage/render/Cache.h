#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "stage/render/Raster.h"
#include "stage/scene/Geometry.h"
#include "stage/scene/Graphics.h"

typedef struct _cairo cairo_t;

namespace stage {
class Node;
class ShapeArt;
}  // namespace stage

// What the renderer keeps between frames, per node and per frame. Private to the renderer.
namespace stage::render {

enum class ItemKind { Art, Ink, Text, Group };

// One composite of a frame. Its matrix maps node units to the pixels of its
// target: the output, or the image of the group it belongs to.
struct DrawItem {
    ItemKind kind = ItemKind::Art;
    Node* node = nullptr;
    std::shared_ptr<const ShapeArt> art;  // for ItemKind::Art
    Matrix m;
    ColorSetting color;
    Rect local;                 // what it draws, in node units
    IRect rect;                 // target pixels it may touch
    IRect viewport;             // target pixels that the frame shows
    std::uint64_t content = 0;  // what it draws, wherever it is
    std::uint64_t hash = 0;     // what it draws and where
    std::uint64_t place = 0;    // where and in what colour it draws
    // Ink: which lines it shows.
    std::uint64_t inkGeneration = 0;
    std::size_t inkCount = 0;
    // Groups: their items, in group space (the node's scale and angle, its origin at 0, 0).
    std::vector<DrawItem> children;
    IRect bounds;   // group space: every pixel of the group, effects included
    IRect window;   // group space: the part of bounds that the frame shows
    int reach = 0;  // how far effects reach beyond the items, in pixels
};

// Pixels of art or text, rasterised at one scale and angle.
struct Raster {
    SurfacePtr surface;
    Matrix made;       // the linear transform it was made for
    Matrix fromLocal;  // node units to raster pixels (may be coarser than `made` for huge art)
    std::shared_ptr<const ShapeArt> art;
    // Made the first time the raster is shown turned.
    std::shared_ptr<const BlockMap> blocks;
};

// A raster as one node shows it: scale and angle of its last frame, and its
// colour-transformed copy.
struct RasterSlot {
    std::shared_ptr<Raster> raster;
    Matrix last;
    bool hasLast = false;
    std::uint32_t still = 0;    // frames in a row drawn at the transform of the one before
    std::uint64_t drawnIn = 0;  // the renderer's frame that last drew it (0: none)
    std::uint64_t content = 0;
    std::shared_ptr<Raster> tintOf;  // the raster the tint was made from
    ColorSetting tintColor;
    SurfacePtr tint;
};

struct InkTile {
    SurfacePtr surface;
    cairo_t* cr = nullptr;
    InkTile() = default;
    InkTile(InkTile&& o) noexcept : surface(std::move(o.surface)), cr(o.cr) { o.cr = nullptr; }
    InkTile& operator=(InkTile&&) = delete;
    ~InkTile();
};

// Drawn lines as tiles of pixels that grow one segment at a time.
struct InkCache {
    static constexpr int TileSize = 256;

    // Bounds of the lines in node units, grown as segments are added.
    Rect bounds;
    std::size_t boundsCount = 0;
    std::uint64_t boundsGeneration = 0;

    bool made = false;
    std::uint64_t generation = 0;
    std::size_t drawn = 0;
    Matrix madeFor;  // linear transform the tiles were drawn at
    IRect window;    // raster pixels that may hold tiles
    std::unordered_map<std::int64_t, InkTile> tiles;
    // Translucent lines of one style are drawn opaque into a layer of their own
    // and shown at their alpha, so that where their segments overlap (at every
    // joint) they do not darken; the layer goes into the tiles when the style changes.
    std::unordered_map<std::int64_t, InkTile> run;
    bool runActive = false;
    LineStyle runStyle;
    Matrix last;
    bool hasLast = false;
    std::uint64_t drawnIn = 0;  // the renderer's frame that last drew it (0: none)
};

// A group's pixels, with its colour setting and effects applied.
struct GroupCache {
    std::uint64_t content = 0;
    bool residual = false;  // drawn from rasters made for another scale or angle
    IRect window;
    SurfacePtr surface;
    std::uint64_t drawnIn = 0;  // the renderer's frame that last drew it (0: none)
};

struct NodeCache {
    RasterSlot art;
    RasterSlot text;
    std::uint64_t textRevision = 0;
    bool textHashed = false;
    std::uint64_t textHash = 0;
    InkCache ink;
    GroupCache group;
};

}  // namespace stage::render
