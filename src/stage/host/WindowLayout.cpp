/*
 * Fits the stage into the window's pixels at one scale, centred, and converts points and
 * rectangles between the two. WindowHost stores the result of a fit and uses it to place pointer
 * input and to turn changed stage areas into pixels and back.
 */
#include "stage/host/WindowLayout.h"

#include <algorithm>
#include <cmath>

namespace stage {

WindowLayout WindowLayout::fit(int pixelWidth, int pixelHeight, double stageWidth, double stageHeight) {
    WindowLayout layout;
    layout.pixelWidth = std::max(0, pixelWidth);
    layout.pixelHeight = std::max(0, pixelHeight);
    // The negated comparisons also turn away NaN; the pixel size is already set by then.
    if (layout.pixelWidth == 0 || layout.pixelHeight == 0 || !(stageWidth > 0) || !(stageHeight > 0) ||
        !std::isfinite(stageWidth) || !std::isfinite(stageHeight))
        return layout;
    // The tighter side decides: 800 x 600 in 1920 x 1080 gives min(2.4, 1.8) = 1.8, so 1440 x 1080
    // pixels starting at x 240.
    layout.scale = std::min(layout.pixelWidth / stageWidth, layout.pixelHeight / stageHeight);
    const int width =
        std::clamp(static_cast<int>(std::lround(stageWidth * layout.scale)), 1, layout.pixelWidth);
    // A very flat stage can round to 0 pixels, so at least one is kept.
    const int height =
        std::clamp(static_cast<int>(std::lround(stageHeight * layout.scale)), 1, layout.pixelHeight);
    const int x = (layout.pixelWidth - width) / 2;
    const int y = (layout.pixelHeight - height) / 2;
    layout.stageRect = render::IRect{x, y, x + width, y + height};
    return layout;
}

Point WindowLayout::toStage(double pixelX, double pixelY) const {
    if (!valid()) return Point{};
    // Points on the bars are not clamped: there, pixel x 0 gives about -133.
    return Point{(pixelX - stageRect.x0) / scale, (pixelY - stageRect.y0) / scale};
}

render::IRect WindowLayout::toPixels(const Rect& r) const {
    if (!valid() || r.empty()) return {};
    // Edges within a hair of a whole pixel stay on it, so that a rectangle made
    // by toStageRect() comes back as the same pixels.
    constexpr double Hair = 1e-6;
    const Rect shifted =
        Rect::make(stageRect.x0 + r.x * scale + Hair, stageRect.y0 + r.y * scale + Hair,
                   std::max(0.0, r.width * scale - 2 * Hair), std::max(0.0, r.height * scale - 2 * Hair));
    return render::IRect::covering(shifted).intersected(stageRect);
}

Rect WindowLayout::toStageRect(const render::IRect& pixels) const {
    if (!valid() || pixels.empty()) return {};
    return Rect::make((pixels.x0 - stageRect.x0) / scale, (pixels.y0 - stageRect.y0) / scale,
                      pixels.width() / scale, pixels.height() / scale);
}

}  // namespace stage
