#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stage/scene/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _RsvgHandle RsvgHandle;

namespace stage {

// Immutable vector art of a movie: one SVG document whose user-space origin is
// the registration point. Its bounds are the document's viewBox (or, without
// one, 0 0 width height). Shared by every shape instance that shows it.
class ShapeArt {
public:
    // Parses the document; null with a reason in `error` when it cannot be used.
    static std::shared_ptr<ShapeArt> fromSvg(const std::string& svg, std::string* error);
    ~ShapeArt();
    ShapeArt(const ShapeArt&) = delete;
    ShapeArt& operator=(const ShapeArt&) = delete;

    Rect bounds() const { return m_bounds; }
    // Draws the art in the current user space of `cr` (art units = user units).
    void render(cairo_t* cr) const;
    // Whether a point in art units lies on drawn pixels (alpha above a small threshold).
    bool hitTest(Point p) const;
    // Whether render() may run on another thread (never two at once for one
    // art): art of shapes and paints only, without text or pictures, which
    // go through libraries of their own.
    bool drawsOnAnyThread() const { return m_anyThread; }

    // Where the art draws anything, in art units, once a renderer has seen it
    // drawn (null before): within bounds(), and never smaller than the truth.
    // Kept by the renderer on its thread.
    const Rect* inkBounds() const { return m_hasInk ? &m_ink : nullptr; }
    void noteInk(const Rect& ink) const {
        m_ink = m_hasInk ? m_ink.united(ink) : ink;
        m_hasInk = true;
    }

private:
    ShapeArt() = default;
    void buildMask() const;

    RsvgHandle* m_handle = nullptr;
    Rect m_bounds;
    bool m_anyThread = false;
    // Alpha mask for hit tests, made on first use.
    mutable std::once_flag m_maskOnce;
    mutable std::vector<unsigned char> m_mask;
    mutable int m_maskWidth = 0, m_maskHeight = 0;
    mutable double m_maskScale = 1;
    mutable Rect m_ink;
    mutable bool m_hasInk = false;
};

}  // namespace stage
