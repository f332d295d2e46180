/*
 * Changes the pixels of cairo images in memory, either by putting them through a colour setting or
 * by adding a glow. A setting is split in two: one part goes to the pixels before effects, and a
 * plain alpha multiplier waits for compositing. A glow starts as a byte mask of the source alpha,
 * which is box blurred, scaled by strength and alpha, coloured and blended with each pixel. Pixels
 * are 32-bit premultiplied values with alpha in the top byte. Direct access starts with a flush
 * and, after writing, ends by marking the surface dirty; nothing is kept between calls.
 */
#include "stage/render/Effects.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace stage::render {

namespace {

constexpr int MaxQuality = 15;
constexpr double MaxBlur = 255;
constexpr double MaxStrength = 255;

// A view that owns nothing: it is usable only while the surface lives. The stride is in bytes and
// may exceed width * 4.
struct Pixels {
    unsigned char* data = nullptr;
    int width = 0, height = 0, stride = 0;
};

// The flush finishes pending cairo drawing before the memory is touched. Data is null when cairo
// has no pixels to give, so callers test it.
Pixels pixelsOf(cairo_surface_t* s) {
    cairo_surface_flush(s);
    return Pixels{cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                  cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)};
}

// No bounds check: x and y must lie inside the image.
inline std::uint32_t& at(const Pixels& p, int x, int y) {
    return *reinterpret_cast<std::uint32_t*>(p.data + static_cast<std::ptrdiff_t>(y) * p.stride + x * 4);
}

// Rounds to nearest, as the cast truncates: 254.6 gives 255, and 255 becomes 255.5 and still fits.
inline unsigned char clampByte(double v) {
    return static_cast<unsigned char>(std::clamp(v, 0.0, 255.0) + 0.5);
}

// One box blur pass along a line of `n` samples `step` apart, radius r; samples
// beyond the ends have the value `edge`.
void blurLine(unsigned char* line, int n, int step, int r, unsigned char edge,
              std::vector<unsigned char>& tmp) {
    // The line is overwritten as it goes, so the sums must read from this copy.
    tmp.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) tmp[static_cast<std::size_t>(i)] = line[i * step];
    auto sample = [&](int i) -> int { return (i < 0 || i >= n) ? edge : tmp[static_cast<std::size_t>(i)]; };
    int window = 2 * r + 1;
    int sum = 0;
    for (int i = -r; i <= r; ++i) sum += sample(i);
    for (int i = 0; i < n; ++i) {
        line[i * step] = static_cast<unsigned char>((sum + window / 2) / window);
        // Slides the window by one sample, so the cost per sample does not grow with the radius.
        sum += sample(i + r + 1) - sample(i - r);
    }
}

// Repeated box passes come close to a Gaussian blur. Each pass widens the shape by rx and ry,
// which glowReach() counts on; a radius of 0 leaves that axis alone.
void boxBlur(std::vector<unsigned char>& alpha, int w, int h, int rx, int ry, int passes,
             unsigned char edge) {
    std::vector<unsigned char> tmp;
    for (int pass = 0; pass < passes; ++pass) {
        if (rx > 0)
            for (int y = 0; y < h; ++y)
                blurLine(alpha.data() + static_cast<std::ptrdiff_t>(y) * w, w, 1, rx, edge, tmp);
        if (ry > 0)
            for (int x = 0; x < w; ++x) blurLine(alpha.data() + x, h, w, ry, edge, tmp);
    }
}

// The blur is a full width in stage units, so half of it is the radius: 6 at scale 1 gives 3,
// while 1 gives 0 and no blur. A value that is not finite counts as 0.
int blurRadius(double blur, double deviceScale) {
    double b = std::isfinite(blur) ? std::clamp(blur, 0.0, MaxBlur) : 0;
    return std::max(0, static_cast<int>(std::floor(b * deviceScale / 2)));
}

int passesOf(const Glow& g) { return std::clamp(g.quality, 1, MaxQuality); }

}  // namespace

// The alpha multiplier is deliberately not tested, since it may have any value here.
bool alphaOnly(const ColorSetting& c) {
    return c.multiply.red == 1 && c.multiply.green == 1 && c.multiply.blue == 1 && c.add.red == 0 &&
           c.add.green == 0 && c.add.blue == 0 && c.add.alpha == 0;
}

