#pragma once

#include "stage/render/Cache.h"
#include "stage/scene/Graphics.h"

namespace stage::render {

// Drops every tile; the lines are drawn again from the first segment.
void resetInk(InkCache& ink);
// Draws one more segment into the tiles (inside ink.window only).
void addInkSegment(InkCache& ink, const Segment& segment);
// Draws the tiles that touch `clip`; `targetFromRaster` maps tile space to the target.
// Returns the number of composites.
int compositeInk(cairo_t* cr, const InkCache& ink, const Matrix& targetFromRaster, const IRect& clip,
                 double alpha);

}  // namespace stage::render
