/*
 * Keeps a shape's lines as pixels in square tiles, so that new lines can be added without stroking
 * the old ones again. addInkSegment() strokes opaque lines straight into ink.tiles; translucent
 * lines of one style gather in ink.run, a second set of tiles, until flushRun() lays that set over
 * the first. compositeInk() puts both on a target and resetInk() empties them. Segments must come
 * in drawing order, with madeFor and window set beforehand, as stroke() reads both.
 */
#include "stage/render/Ink.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace stage::render {

namespace {

constexpr int T = InkCache::TileSize;

std::int64_t tileKey(int tx, int ty) {
    // Going through uint32_t keeps a negative ty out of the upper half: tile (2, -1) becomes
    // 0x2ffffffff, from which tileX() gets 2 and tileY() -1.
    return (static_cast<std::int64_t>(tx) << 32) ^ static_cast<std::int64_t>(static_cast<std::uint32_t>(ty));
}
int tileX(std::int64_t key) { return static_cast<int>(key >> 32); }
int tileY(std::int64_t key) { return static_cast<int>(static_cast<std::int32_t>(key & 0xffffffff)); }

using Tiles = std::unordered_map<std::int64_t, InkTile>;

InkTile* tileAt(Tiles& tiles, std::int64_t key) {
    auto it = tiles.find(key);
    if (it != tiles.end()) return &it->second;
    InkTile tile;
    tile.surface = makeSurface(T, T);
    if (!tile.surface) return nullptr;
    tile.cr = cairo_create(tile.surface.get());
    // Round ends let segments that are stroked one by one meet without notches, and turn one of no
    // length into a dot.
    cairo_set_line_cap(tile.cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(tile.cr, CAIRO_LINE_JOIN_ROUND);
    return &tiles.emplace(key, std::move(tile)).first->second;
}

double alphaOf(const LineStyle& style) {
    return std::isfinite(style.alpha) ? std::clamp(style.alpha, 0.0, 1.0) : 1.0;
}

bool sameStyle(const LineStyle& a, const LineStyle& b) {
    return a.thickness == b.thickness && a.color == b.color && alphaOf(a) == alphaOf(b);
}

void stroke(Tiles& tiles, const InkCache& ink, const Segment& s, double alpha) {
    Rect r = Rect::make(std::min(s.from.x, s.to.x), std::min(s.from.y, s.to.y), std::abs(s.to.x - s.from.x),
                        std::abs(s.to.y - s.from.y))
                 .expanded(s.style.thickness / 2);
    IRect px = IRect::covering(ink.madeFor.applyToRect(r)).expanded(1).intersected(ink.window);
    if (px.empty()) return;
    // Rounds down, not toward zero, so pixel -1 falls in tile -1. x1 and y1 lie just past the last
    // pixel, hence the - 1: a box that ends at T stays in tile 0.
    int tx0 = static_cast<int>(std::floor(static_cast<double>(px.x0) / T));
    int ty0 = static_cast<int>(std::floor(static_cast<double>(px.y0) / T));
    int tx1 = static_cast<int>(std::floor(static_cast<double>(px.x1 - 1) / T));
    int ty1 = static_cast<int>(std::floor(static_cast<double>(px.y1 - 1) / T));
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            InkTile* tile = tileAt(tiles, tileKey(tx, ty));
            if (!tile) continue;
            cairo_t* tc = tile->cr;
            // Puts the tile's corner at the origin. A line across several tiles is stroked whole
            // in each, and cairo drops what falls outside.
            Matrix tm = translation(-tx * T, -ty * T) * ink.madeFor;
            cairo_matrix_t cm;
            cairo_matrix_init(&cm, tm.a, tm.b, tm.c, tm.d, tm.tx, tm.ty);
            cairo_set_matrix(tc, &cm);
            cairo_set_source_rgba(tc, ((s.style.color >> 16) & 0xFF) / 255.0,
                                  ((s.style.color >> 8) & 0xFF) / 255.0, (s.style.color & 0xFF) / 255.0,
                                  alpha);
            cairo_set_line_width(tc, s.style.thickness);
            cairo_move_to(tc, s.from.x, s.from.y);
            cairo_line_to(tc, s.to.x, s.to.y);
            cairo_stroke(tc);
        }
    }
}

