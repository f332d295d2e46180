#pragma once

#include "stage/render/Raster.h"
#include "stage/scene/Geometry.h"

namespace stage::render {

// Whether a colour setting only scales alpha (drawn as a composite with alpha).
bool alphaOnly(const ColorSetting& c);
// The part of a colour setting applied to pixels before effects; its alpha
// multiplier is applied when compositing (see compositeAlpha()).
ColorSetting pixelPart(const ColorSetting& c);
double compositeAlpha(const ColorSetting& c);

// Applies a colour setting to every pixel of a premultiplied image.
void applyColorSetting(cairo_surface_t* surface, const ColorSetting& c);
// A copy of an image with a colour setting applied. An earlier copy of the
// same size given as `reuse` is written over instead of a new one made.
SurfacePtr tintedCopy(cairo_surface_t* surface, const ColorSetting& c, SurfacePtr reuse = nullptr);

// How far a glow reaches beyond the drawn pixels, in device pixels.
int glowReach(const Glow& glow, double deviceScale);
// Replaces the image by the image with the glow applied. The image must have
// room for glowReach() around its drawn pixels.
void applyGlow(cairo_surface_t* surface, const Glow& glow, double deviceScale);

}  // namespace stage::render
