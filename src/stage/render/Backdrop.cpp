/*
 * Keeps an off-screen cairo image of an area, split into square tiles with one valid flag each, so
 * that a caller can repaint just the tiles whose pixels are out of date. prepare comes first,
 * since it sizes the surface and the flags that the other methods index. After that, missing
 * reports what needs painting, markValid records it as painted, and the invalidating calls clear
 * flags without touching pixels. The painting itself is not done here.
 */
#include "stage/render/Backdrop.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace stage::render {

bool Backdrop::prepare(const IRect& area, std::uint32_t paper, const Matrix& base) {
    if (area.empty()) return false;
    // An exact match on area, paper and matrix keeps the items and the valid flags. Any difference
    // falls through and drops both, even when the surface is reused.
    if (m_surface && area.x0 == m_area.x0 && area.y0 == m_area.y0 && area.x1 == m_area.x1 &&
        area.y1 == m_area.y1 && paper == m_paper && base.a == m_base.a && base.b == m_base.b &&
        base.c == m_base.c && base.d == m_base.d && base.tx == m_base.tx && base.ty == m_base.ty)
        return true;
    // Only the size matters here: an area that merely moved keeps its surface, whose old pixels
    // are disowned by the zeroed flags below.
    if (!m_surface || area.width() != m_area.width() || area.height() != m_area.height()) {
        m_surface = makeSurface(area.width(), area.height());
        // Every page at once, in order. Filled tile by tile as frames need
        // them, its pages would come one at a time from wherever the system
        // found them, and the frames that copy from it ran slower (about a
        // tenth, at 1920 x 1080).
        if (m_surface) {
            cairo_surface_flush(m_surface.get());
            if (unsigned char* data = cairo_image_surface_get_data(m_surface.get()))
                std::memset(data, 0,
                            static_cast<std::size_t>(cairo_image_surface_get_stride(m_surface.get())) *
                                static_cast<std::size_t>(cairo_image_surface_get_height(m_surface.get())));
            cairo_surface_mark_dirty(m_surface.get());
        }
    }
    m_area = area;
    m_paper = paper;
    m_base = base;
    // Rounds up, so a width of TileSize + 1 gives two tiles, the last one partial.
    m_tilesX = (area.width() + TileSize - 1) / TileSize;
    m_tilesY = (area.height() + TileSize - 1) / TileSize;
    m_valid.assign(static_cast<std::size_t>(m_tilesX) * static_cast<std::size_t>(m_tilesY), 0);
    m_items.clear();
    return m_surface != nullptr;
}

void Backdrop::truncate(std::size_t count) {
    if (count >= m_items.size()) return;
    std::vector<IRect> gone;
    for (std::size_t i = count; i < m_items.size(); ++i) gone.push_back(m_items[i].rect);
    // Must run before the resize. Tiles the dropped items touched still show them, so they have to
    // be repainted.
    invalidate(gone);
    m_items.resize(count);
}

void Backdrop::append(const std::vector<ItemKey>& more) {
    m_items.insert(m_items.end(), more.begin(), more.end());
}

template <typename F>
void Backdrop::forTiles(const IRect& r, F&& f) const {
    const IRect c = r.intersected(m_area);
    if (c.empty()) return;
    // Clipping to m_area keeps the offsets non-negative and the indices inside m_valid. x1 is
    // exclusive, hence the - 1: a right edge at offset TileSize stays in tile 0.
    const int tx0 = (c.x0 - m_area.x0) / TileSize, tx1 = (c.x1 - 1 - m_area.x0) / TileSize;
    const int ty0 = (c.y0 - m_area.y0) / TileSize, ty1 = (c.y1 - 1 - m_area.y0) / TileSize;
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx)
            f(static_cast<std::size_t>(ty) * static_cast<std::size_t>(m_tilesX) + tx);
}

IRect Backdrop::tileRect(int tx, int ty) const {
    IRect t{m_area.x0 + tx * TileSize, m_area.y0 + ty * TileSize, m_area.x0 + (tx + 1) * TileSize,
            m_area.y0 + (ty + 1) * TileSize};
    return t.intersected(m_area);
}

// Joins wanted tiles into rectangles, row by row. Only the last rectangle can grow downwards, so
// two rows of 1100 give one rectangle, but two rows of 1101 give four.
template <typename P>
std::vector<IRect> Backdrop::runs(P&& want) const {
    std::vector<IRect> out;
    for (int ty = 0; ty < m_tilesY; ++ty) {
        int tx = 0;
        while (tx < m_tilesX) {
            const std::size_t row = static_cast<std::size_t>(ty) * static_cast<std::size_t>(m_tilesX);
            if (!want(row + tx)) {
                ++tx;
                continue;
            }
            const int start = tx;
            while (tx < m_tilesX && want(row + tx)) ++tx;
            IRect run = tileRect(start, ty).united(tileRect(tx - 1, ty));
            // A run just below one of the same columns grows it instead.
            if (!out.empty() && out.back().x0 == run.x0 && out.back().x1 == run.x1 && out.back().y1 == run.y0)
                out.back().y1 = run.y1;
            else
                out.push_back(run);
        }
    }
    return out;
}

std::vector<IRect> Backdrop::missing(const std::vector<IRect>& rects) const {
    std::vector<char> wanted(m_valid.size(), 0);
    // Flags are per tile, so overlapping rects don't yield the same tile twice.
    for (const IRect& r : rects) forTiles(r, [&](std::size_t i) { wanted[i] = !m_valid[i]; });
    return runs([&](std::size_t i) { return wanted[i] != 0; });
}

std::vector<IRect> Backdrop::validRects() const {
    return runs([&](std::size_t i) { return m_valid[i] != 0; });
}

void Backdrop::markValid(const std::vector<IRect>& rects) {
    // A tile that is merely touched becomes valid as a whole, so pass rects that cover full tiles,
    // as missing returns.
    for (const IRect& r : rects) forTiles(r, [&](std::size_t i) { m_valid[i] = 1; });
}

void Backdrop::invalidate(const std::vector<IRect>& rects) {
    for (const IRect& r : rects) forTiles(r, [&](std::size_t i) { m_valid[i] = 0; });
}

void Backdrop::invalidateAll() { std::fill(m_valid.begin(), m_valid.end(), 0); }

}  // namespace stage::render
