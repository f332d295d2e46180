#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "stage/scene/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace stage::render {

// A rectangle of whole pixels, [x0, x1) x [y0, y1).
struct IRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool intersects(const IRect& o) const {
        return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    bool contains(const IRect& o) const {
        return o.empty() || (!empty() && o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1);
    }
    IRect intersected(const IRect& o) const {
        IRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
        return r.empty() ? IRect{} : r;
    }
    IRect united(const IRect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return IRect{std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    IRect expanded(int d) const { return empty() ? *this : IRect{x0 - d, y0 - d, x1 + d, y1 + d}; }
    IRect shifted(int dx, int dy) const {
        return empty() ? *this : IRect{x0 + dx, y0 + dy, x1 + dx, y1 + dy};
    }
    // The whole pixels that a rectangle touches, or an empty rectangle.
    static IRect covering(const Rect& r);
    Rect toRect() const { return empty() ? Rect{} : Rect::make(x0, y0, width(), height()); }
};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const;
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A transparent premultiplied ARGB image, or null when it cannot be made.
SurfacePtr makeSurface(int width, int height);

// The linear part of a matrix, without its translation.
inline Matrix linearPart(const Matrix& m) { return Matrix{m.a, m.b, m.c, m.d, 0, 0}; }
inline Matrix translation(double x, double y) { return Matrix{1, 0, 0, 1, x, y}; }
// Whether two linear parts are the same within a tolerance too small to see.
bool sameLinear(const Matrix& p, const Matrix& q);
// Whether a matrix only translates (within the same tolerance).
bool translatesOnly(const Matrix& m);
// The largest and smallest factor by which a linear map stretches lengths.
void stretchFactors(const Matrix& m, double& largest, double& smallest);

// Draws `surface` into `cr` (whose matrix is the identity of the target) through
// the matrix that maps surface pixels to target pixels. A pure translation lands
// on whole pixels with no filtering; anything else is filtered bilinearly.
// Where an image is empty or of one colour, in blocks of BlockSize pixels, so
// that a turned composite skips those pixels or copies them without filtering.
// Made for an image that does not change afterwards.
struct BlockMap {
    static constexpr int Shift = 2;
    static constexpr int BlockSize = 1 << Shift;
    enum Kind : std::uint8_t { Empty, Flat, Mixed };
    int columns = 0, rows = 0;
    // Per block: what the 2 x 2 samples whose top left pixel lies in it read
    // (the block and the pixels just right of and below it).
    std::vector<std::uint8_t> kinds;
    // Per block: the kinds of it and the eight blocks round it, together (a
    // sample within a block's width of one in it reads only those).
    std::vector<std::uint8_t> near;
    // Whether the two outermost rows and columns are all transparent.
    bool clearBorder = false;
    static std::shared_ptr<const BlockMap> of(cairo_surface_t* image);
};

// `blocks`, when given, is the block map of `surface`.
void composite(cairo_t* cr, cairo_surface_t* surface, const Matrix& targetFromSurface, double alpha,
               const BlockMap* blocks = nullptr);
// The same for a composite that scales or turns, when `cr` draws into an image
// with the identity matrix and a clip of whole pixels: bilinear, with the
// work spent only where pixels differ. False, having drawn nothing, otherwise.
bool compositeTransformed(cairo_t* cr, cairo_surface_t* surface, const Matrix& targetFromSurface,
                          double alpha, const BlockMap* blocks = nullptr);
// The same for a composite that only moves (by whole pixels, to `x`, `y`),
// where the processor takes eight pixels at a time: the pixels cairo would
// draw, without its setting up. False, having drawn nothing, otherwise.
bool compositeShifted(cairo_t* cr, cairo_surface_t* surface, int x, int y, double alpha);
// Whether turned composites may take eight pixels at a time where the
// processor can (they may, unless a test says otherwise); true where it can.
bool allowEightAtATime(bool allowed);
// Copies the pixels of `surface`, placed with its top left at (x, y) in user
// space, into `rect` (which lies within that place) of the image `cr` draws
// into with the identity matrix, replacing what is there, row by row. False,
// having copied nothing, where the target or the surface is no such image.
bool copyPixels(cairo_t* cr, cairo_surface_t* surface, int x, int y, const IRect& rect);
// The target pixels that such a composite may touch.
IRect compositeRect(cairo_surface_t* surface, const Matrix& targetFromSurface);

// Rounds a translation as composite() does for pure moves; one too large for
// any target (or not a number) lands far off every target.
inline int snap(double v) {
    constexpr double Far = 1 << 30;
    if (!(v > -Far && v < Far)) return v > 0 ? static_cast<int>(Far) : -static_cast<int>(Far);
    return static_cast<int>(std::floor(v + 0.5));
}

}  // namespace stage::render