ColorSetting pixelPart(const ColorSetting& c) {
    ColorSetting p = c;
    // An alpha offset must see the alpha before it is scaled, so then the whole
    // transform goes to the pixels.
    if (c.add.alpha == 0) p.multiply.alpha = 1;
    return p;
}

// Must test the same condition as pixelPart(), or alpha would be applied twice or not at all. A
// multiplier of 0.5 without offset is returned here; with an offset of 100 the pixels take both
// and this returns 1.
double compositeAlpha(const ColorSetting& c) {
    return c.add.alpha == 0 ? std::clamp(c.multiply.alpha, 0.0, 1.0) : 1.0;
}

namespace {

// One premultiplied pixel through the setting, on straight (unpremultiplied) channels.
inline std::uint32_t transformedPixel(std::uint32_t px, const ColorSetting& c) {
    double a = px >> 24;
    double r = 0, g = 0, b = 0;
    // A fully transparent pixel has no colour to recover and would divide by zero; it counts as
    // black, and offsets can still make it visible.
    if (a > 0) {
        r = ((px >> 16) & 0xFF) * 255.0 / a;
        g = ((px >> 8) & 0xFF) * 255.0 / a;
        b = (px & 0xFF) * 255.0 / a;
    }
    double na = std::clamp(a * c.multiply.alpha + c.add.alpha, 0.0, 255.0);
    double k = na / 255.0;
    // Clamping before scaling by k keeps each channel within the new alpha. With alpha 128 and red
    // 64, straight red is 127.5; doubled it is 255, stored as 128.
    unsigned char nr = clampByte(std::clamp(r * c.multiply.red + c.add.red, 0.0, 255.0) * k);
    unsigned char ng = clampByte(std::clamp(g * c.multiply.green + c.add.green, 0.0, 255.0) * k);
    unsigned char nb = clampByte(std::clamp(b * c.multiply.blue + c.add.blue, 0.0, 255.0) * k);
    return (static_cast<std::uint32_t>(clampByte(na)) << 24) | (static_cast<std::uint32_t>(nr) << 16) |
           (static_cast<std::uint32_t>(ng) << 8) | nb;
}

// Every pixel of `from` through the setting into the same place of `to`, a
// surface of the same size or `from` itself.
void transformPixels(const Pixels& from, const Pixels& to, const ColorSetting& c) {
    auto row = [](const Pixels& p, int y) {
        return reinterpret_cast<std::uint32_t*>(p.data + static_cast<std::ptrdiff_t>(y) * p.stride);
    };
    if (c.multiply.red == 0 && c.multiply.green == 0 && c.multiply.blue == 0) {
        // A silhouette of one colour: each pixel then depends on its alpha
        // alone, so the 256 possible results are worked out once.
        std::uint32_t byAlpha[256];
        for (std::uint32_t a = 0; a < 256; ++a) byAlpha[a] = transformedPixel(a << 24, c);
        for (int y = 0; y < from.height; ++y) {
            const std::uint32_t* in = row(from, y);
            std::uint32_t* out = row(to, y);
            for (int x = 0; x < from.width; ++x) out[x] = byAlpha[in[x] >> 24];
        }
        return;
    }
    for (int y = 0; y < from.height; ++y) {
        const std::uint32_t* in = row(from, y);
        std::uint32_t* out = row(to, y);
        // Each result depends only on the pixel at its own place, which is why source and target
        // may be the same image.
        for (int x = 0; x < from.width; ++x) out[x] = transformedPixel(in[x], c);
    }
}

}  // namespace

void applyColorSetting(cairo_surface_t* surface, const ColorSetting& c) {
    if (!surface || c.isIdentity()) return;
    Pixels p = pixelsOf(surface);
    if (!p.data) return;
    transformPixels(p, p, c);
    cairo_surface_mark_dirty(surface);
}

SurfacePtr tintedCopy(cairo_surface_t* surface, const ColorSetting& c, SurfacePtr reuse) {
    if (!surface) return nullptr;
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    SurfacePtr copy;
    if (reuse && cairo_image_surface_get_width(reuse.get()) == w &&
        cairo_image_surface_get_height(reuse.get()) == h &&
        cairo_image_surface_get_format(reuse.get()) == cairo_image_surface_get_format(surface))
        copy = std::move(reuse);  // every pixel is written below
    else
        copy = makeSurface(w, h);
    if (!copy) return nullptr;
    const Pixels from = pixelsOf(surface), to = pixelsOf(copy.get());
    if (!from.data || !to.data) return copy;
    if (c.isIdentity()) {
        // Copied row by row because the two strides may differ.
        for (int y = 0; y < h; ++y)
            std::memcpy(to.data + static_cast<std::ptrdiff_t>(y) * to.stride,
                        from.data + static_cast<std::ptrdiff_t>(y) * from.stride,
                        static_cast<std::size_t>(w) * 4);
    } else {
        transformPixels(from, to, c);  // read and written in one pass, without a copy first
    }
    cairo_surface_mark_dirty(copy.get());
    return copy;
}

