/*
 * Records lines drawn with a pen and answers whether a point lies on them. The current style and
 * pen position feed lineTo, which appends a segment, grows the bounds and then either stamps the
 * segment into the tiled mask or lists its index as far. hitTest narrows down in the same terms:
 * bounds first, then one mask cell, then the far segments. Segments, mask, far indices and bounds
 * describe the same drawing, so they have to change together.
 */
#include "stage/scene/Graphics.h"

#include <cmath>

namespace stage {

namespace {
bool finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// Projects p onto the line through a and b, then clamps to the segment so that a point past an end
// is measured to that end. A dot has len2 of 0 and takes t = 0, which avoids dividing by zero.
double distanceToSegment(Point p, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    double qx = a.x + t * dx - p.x, qy = a.y + t * dy - p.y;
    return std::sqrt(qx * qx + qy * qy);
}
}  // namespace

void Graphics::setLineStyle(double thickness, unsigned color, double alpha) {
    if (!std::isfinite(thickness) || !std::isfinite(alpha)) return;
    m_style = LineStyle{thickness, color & 0xFFFFFFu, std::clamp(alpha, 0.0, 1.0)};
}

void Graphics::moveTo(double x, double y) {
    if (finite(x, y)) m_pen = Point{x, y};
}

void Graphics::lineTo(double x, double y) {
    if (!finite(x, y)) return;
    Point to{x, y};
    // A line without thickness or alpha leaves no segment, so it can't be hit either, but the pen
    // still moves.
    if (m_style.thickness > 0 && m_style.alpha > 0) {
        Segment s{m_pen, to, m_style};
        double r = s.style.thickness / 2;
        Rect box = Rect::make(std::min(s.from.x, s.to.x), std::min(s.from.y, s.to.y), std::abs(s.to.x - s.from.x),
                              std::abs(s.to.y - s.from.y))
                       .expanded(r);
        m_bounds = m_bounds.united(box);
        // The index is read before the push_back below, so it is the one this segment is about to
        // get. Keeping far segments out of the mask limits how many cells one call can stamp.
        if (box.x < -MaskReach || box.y < -MaskReach || box.right() > MaskReach || box.bottom() > MaskReach)
            m_far.push_back(static_cast<std::uint32_t>(m_segments.size()));
        else
            stamp(s);
        m_segments.push_back(s);
    }
    m_pen = to;
}

// Marks every unit cell whose centre lies within the segment's reach (half the
// thickness, plus half a cell so that thin lines still cover the cells they cross).
void Graphics::stamp(const Segment& s) {
    // With thickness 2 the reach is 1.5, so a line along y = 0 marks rows -2 to 1, whose centres
    // run from -1.5 to 1.5. The bounds check in hitTest trims the excess.
    double reach = s.style.thickness / 2 + 0.5;
    long x0 = static_cast<long>(std::floor(std::min(s.from.x, s.to.x) - reach));
    long x1 = static_cast<long>(std::floor(std::max(s.from.x, s.to.x) + reach));
    long y0 = static_cast<long>(std::floor(std::min(s.from.y, s.to.y) - reach));
    long y1 = static_cast<long>(std::floor(std::max(s.from.y, s.to.y) + reach));
    double dx = s.to.x - s.from.x, dy = s.to.y - s.from.y;
    double len2 = dx * dx + dy * dy;
    double reach2 = reach * reach;
    std::vector<std::uint8_t>* tile = nullptr;
    TileKey current = 0;
    for (long iy = y0; iy <= y1; ++iy) {
        double py = iy + 0.5 - s.from.y;
        // Only cells within reach of the part of the segment that lies within
        // reach of this row can be covered: a long slanted segment tests a band
        // along itself, not its whole bounding box.
        long rx0 = x0, rx1 = x1;
        if (dy != 0) {
            // With dy below 0 the two positions come in reverse order, hence the min and max over
            // xa and xb.
            double ta = std::clamp((py - reach) / dy, 0.0, 1.0), tb = std::clamp((py + reach) / dy, 0.0, 1.0);
            double xa = s.from.x + ta * dx, xb = s.from.x + tb * dx;
            rx0 = std::max(x0, static_cast<long>(std::floor(std::min(xa, xb) - reach)));
            rx1 = std::min(x1, static_cast<long>(std::floor(std::max(xa, xb) + reach)));
        }
        for (long ix = rx0; ix <= rx1; ++ix) {
            double px = ix + 0.5 - s.from.x;
            double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
            double qx = px - t * dx, qy = py - t * dy;
            if (qx * qx + qy * qy > reach2) continue;
            // Shift and mask also hold below zero: cell -1 falls in tile -1 at offset 63.
            TileKey k = key(ix >> TileShift, iy >> TileShift);
            // Key 0 is a real tile, so the null pointer marks the first pass. The kept pointer
            // survives new tiles because unordered_map does not move its elements.
            if (!tile || k != current) {
                auto& t = m_mask[k];
                if (t.empty()) t.assign(Tile * Tile, 0);
                tile = &t;
                current = k;
            }
            (*tile)[static_cast<std::size_t>((iy & (Tile - 1)) * Tile + (ix & (Tile - 1)))] = 1;
        }
    }
}

// The style goes back to thickness 0, so lineTo draws nothing until setLineStyle is called again.
// The generation counts on instead of resetting, which is how a clear shows even if new lines
// follow at once.
void Graphics::clear() {
    m_segments.clear();
    m_mask.clear();
    m_far.clear();
    m_bounds = Rect{};
    m_pen = Point{};
    m_style = LineStyle{};
    ++m_generation;
}

bool Graphics::hitTest(Point p) const {
    if (m_segments.empty() || !m_bounds.contains(p)) return false;
    if (p.x >= -MaskReach && p.y >= -MaskReach && p.x <= MaskReach && p.y <= MaskReach) {
        long ix = static_cast<long>(std::floor(p.x)), iy = static_cast<long>(std::floor(p.y));
        auto it = m_mask.find(key(ix >> TileShift, iy >> TileShift));
        if (it != m_mask.end() && it->second[static_cast<std::size_t>((iy & (Tile - 1)) * Tile + (ix & (Tile - 1)))])
            return true;
    }
    // Points inside MaskReach get here too, since a far segment may cross the masked area without
    // being stamped there.
    for (auto i : m_far) {
        const Segment& s = m_segments[i];
        if (distanceToSegment(p, s.from, s.to) <= s.style.thickness / 2) return true;
    }
    return false;
}

}  // namespace stage
