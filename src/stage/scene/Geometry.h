#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace stage {

struct Point {
    double x = 0;
    double y = 0;
};

// An axis-aligned rectangle. An empty rectangle (the default) has no area and
// is ignored by unite().
struct Rect {
    double x = 0;
    double y = 0;
    double width = -1;
    double height = -1;

    static Rect make(double x, double y, double w, double h) { return Rect{x, y, w, h}; }
    bool empty() const { return width < 0 || height < 0; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool contains(Point p) const {
        return !empty() && p.x >= x && p.x <= right() && p.y >= y && p.y <= bottom();
    }
    Rect united(const Rect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        double l = std::min(x, o.x), t = std::min(y, o.y);
        double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
        return Rect{l, t, r - l, b - t};
    }
    Rect expanded(double d) const {
        if (empty()) return *this;
        return Rect{x - d, y - d, width + 2 * d, height + 2 * d};
    }
};

// Affine matrix mapping (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // Scale first, then rotate (degrees, clockwise on screen with y down), then translate.
    static Matrix fromTransform(double x, double y, double sx, double sy, double rotationDeg) {
        double r = rotationDeg * M_PI / 180.0;
        double cs = std::cos(r), sn = std::sin(r);
        return Matrix{cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
    }
    // this * o: apply o first, then this.
    Matrix operator*(const Matrix& o) const {
        return Matrix{a * o.a + c * o.b,         b * o.a + d * o.b,         a * o.c + c * o.d,
                      b * o.c + d * o.d,         a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Point apply(Point p) const { return Point{a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    double determinant() const { return a * d - b * c; }
    bool invertible() const { return std::abs(determinant()) > 1e-12; }
    Matrix inverted() const {
        double det = determinant();
        if (std::abs(det) <= 1e-12) return Matrix{0, 0, 0, 0, 0, 0};
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return Matrix{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    Rect applyToRect(const Rect& r) const {
        if (r.empty()) return r;
        Point p[4] = {apply({r.x, r.y}), apply({r.right(), r.y}), apply({r.x, r.bottom()}),
                      apply({r.right(), r.bottom()})};
        double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
        for (auto& q : p) {
            l = std::min(l, q.x);
            t = std::min(t, q.y);
            rr = std::max(rr, q.x);
            bb = std::max(bb, q.y);
        }
        return Rect{l, t, rr - l, bb - t};
    }
};

// A colour setting: each channel (0 to 255) becomes channel * multiply + add.
struct ColorSetting {
    struct Channels {
        double red, green, blue, alpha;
        bool operator==(const Channels&) const = default;
    };
    Channels multiply{1, 1, 1, 1};
    Channels add{0, 0, 0, 0};

    bool isIdentity() const { return multiply == Channels{1, 1, 1, 1} && add == Channels{0, 0, 0, 0}; }
    // Applies o first, then this.
    ColorSetting operator*(const ColorSetting& o) const {
        ColorSetting r;
        r.multiply = {multiply.red * o.multiply.red, multiply.green * o.multiply.green, multiply.blue * o.multiply.blue,
                      multiply.alpha * o.multiply.alpha};
        r.add = {add.red + multiply.red * o.add.red, add.green + multiply.green * o.add.green,
                 add.blue + multiply.blue * o.add.blue, add.alpha + multiply.alpha * o.add.alpha};
        return r;
    }
    bool operator==(const ColorSetting&) const = default;
};

// A glow around (or inside) the drawn pixels of a node and its descendants.
struct Glow {
    unsigned color = 0xFF0000;  // 0xRRGGBB
    double alpha = 1;
    double blurX = 6;
    double blurY = 6;
    double strength = 2;
    int quality = 1;
    bool inner = false;
    bool knockout = false;
    bool operator==(const Glow&) const = default;
};

// How far a glow may spread: its blur times its passes (quality), in stage
// units. The time and memory a glow costs grow with its spread; no content
// needs more than a small part of this, and beyond it one glow held a frame
// for seconds.
inline constexpr double MaxGlowSpread = 192;

// The glow as it is drawn: with a spread past MaxGlowSpread, fewer passes,
// then a smaller blur, until it is within.
inline Glow withinGlowSpread(Glow g) {
    auto spread = [&] { return std::max(g.blurX, g.blurY) * g.quality; };
    if (!(spread() <= MaxGlowSpread)) {
        const double blur = std::max(g.blurX, g.blurY);
        if (blur > 0 && g.quality > 1) g.quality = std::max(1, static_cast<int>(MaxGlowSpread / blur));
        if (!(spread() <= MaxGlowSpread)) {
            const double k = MaxGlowSpread / (std::max(g.blurX, g.blurY) * g.quality);
            g.blurX = std::isfinite(k) ? g.blurX * k : 0;
            g.blurY = std::isfinite(k) ? g.blurY * k : 0;
        }
    }
    return g;
}

}  // namespace stage
