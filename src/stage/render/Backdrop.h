#pragma once

#include <cstdint>
#include <vector>

#include "stage/render/Raster.h"
#include "stage/scene/Geometry.h"

namespace stage {
class Node;
}

// The unchanging bottom of the picture. Private to the renderer.
namespace stage::render {

// What a composite of a frame is, for telling whether a later frame still has it.
struct ItemKey {
    const Node* node = nullptr;
    int kind = 0;
    std::uint64_t hash = 0;
    IRect rect;  // target pixels it may touch
    bool same(const ItemKey& o) const { return node == o.node && kind == o.kind && hash == o.hash; }
};

// A picture of the paper and of the bottom composites of a frame that have not
// changed for a while: where they are to be shown again it is copied in as it
// stands, instead of compositing each of them once more. Its pixels are made
// in tiles, as frames need them, so that making it never costs more than
// drawing those composites would have.
class Backdrop {
public:
    static constexpr int TileSize = 64;

    // Makes it empty unless it is already for this area (target pixels), paper
    // and placement of the stage. False when no picture can be had.
    bool prepare(const IRect& area, std::uint32_t paper, const Matrix& base);

    const IRect& area() const { return m_area; }
    cairo_surface_t* surface() const { return m_surface.get(); }

    // The composites it holds, bottom first.
    const std::vector<ItemKey>& items() const { return m_items; }
    // Keeps only the first `count` composites it holds; the pixels that the
    // others may have touched are to be made again.
    void truncate(std::size_t count);
    // Holds `more` on top of what it holds; the caller draws them into validRects().
    void append(const std::vector<ItemKey>& more);

    // The tiles within `rects` (target pixels) whose pixels are not made yet,
    // as rectangles clipped to the area.
    std::vector<IRect> missing(const std::vector<IRect>& rects) const;
    // The tiles whose pixels are made, as rectangles.
    std::vector<IRect> validRects() const;
    // Marks whole tiles inside these rectangles as made, or as not made.
    void markValid(const std::vector<IRect>& rects);
    void invalidate(const std::vector<IRect>& rects);
    void invalidateAll();

private:
    template <typename F>
    void forTiles(const IRect& r, F&& f) const;
    IRect tileRect(int tx, int ty) const;
    // Runs of tiles in each row for which `want(tile)` holds, as rectangles.
    template <typename P>
    std::vector<IRect> runs(P&& want) const;

    IRect m_area;
    std::uint32_t m_paper = 0;
    Matrix m_base;
    SurfacePtr m_surface;
    int m_tilesX = 0, m_tilesY = 0;
    std::vector<char> m_valid;
    std::vector<ItemKey> m_items;
};

}  // namespace stage::render
