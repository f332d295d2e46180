#pragma once

#include "stage/render/Raster.h"
#include "stage/scene/Geometry.h"

namespace stage {

// Where the stage lies in a window: scaled to fit its pixels, centred, with bars
// on two sides when the shapes differ. The stage rectangle starts on whole
// pixels, so that art placed at whole stage pixels keeps landing on whole
// window pixels and nothing is blurred by a fractional offset.
struct WindowLayout {
    int pixelWidth = 0;
    int pixelHeight = 0;
    double scale = 0;         // window pixels per stage unit
    render::IRect stageRect;  // the stage in window pixels

    static WindowLayout fit(int pixelWidth, int pixelHeight, double stageWidth, double stageHeight);

    bool valid() const { return scale > 0 && !stageRect.empty(); }
    // A point in window pixels, in stage units. Points on the bars map outside
    // the stage, as they should: nothing there takes the pointer.
    Point toStage(double pixelX, double pixelY) const;
    // The window pixels that a rectangle in stage units touches, inside the stage.
    render::IRect toPixels(const Rect& stageRect) const;
    // A rectangle of window pixels in stage units.
    Rect toStageRect(const render::IRect& pixels) const;
};

}  // namespace stage