// Each pass spreads the mask by at most r pixels, so blur 6 at scale 1 with quality 2 reaches 2 *
// 3 + 1 = 7. It limits the glow through withinGlowSpread() just as applyGlow() does, so the two
// agree for the same scale. An inner glow stays inside the drawn pixels.
int glowReach(const Glow& asked, double deviceScale) {
    const Glow glow = withinGlowSpread(asked);
    int passes = passesOf(glow);
    int r = std::max(blurRadius(glow.blurX, deviceScale), blurRadius(glow.blurY, deviceScale));
    return glow.inner ? 0 : passes * r + 1;
}

void applyGlow(cairo_surface_t* surface, const Glow& asked, double deviceScale) {
    const Glow glow = withinGlowSpread(asked);
    if (!surface) return;
    Pixels p = pixelsOf(surface);
    if (!p.data || p.width <= 0 || p.height <= 0) return;
    int w = p.width, h = p.height;
    std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);

    // The glow's shape: the source alpha (inverted for an inner glow), blurred.
    std::vector<unsigned char> shape(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned a = at(p, x, y) >> 24;
            shape[static_cast<std::size_t>(y) * w + x] = static_cast<unsigned char>(glow.inner ? 255 - a : a);
        }
    // Beyond the image there is nothing drawn, which is 0 for an outer glow but 255 in the
    // inverted mask of an inner one.
    boxBlur(shape, w, h, blurRadius(glow.blurX, deviceScale), blurRadius(glow.blurY, deviceScale),
            passesOf(glow), glow.inner ? 255 : 0);

    // A strength or alpha that is not finite becomes 0: the glow vanishes, and with knockout the
    // whole image is cleared.
    double strength = std::isfinite(glow.strength) ? std::clamp(glow.strength, 0.0, MaxStrength) : 0;
    double glowAlpha = std::isfinite(glow.alpha) ? std::clamp(glow.alpha, 0.0, 1.0) : 0;
    double cr = (glow.color >> 16) & 0xFF, cg = (glow.color >> 8) & 0xFF, cb = glow.color & 0xFF;

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t& px = at(p, x, y);
            double sa = (px >> 24) / 255.0;
            double sr = (px >> 16) & 0xFF, sg = (px >> 8) & 0xFF, sb = px & 0xFF, sA = px >> 24;
            // Strength saturates before alpha is applied, so alpha stays the ceiling: mask 200 at
            // strength 2 and alpha 0.5 gives 0.5.
            double g =
                std::min(1.0, shape[static_cast<std::size_t>(y) * w + x] / 255.0 * strength) * glowAlpha;
            double outR, outG, outB, outA;
            if (!glow.inner) {
                // The glow lies behind the source; with knockout only the part outside it stays.
                double keep = glow.knockout ? 0 : 1;
                // Opaque source pixels get no glow, even with knockout; half-transparent ones get
                // half.
                double under = g * (1 - sa);
                outR = keep * sr + cr * under;
                outG = keep * sg + cg * under;
                outB = keep * sb + cb * under;
                outA = keep * sA + 255 * under;
            } else {
                // The glow lies over the source, inside its drawn pixels only.
                double gi = g * sa;
                // A transparent pixel has gi = 0 and stays empty; an opaque one without knockout
                // keeps alpha 255, as both shares add up to it.
                double keep = glow.knockout ? 0 : (1 - gi);
                outR = cr * gi + keep * sr;
                outG = cg * gi + keep * sg;
                outB = cb * gi + keep * sb;
                outA = 255 * gi + keep * sA;
            }
            px = (static_cast<std::uint32_t>(clampByte(outA)) << 24) |
                 (static_cast<std::uint32_t>(clampByte(outR)) << 16) |
                 (static_cast<std::uint32_t>(clampByte(outG)) << 8) | clampByte(outB);
        }
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace stage::render
