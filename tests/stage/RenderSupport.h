/*
 * Gives the rendering tests their art and a place to draw it. Art comes from SVG text built here
 * or read from a fixture file; a canvas wraps a cairo image that the renderer draws into and that
 * is then read back as plain colours, boxes or counts of differing pixels. Clearing the nodes'
 * caches lets a test compare a cached picture with one drawn from nothing.
 */
#pragma once

// Small helpers of the rendering tests: art from SVG text, and an in-memory
// canvas whose pixels can be read back.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "stage/render/Renderer.h"
#include "stage/render/ShapeArt.h"
#include "stage/scene/Node.h"

namespace render_support {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// A solid rectangle of art whose viewBox is its own box.
inline std::string boxSvg(double x, double y, double w, double h, const char* fill = "#ff0000") {
    // The viewBox equals the rectangle, so the art has no margin and its origin is the
    // registration point. A box from (-20, -20) sized 40 is therefore centred on its position.
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << x << ' ' << y << ' ' << w << ' ' << h
      << "\"><rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << w << "\" height=\"" << h << "\" fill=\""
      << fill << "\"/></svg>";
    return s.str();
}

inline std::shared_ptr<const stage::ShapeArt> artFrom(const std::string& svg) {
    std::string error;
    auto art = stage::ShapeArt::fromSvg(svg, &error);
    // A failed parse is reported with its reason but does not stop the test, and null is returned;
    // callers that dereference the art check it first.
    EXPECT_TRUE(art) << error;
    return art;
}

inline std::string fixture(const std::string& name) {
    // Binary mode keeps the bytes as stored. A missing file gives an empty string, not an error.
    std::ifstream in(std::string(ARTROOM_TEST_DATA) + "/render/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An ARGB image to render into, transparent (or filled) to begin with.
class Canvas {
public:
    Canvas(int width, int height)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
        // The context holds its own reference to the surface; both are released in the destructor.
        m_cr = cairo_create(m_surface);
    }
    ~Canvas() {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    // A copy would destroy the same cairo objects twice.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return m_cr; }
    cairo_surface_t* surface() const { return m_surface; }
    int width() const { return cairo_image_surface_get_width(m_surface); }
    int height() const { return cairo_image_surface_get_height(m_surface); }

    void fill(double r, double g, double b) {
        cairo_save(m_cr);
        // Fills work in device pixels whatever transform the context carries, and the save and
        // restore leave its state as it was.
        cairo_identity_matrix(m_cr);
        cairo_set_source_rgb(m_cr, r, g, b);
        cairo_paint(m_cr);
        cairo_restore(m_cr);
    }
    void fillRect(const stage::Rect& rect, double r, double g, double b) {
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        cairo_rectangle(m_cr, rect.x, rect.y, rect.width, rect.height);
        cairo_set_source_rgb(m_cr, r, g, b);
        cairo_fill(m_cr);
        cairo_restore(m_cr);
    }

    // The pixel at (x, y), not premultiplied; transparent outside the canvas.
    Rgba at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width() || y >= height()) return {};
        // Pending drawing must reach memory before the bytes are read directly.
        cairo_surface_flush(m_surface);
        const unsigned char* row =
            cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
        std::uint32_t px = reinterpret_cast<const std::uint32_t*>(row)[x];
        Rgba c;
        c.a = static_cast<int>(px >> 24);
        // Cairo stores colours multiplied by alpha, so they are divided back: half-transparent red
        // is stored as alpha 128 and red 128, giving 128 * 255 / 128 = 255. Alpha 0 is left as
        // zeros to avoid dividing by it.
        if (c.a > 0) {
            c.r = static_cast<int>(((px >> 16) & 0xFF) * 255 / c.a);
            c.g = static_cast<int>(((px >> 8) & 0xFF) * 255 / c.a);
            c.b = static_cast<int>((px & 0xFF) * 255 / c.a);
        }
        return c;
    }
    int count(const std::function<bool(int, int, Rgba)>& pred) const {
        int n = 0;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (pred(x, y, at(x, y))) ++n;
        return n;
    }
    // The smallest rectangle holding every pixel with alpha above `threshold`.
    stage::Rect inkBox(int threshold = 0) const {
        // Starts inside out, so the first pixel found sets all four edges and x1 still at -1 means
        // none was found.
        int x0 = width(), y0 = height(), x1 = -1, y1 = -1;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (at(x, y).a > threshold) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        if (x1 < 0) return {};
        // Both edges are inclusive, hence the + 1: pixels 10..49 are 40 wide.
        return stage::Rect::make(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }
    // The number of pixels that differ from another canvas of the same size.
    int differences(const Canvas& o) const {
        // Compares the stored words, so a change of alpha alone counts as well. The loops use this
        // canvas's size, so the other must not be smaller.
        cairo_surface_flush(m_surface);
        cairo_surface_flush(o.m_surface);
        int n = 0;
        for (int y = 0; y < height(); ++y) {
            const auto* a = reinterpret_cast<const std::uint32_t*>(
                cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface));
            const auto* b = reinterpret_cast<const std::uint32_t*>(
                cairo_image_surface_get_data(o.m_surface) + y * cairo_image_surface_get_stride(o.m_surface));
            for (int x = 0; x < width(); ++x)
                if (a[x] != b[x]) ++n;
        }
        return n;
    }
    // Writes the canvas to $ARTROOM_RENDER_TEST_PNG/<name>.png when that folder is set, to look at.
    void save(const std::string& name) const {
        const char* dir = std::getenv("ARTROOM_RENDER_TEST_PNG");
        if (dir && *dir)
            cairo_surface_write_to_png(m_surface, (std::string(dir) + "/" + name + ".png").c_str());
    }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

// Walks the whole tree because each node holds its own cache. A new Renderer alone would still
// find and reuse those rasters.
inline void dropRenderCaches(stage::Node& node) {
    node.renderCache().reset();
    for (const auto& c : node.children()) dropRenderCaches(*c);
}

}  // namespace render_support
