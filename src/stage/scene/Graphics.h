#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "stage/scene/Geometry.h"

namespace stage {

struct LineStyle {
    double thickness = 0;  // 0 or less: nothing is drawn
    unsigned color = 0x000000;
    double alpha = 1;
};

// One drawn line segment (round caps and joins). A dot is a segment of length 0.
struct Segment {
    Point from;
    Point to;
    LineStyle style;
};

// Lines drawn by code on a shape: line style, move to, line to, clear.
// Appending a segment and testing a point cost the same however many segments
// there are already: each segment is also stamped into a coverage mask of one
// cell per unit, kept in tiles, so a hit test reads one byte.
class Graphics {
public:
    void setLineStyle(double thickness, unsigned color, double alpha = 1);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void clear();

    const std::vector<Segment>& segments() const { return m_segments; }
    bool empty() const { return m_segments.empty(); }
    Rect bounds() const { return m_bounds; }
    Point penPosition() const { return m_pen; }
    // Whether a point lies on a drawn line: within half its thickness, to the
    // nearest unit.
    bool hitTest(Point p) const;
    // Bumped by clear(); a renderer that keeps rasterised ink restarts when it changes.
    std::uint64_t generation() const { return m_generation; }

private:
    static constexpr int TileShift = 6;
    static constexpr int Tile = 1 << TileShift;  // mask tiles of Tile x Tile units
    static constexpr double MaskReach = 16384;  // beyond this, segments are tested one by one
    using TileKey = std::int64_t;
    static TileKey key(long tx, long ty) { return (static_cast<TileKey>(tx) << 32) ^ (ty & 0xffffffff); }
    void stamp(const Segment& s);

    LineStyle m_style;
    Point m_pen;
    std::vector<Segment> m_segments;
    std::unordered_map<TileKey, std::vector<std::uint8_t>> m_mask;
    std::vector<std::uint32_t> m_far;  // segments reaching past MaskReach
    Rect m_bounds;
    std::uint64_t m_generation = 0;
};

}  // namespace stage
