/*
 * Turns SVG text into shared vector art that can be drawn and hit-tested. The factory rejects
 * unusable documents before and after parsing, so an object it returns has a parsed handle and
 * bounds of positive size. Drawing maps those bounds one to one onto the caller's user space. The
 * first hit test inside the bounds draws the art once more into an alpha mask, which later tests
 * only look up. Mask size and scale are shared state: the lookup must use the same mapping as the
 * drawing that filled it.
 */
#include "stage/render/ShapeArt.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>

#include "stage/movie/MovieData.h"
#include "stage/render/SvgCost.h"

namespace stage {

namespace {

// A hit-test mask never exceeds this many pixels, whatever the size of the art.
constexpr double MaxMaskPixels = 4.0 * 1024 * 1024;
// Small art gets a finer mask so that its edges are still tested fairly.
constexpr double MinMaskSide = 64;
// Pixels at or below this alpha (of 255) count as not drawn.
constexpr unsigned char HitAlphaThreshold = 8;

// Infinities and NaN are refused as well as zero and negative sizes, so callers can divide by the
// result.
bool usableSize(double w, double h) {
    return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 && w <= limits::MaxCoordinate &&
           h <= limits::MaxCoordinate;
}

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Whether a document draws only shapes and paints: no text (fonts) and no
// pictures (image loaders). Erring towards "no": a word that merely appears
// in an attribute or a comment only keeps the art on the main thread.
bool shapesOnly(const std::string& svg) {
    // The search is case-sensitive, hence both spellings: "image" would not match inside
    // "feImage", while "font" also catches "font-family".
    for (const char* word : {"text", "image", "Image", "font"})
        if (svg.find(word) != std::string::npos) return false;
    return true;
}

}  // namespace

std::shared_ptr<ShapeArt> ShapeArt::fromSvg(const std::string& svg, std::string* error) {
    if (svg.empty()) {
        setError(error, "svg: empty document");
        return nullptr;
    }
    // Size and cost are checked before the parser sees the document, so a refused one is never
    // loaded.
    if (svg.size() > limits::MaxSvgBytes) {
        setError(error, "svg: document of " + std::to_string(svg.size()) +
                            " bytes is larger than the limit of " + std::to_string(limits::MaxSvgBytes));
        return nullptr;
    }
    if (auto why = svgCostProblem(svg)) {
        setError(error, "svg: " + *why);
        return nullptr;
    }
    GError* gerror = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror);
    if (!handle) {
        setError(error, std::string("svg: cannot parse: ") +
                            (gerror && gerror->message ? gerror->message : "unknown error"));
        if (gerror) g_error_free(gerror);
        return nullptr;
    }
    if (gerror) g_error_free(gerror);

    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox,
                                         &viewBox);

    Rect bounds;
    // The origin may be negative, as when the registration point is in the middle of the art; only
    // its magnitude is limited.
    if (hasViewBox && usableSize(viewBox.width, viewBox.height) && std::isfinite(viewBox.x) &&
        std::isfinite(viewBox.y) && std::abs(viewBox.x) <= limits::MaxCoordinate &&
        std::abs(viewBox.y) <= limits::MaxCoordinate) {
        bounds = Rect::make(viewBox.x, viewBox.y, viewBox.width, viewBox.height);
    } else {
        double w = 0, h = 0;
        if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && usableSize(w, h))
            bounds = Rect::make(0, 0, w, h);
    }
    if (bounds.empty() || bounds.width <= 0 || bounds.height <= 0) {
        g_object_unref(handle);
        setError(error, hasViewBox
                            ? "svg: the viewBox has no usable size"
                            : "svg: the document has neither a viewBox nor an absolute width and height");
        return nullptr;
    }

    std::shared_ptr<ShapeArt> art(new ShapeArt());
    // From here the art owns the handle and its destructor releases it; a failure return before
    // this point must unref it itself.
    art->m_handle = handle;
    art->m_bounds = bounds;
    art->m_anyThread = shapesOnly(svg);
    return art;
}

ShapeArt::~ShapeArt() {
    if (m_handle) g_object_unref(m_handle);
}

void ShapeArt::render(cairo_t* cr) const {
    if (!m_handle || !cr) return;
    // A viewport equal to the viewBox maps user space onto the context unchanged,
    // so the registration point lands on the current origin.
    RsvgRectangle viewport{m_bounds.x, m_bounds.y, m_bounds.width, m_bounds.height};
    GError* gerror = nullptr;
    rsvg_handle_render_document(m_handle, cr, &viewport, &gerror);
    if (gerror) g_error_free(gerror);
}

void ShapeArt::buildMask() const {
    double area = m_bounds.width * m_bounds.height;
    double scale = 1;
    double longSide = std::max(m_bounds.width, m_bounds.height);
    // Art of 16 by 8 gets scale 4 and a 64 by 32 mask. Art of 4096 by 4096 gets sqrt(4194304 /
    // 16777216) = 0.5, a 2048 by 2048 mask.
    if (longSide < MinMaskSide) scale = MinMaskSide / longSide;
    if (area * scale * scale > MaxMaskPixels) scale = std::sqrt(MaxMaskPixels / area);
    int w = std::max(1, static_cast<int>(std::ceil(m_bounds.width * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(m_bounds.height * scale)));

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    // The mask stays empty on failure, and since call_once does not run again, hitTest() then
    // answers false for good.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    // Cairo applies the later call to points first, so a point lands at (p - origin) * scale, the
    // formula hitTest() repeats.
    cairo_translate(cr, -m_bounds.x, -m_bounds.y);
    render(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    m_mask.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Rows are copied one by one because cairo may pad them to its stride, while the mask is
    // packed at w bytes a row.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m_mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                data[y * stride + x];
    cairo_surface_destroy(surface);
    m_maskWidth = w;
    m_maskHeight = h;
    m_maskScale = scale;
}

bool ShapeArt::hitTest(Point p) const {
    if (!m_bounds.contains(p)) return false;
    // Concurrent first callers wait here until the mask is complete. Building it calls render(),
    // so it must not overlap another drawing of this art.
    std::call_once(m_maskOnce, [this] { buildMask(); });
    if (m_mask.empty()) return false;
    int x = static_cast<int>(std::floor((p.x - m_bounds.x) * m_maskScale));
    int y = static_cast<int>(std::floor((p.y - m_bounds.y) * m_maskScale));
    // An offset equal to the full width would give column m_maskWidth, one past the end; it is
    // moved to the last column.
    x = std::clamp(x, 0, m_maskWidth - 1);
    y = std::clamp(y, 0, m_maskHeight - 1);
    return m_mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_maskWidth) +
                  static_cast<std::size_t>(x)] > HitAlphaThreshold;
}

}  // namespace stage
