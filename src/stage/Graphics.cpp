/*
 * Records stroked line segments and answers whether a point touches one of them. lineTo files the
 * index of each visible segment under the grid cells that its box covers, and hitTest measures
 * only the segments listed for the point's own cell and for the shared overflow cell. The indexes
 * stay valid because segments are only appended, until clear empties list and grid together.
 */
#include "Graphics.h"

#include <cmath>

namespace stage {

namespace {
bool finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

double distanceToSegment(Point p, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    // A segment of zero length keeps t at 0, so the distance is simply that to its one point.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    double qx = a.x + t * dx - p.x, qy = a.y + t * dy - p.y;
    return std::sqrt(qx * qx + qy * qy);
}
}  // namespace

void Graphics::lineStyle(double thickness, unsigned color, double alpha) {
    if (!std::isfinite(thickness) || !std::isfinite(alpha)) return;
    m_style = LineStyle{thickness, color & 0xFFFFFFu, std::clamp(alpha, 0.0, 1.0)};
}

void Graphics::moveTo(double x, double y) {
    if (finite(x, y)) m_pen = Point{x, y};
}

void Graphics::lineTo(double x, double y) {
    if (!finite(x, y)) return;
    Point to{x, y};
    // An invisible line still moves the pen, but leaves no segment, bounds or hit area.
    if (m_style.thickness > 0 && m_style.alpha > 0) {
        Segment s{m_pen, to, m_style};
        auto index = static_cast<std::uint32_t>(m_segments.size());
        m_segments.push_back(s);
        // Half the thickness is the reach that hitTest allows, so the box must include it, or a
        // neighbouring cell would miss the segment.
        double r = s.style.thickness / 2;
        Rect box = Rect::make(std::min(s.from.x, s.to.x), std::min(s.from.y, s.to.y), std::abs(s.to.x - s.from.x),
                              std::abs(s.to.y - s.from.y))
                       .expanded(r);
        m_bounds = m_bounds.united(box);
        long x0 = static_cast<long>(std::floor(box.x / Cell)), x1 = static_cast<long>(std::floor(box.right() / Cell));
        long y0 = static_cast<long>(std::floor(box.y / Cell)), y1 = static_cast<long>(std::floor(box.bottom() / Cell));
        // A very long segment is kept in one overflow cell rather than thousands of cells.
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > 256) {
            // 17 by 16 cells make 272 and end here; 16 by 16 make 256 and do not.
            m_grid[key(LONG_MIN / 2, LONG_MIN / 2)].push_back(index);
        } else {
            for (long cx = x0; cx <= x1; ++cx)
                for (long cy = y0; cy <= y1; ++cy) m_grid[key(cx, cy)].push_back(index);
        }
    }
    m_pen = to;
}

void Graphics::clear() {
    m_segments.clear();
    m_grid.clear();
    m_bounds = Rect{};
    m_pen = Point{};
    m_style = LineStyle{};
    ++m_generation;
}

bool Graphics::hitTest(Point p) const {
    if (m_segments.empty() || !m_bounds.contains(p)) return false;
    auto test = [&](CellKey k) {
        auto it = m_grid.find(k);
        if (it == m_grid.end()) return false;
        for (auto i : it->second) {
            const Segment& s = m_segments[i];
            if (distanceToSegment(p, s.from, s.to) <= s.style.thickness / 2) return true;
        }
        return false;
    };
    return test(key(static_cast<long>(std::floor(p.x / Cell)), static_cast<long>(std::floor(p.y / Cell)))) ||
           test(key(LONG_MIN / 2, LONG_MIN / 2));
}

}  // namespace stage
