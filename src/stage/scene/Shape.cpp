/*
 * A scene node that combines shared vector art with lines drawn by code: bounds unite the two, and
 * a hit on either counts. Changes to the picture are reported through markChanged.
 */
#include "stage/scene/Shape.h"

namespace stage {

void Shape::setArt(std::shared_ptr<const ShapeArt> art) {
    m_art = std::move(art);
    markChanged();
}

void Shape::setLineStyle(double thickness, unsigned color, double alpha) { m_graphics.setLineStyle(thickness, color, alpha); }

void Shape::moveTo(double x, double y) { m_graphics.moveTo(x, y); }

void Shape::lineTo(double x, double y) {
    std::size_t before = m_graphics.segments().size();
    m_graphics.lineTo(x, y);
    // Only a lineTo that adds a segment counts as a visible change.
    if (m_graphics.segments().size() != before) markChanged();
}

void Shape::clear() {
    bool had = !m_graphics.empty();
    m_graphics.clear();
    if (had) markChanged();
}

Rect Shape::ownBounds() const {
    Rect r = m_art ? m_art->bounds() : Rect{};
    return r.united(m_graphics.bounds());
}

bool Shape::hitOwnPixels(Point local) const {
    if (m_art && m_art->bounds().contains(local) && m_art->hitTest(local)) return true;
    return m_graphics.hitTest(local);
}

// The new shape shares the art but starts without the drawn lines.
Node::Ptr Shape::freshInstance() const { return std::make_shared<Shape>(m_art); }

}  // namespace stage
