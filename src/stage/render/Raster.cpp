/*
 * Makes the pixel surfaces that art is drawn into and puts them onto a target through a matrix.
 * composite() sorts a matrix into one of two paths: a near-identity linear part becomes a
 * whole-pixel move, anything else is filtered. Each path tries a specialised compositor first and
 * falls back to cairo when that reports it drew nothing. compositeRect() makes the same split, so
 * the area it predicts matches what composite() draws.
 */
#include "stage/render/Raster.h"

#include <cairo.h>

#include <algorithm>
#include <climits>

namespace stage::render {

namespace {
// Relative to the largest coefficient of the first matrix: at scale 2, coefficients may differ by
// 0.0002.
constexpr double LinearTolerance = 1e-4;
constexpr double CoordinateLimit = 1 << 24;

// Clamping first keeps the cast defined, since converting an out-of-range double to int is not.
// NaN would pass through, so covering() rejects non-finite input beforehand.
int clampToInt(double v) { return static_cast<int>(std::clamp(v, -CoordinateLimit, CoordinateLimit)); }
}  // namespace

IRect IRect::covering(const Rect& r) {
    if (r.empty() || !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
        !std::isfinite(r.height))
        return {};
    IRect out{clampToInt(std::floor(r.x)), clampToInt(std::floor(r.y)), clampToInt(std::ceil(r.right())),
              clampToInt(std::ceil(r.bottom()))};
    // Both edges can round to the same integer, as with x = 3 and a width too small to change the
    // sum; one pixel is kept so the result is not empty.
    if (out.x1 == out.x0) ++out.x1;
    if (out.y1 == out.y0) ++out.y1;
    return out;
}

void SurfaceDeleter::operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }

SurfacePtr makeSurface(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // On failure cairo returns a surface in an error state, not null, so the status has to be
    // tested.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return SurfacePtr(s);
}

bool sameLinear(const Matrix& p, const Matrix& q) {
    // The 1e-9 floor keeps the tolerance above zero when every coefficient of p is zero.
    double size = std::max({std::abs(p.a), std::abs(p.b), std::abs(p.c), std::abs(p.d), 1e-9});
    double tol = LinearTolerance * size;
    return std::abs(p.a - q.a) <= tol && std::abs(p.b - q.b) <= tol && std::abs(p.c - q.c) <= tol &&
           std::abs(p.d - q.d) <= tol;
}

bool translatesOnly(const Matrix& m) { return sameLinear(m, Matrix{}); }

void stretchFactors(const Matrix& m, double& largest, double& smallest) {
    // Closed form for the singular values of the 2 x 2 part. For a = 3, d = 1, b = c = 0: q = 2
    // and r = 1, giving 3 and 1.
    double e = (m.a + m.d) / 2, f = (m.a - m.d) / 2, g = (m.b + m.c) / 2, h = (m.b - m.c) / 2;
    double q = std::hypot(e, h), r = std::hypot(f, g);
    largest = q + r;
    smallest = std::abs(q - r);
}

void composite(cairo_t* cr, cairo_surface_t* surface, const Matrix& targetFromSurface, double alpha,
               const BlockMap* blocks) {
    if (!surface || alpha <= 0) return;
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    if (translatesOnly(targetFromSurface)) {
        int dx = snap(targetFromSurface.tx), dy = snap(targetFromSurface.ty);
        // So far off that no target reaches it (and past what cairo's coordinates hold).
        constexpr int Far = 1 << 22;
        if (std::abs(dx) > Far || std::abs(dy) > Far) return;
        if (compositeShifted(cr, surface, dx, dy, alpha)) return;
        cairo_set_source_surface(cr, surface, dx, dy);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
        if (alpha >= 1) {
            cairo_rectangle(cr, dx, dy, w, h);
            cairo_fill(cr);
        } else {
            // Painting with alpha has no path of its own, so a clip bounds it; the restore keeps
            // that clip from reaching later drawing.
            cairo_save(cr);
            cairo_rectangle(cr, dx, dy, w, h);
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
        }
        return;
    }
    if (!targetFromSurface.invertible()) return;
    // Filtered composites go through a compositor of our own whose every pixel
    // depends only on its place, so that a picture drawn in pieces is the
    // picture drawn whole (cairo's own rounds its pattern differently,
    // depending on the part drawn, by a level here and there). A turn too small
    // to move a pixel (half a turn: a sine of 1e-16) is none.
    Matrix m = targetFromSurface;
    const double size = std::max(std::abs(m.a), std::abs(m.d));
    const bool scalesOnly = std::abs(m.b) <= 1e-9 * size && std::abs(m.c) <= 1e-9 * size;
    if (scalesOnly) m.b = m.c = 0;
    if (compositeTransformed(cr, surface, m, alpha, blocks)) return;
    // Clearing b and c can leave a singular matrix, for instance when d is 0, so it is tested
    // again before inverting.
    if (!m.invertible()) return;
    // A cairo pattern matrix maps target to surface, hence the inverse.
    Matrix inv = m.inverted();
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_matrix_t pm;
    cairo_matrix_init(&pm, inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty);
    cairo_pattern_set_matrix(pattern, &pm);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
    cairo_set_source(cr, pattern);
    if (alpha >= 1)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    // The context holds its own reference to the pattern; this drops only ours.
    cairo_pattern_destroy(pattern);
}

IRect compositeRect(cairo_surface_t* surface, const Matrix& targetFromSurface) {
    if (!surface) return {};
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    if (translatesOnly(targetFromSurface)) {
        int dx = snap(targetFromSurface.tx), dy = snap(targetFromSurface.ty);
        return IRect{dx, dy, dx + w, dy + h};
    }
    // The extra pixel covers bilinear samples that straddle the surface's edge.
    return IRect::covering(targetFromSurface.applyToRect(Rect::make(0, 0, w, h))).expanded(1);
}

}  // namespace stage::render
