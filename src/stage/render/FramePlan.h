#pragma once

// What the renderer's two halves share: the frame it plans (Renderer.cpp
// draws it, FramePlan.cpp builds it and finds what changed since the last).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "stage/render/Cache.h"
#include "stage/render/Renderer.h"
#include "stage/scene/Node.h"

namespace stage {

namespace render {

// What changed is drawn in at most so many rectangles: finer than a host's
// few, so that little is drawn that did not change.
constexpr std::size_t DrawPieces = 36;
// The largest output viewport considered, in device pixels.
constexpr int MaxViewport = 16384;

inline NodeCache& cacheOf(const Node& node) {
    auto& slot = node.renderCache();
    if (!slot) slot = std::make_shared<NodeCache>();
    return *static_cast<NodeCache*>(slot.get());
}

// The output pixels of a rectangle in stage units; edges within a hair of a
// whole pixel (as changedRects() gives them) stay on it.
IRect outputPixels(const Matrix& base, const Rect& stageRect);
// Merges rectangles until at most `maxRects` are left, each time the pair that
// adds the least area; overlapping ones always merge.
std::vector<IRect> mergeRects(std::vector<IRect> rects, std::size_t maxRects);

}  // namespace render

// The renderer's two source files speak of these without the prefix.
using render::DrawItem;
using render::IRect;
using render::ItemKind;
using render::NodeCache;
using render::Raster;
using render::RasterSlot;
using render::cacheOf;
using render::DrawPieces;
using render::MaxViewport;
using render::mergeRects;
using render::outputPixels;

struct Renderer::Frame {
    Matrix base;
    double deviceScale = 1;
    render::IRect viewport;
    std::vector<render::DrawItem> items;
    // Per item: drawn from a raster made for another scale or angle (then it is
    // drawn again on the next frame, when it may hold still).
    std::vector<char> residual;
    // Items of art that their nodes have no raster of yet.
    std::size_t newArt = 0;
    // The node the stage shows pressed, drawn a little smaller and darker.
    const Node* pressed = nullptr;
};

// A frame built by changedRects(), with what changed in it, for renderChanges().
struct Renderer::Offer {
    const Node* root = nullptr;
    Matrix base;
    std::uint64_t version = 0;
    Frame frame;
    std::vector<render::IRect> pieces;
};

}  // namespace stage
