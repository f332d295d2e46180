#pragma once

#include <memory>

#include "stage/render/ShapeArt.h"
#include "stage/scene/Graphics.h"
#include "stage/scene/Node.h"

namespace stage {

// Drawn pixels: optional vector art, with lines drawn by code on top of it.
class Shape : public Node {
public:
    Shape() : Node(NodeKind::Shape) {}
    explicit Shape(std::shared_ptr<const ShapeArt> art) : Node(NodeKind::Shape), m_art(std::move(art)) {}

    const std::shared_ptr<const ShapeArt>& art() const { return m_art; }
    void setArt(std::shared_ptr<const ShapeArt> art);

    // Drawing with lines. Change the drawing only through these, so that the
    // renderer sees it.
    const Graphics& graphics() const { return m_graphics; }
    void setLineStyle(double thickness, unsigned color, double alpha = 1);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void clear();

    Rect ownBounds() const override;
    bool hitOwnPixels(Point local) const override;
    Ptr freshInstance() const override;

private:
    std::shared_ptr<const ShapeArt> m_art;
    Graphics m_graphics;
};

}  // namespace stage