// Puts the translucent layer into the tiles, at its alpha.
void flushRun(InkCache& ink) {
    // The run was stroked opaque and gets its alpha once, here. Two lines of alpha 0.5 that cross
    // therefore stay at 0.5, where separate strokes would reach 0.75.
    double alpha = alphaOf(ink.runStyle);
    for (auto& [key, layer] : ink.run) {
        InkTile* tile = tileAt(ink.tiles, key);
        if (!tile) continue;
        cairo_surface_flush(layer.surface.get());
        // stroke() leaves its own matrix on the context, but the layer must land pixel on pixel.
        cairo_identity_matrix(tile->cr);
        cairo_set_source_surface(tile->cr, layer.surface.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(tile->cr), CAIRO_FILTER_FAST);
        cairo_paint_with_alpha(tile->cr, alpha);
    }
    ink.run.clear();
    ink.runActive = false;
}

int compositeTiles(cairo_t* cr, const Tiles& tiles, const Matrix& targetFromRaster, const IRect& clip,
                   double alpha) {
    bool plain = translatesOnly(targetFromRaster);
    int count = 0;
    for (const auto& [key, tile] : tiles) {
        Matrix tileToTarget = targetFromRaster * translation(tileX(key) * T, tileY(key) * T);
        if (!compositeRect(tile.surface.get(), tileToTarget).intersects(clip)) continue;
        cairo_surface_flush(tile.surface.get());
        if (plain) {
            composite(cr, tile.surface.get(), tileToTarget, alpha);
        } else {
            // Neighbouring tiles meet without seams: each fills exactly its own
            // quadrilateral, with edge pixels extended under bilinear filtering.
            cairo_save(cr);
            cairo_matrix_t cm;
            cairo_matrix_init(&cm, tileToTarget.a, tileToTarget.b, tileToTarget.c, tileToTarget.d,
                              tileToTarget.tx, tileToTarget.ty);
            cairo_set_matrix(cr, &cm);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            cairo_rectangle(cr, 0, 0, T, T);
            cairo_clip(cr);
            cairo_set_source_surface(cr, tile.surface.get(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
        }
        ++count;
    }
    return count;
}

}  // namespace

// A tile that was moved from must hold no cr, or the context would be destroyed twice.
InkTile::~InkTile() {
    if (cr) cairo_destroy(cr);
}

// Leaves the bounds fields as they are: they are in the shape's units and do not depend on the
// tiles.
void resetInk(InkCache& ink) {
    ink.tiles.clear();
    ink.run.clear();
    ink.runActive = false;
    ink.drawn = 0;
}

void addInkSegment(InkCache& ink, const Segment& s) {
    // The negated test turns away NaN as well as zero and negative widths.
    if (!(s.style.thickness > 0) || !std::isfinite(s.style.thickness)) return;
    double alpha = alphaOf(s.style);
    bool translucent = alpha < 1;
    // An opaque line or another style ends the run, which goes into the tiles first so that it
    // stays beneath the new line.
    if (ink.runActive && !(translucent && sameStyle(s.style, ink.runStyle))) flushRun(ink);
    if (!translucent) {
        stroke(ink.tiles, ink, s, 1);
        return;
    }
    if (!ink.runActive) {
        ink.runActive = true;
        ink.runStyle = s.style;
    }
    stroke(ink.run, ink, s, 1);
}

int compositeInk(cairo_t* cr, const InkCache& ink, const Matrix& targetFromRaster, const IRect& clip,
                 double alpha) {
    int count = compositeTiles(cr, ink.tiles, targetFromRaster, clip, alpha);
    // An unfinished run is laid on top without being flushed, so ink stays const and the run can
    // go on growing. An alpha of 0.5 over a run of 0.5 gives 0.25.
    if (ink.runActive)
        count += compositeTiles(cr, ink.run, targetFromRaster, clip, alpha * alphaOf(ink.runStyle));
    return count;
}

}  // namespace stage::render
