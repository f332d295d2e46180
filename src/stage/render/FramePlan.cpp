/*
 * Walks the node tree into a flat list of draw items, each with a device rectangle and hashes, and
 * compares these with the records of the last kept frame to find the damage. build() starts
 * buildNode(), which adds a node's own items before its children's and packs a subtree with
 * effects or a colour change into one item. changedSince() and stability() read the records in
 * m_last and keep() overwrites them, so both must run before keep() takes the same frame.
 * changedRects() chains building, comparing and merging, and may leave the built frame in m_offer
 * for reuse.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "stage/render/FramePlan.h"
#include "stage/render/Effects.h"
#include "stage/render/Ink.h"
#include "stage/scene/Shape.h"
#include "stage/scene/Stage.h"
#include "stage/scene/TextField.h"

// The renderer's planning: the frame as a list of items from the tree, and
// what changed since the last frame, as the rectangles to draw again.

namespace stage {

namespace {

// Deeper trees than this are not drawn below this depth (they are not made by movies).
constexpr int MaxDepth = 1000;

// Mixes values into one 64-bit key in the order they are added, so the same values in another
// order give another key. An int or bool needs a cast at the call, since it fits the integer and
// the double overloads equally well. Equal keys are taken as equal content; the values themselves
// are not compared again.
class Hasher {
public:
    void add(std::uint64_t v) { m_h = (m_h ^ v) * 0x100000001b3ull + (m_h >> 29); }
    // Minus zero equals zero but has other bits; folding it to 0.0 keeps a coordinate that goes
    // from 0 to -0 from looking like a change.
    void add(double v) { add(std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v)); }
    void add(const void* p) { add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
    void add(const Matrix& m) { add(m.a), add(m.b), add(m.c), add(m.d), add(m.tx), add(m.ty); }
    void add(const ColorSetting& c) {
        add(c.multiply.red), add(c.multiply.green), add(c.multiply.blue), add(c.multiply.alpha);
        add(c.add.red), add(c.add.green), add(c.add.blue), add(c.add.alpha);
    }
    void add(const std::string& s) {
        // The length goes in first to keep neighbouring strings apart: text "ab" with font "c"
        // must not feed the same bytes as "a" with "bc".
        add(static_cast<std::uint64_t>(s.size()));
        for (unsigned char ch : s) m_h = (m_h ^ ch) * 0x100000001b3ull;
    }
    std::uint64_t value() const { return m_h; }

private:
    std::uint64_t m_h = 0xcbf29ce484222325ull;
};

bool finiteMatrix(const Matrix& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

ColorSetting nodeColor(const Node& node) {
    ColorSetting alpha;
    alpha.multiply.alpha = node.alpha();
    return alpha * node.colorSetting();
}

std::uint64_t textKey(const TextDef& d) {
    Hasher h;
    h.add(d.text), h.add(d.font), h.add(d.size), h.add(static_cast<std::uint64_t>(d.color));
    h.add(d.box.x), h.add(d.box.y), h.add(d.box.width), h.add(d.box.height);
    h.add(static_cast<std::uint64_t>(d.align)), h.add(static_cast<std::uint64_t>(d.valign));
    h.add(static_cast<std::uint64_t>(d.bold));
    h.add(static_cast<std::uint64_t>(d.wrap));
    return h.value();
}

// Needs m, local, color and content set, and must run again when one of them changes. Matrix and
// colour are also hashed apart, as place, which lets changedSince() tell ink that gained lines
// from ink that moved. local is not hashed, so bounds that become tighter later do not count as a
// change.
void finishItem(DrawItem& item) {
    item.rect = IRect::covering(item.m.applyToRect(item.local)).expanded(2);
    Hasher place;
    place.add(item.m), place.add(item.color);
    item.place = place.value();
    Hasher h;
    h.add(item.content), h.add(item.place);
    item.hash = h.value();
}

Rect segmentBounds(const Segment& s) {
    // Half the thickness on each side covers round ends too. A line from (10, 20) to (4, 20) of
    // thickness 4 gives x 2 to 12 and y 18 to 22, and one that ends where it starts still gets a 4
    // by 4 box.
    return Rect::make(std::min(s.from.x, s.to.x), std::min(s.from.y, s.to.y), std::abs(s.to.x - s.from.x),
                      std::abs(s.to.y - s.from.y))
        .expanded(s.style.thickness / 2);
}

// The target pixels of the segments an ink item shows beyond the first `from`.
IRect newInkRect(const DrawItem& item, std::size_t from) {
    auto* shape = dynamic_cast<const Shape*>(item.node);
    if (!shape) return item.rect;
    const auto& segs = shape->graphics().segments();
    // The loop stops at inkCount, the number of segments the item was built with, so lines added
    // to the shape since then are left to a later frame.
    Rect r;
    for (std::size_t i = from; i < segs.size() && i < item.inkCount; ++i)
        if (segs[i].style.thickness > 0) r = r.united(segmentBounds(segs[i]));
    return IRect::covering(item.m.applyToRect(r)).expanded(2);
}

// A group's place in its target, from its bounds in group space and its matrix.
void finishGroup(DrawItem& group) {
    int dx = render::snap(group.m.tx), dy = render::snap(group.m.ty);
    // The viewport is widened by the reach because a pixel just outside it can still glow into
    // view.
    group.window = group.bounds.intersected(group.viewport.shifted(-dx, -dy).expanded(group.reach));
    group.rect = group.bounds.shifted(dx, dy).expanded(1);
    Hasher h;
    // The linear part of the matrix is not added here: the children were built with it, so it is
    // in content through their hashes. The exact tx and ty are, so a move changes the hash while
    // the content stays the same.
    h.add(group.content), h.add(group.m.tx), h.add(group.m.ty), h.add(render::compositeAlpha(group.color));
    group.hash = h.value();
}

}  // namespace

namespace render {

IRect outputPixels(const Matrix& base, const Rect& stageRect) {
    // Going from pixels to stage units and back can leave an edge at 10.0000000002, which would
    // take in one more pixel; pulled in by a millionth, it ends at 10 again. An edge at 10.001
    // still takes that pixel.
    constexpr double Hair = 1e-6;
    Rect r = base.applyToRect(stageRect);
    if (r.empty()) return {};
    return IRect::covering(Rect::make(r.x + Hair, r.y + Hair, std::max(0.0, r.width - 2 * Hair),
                                      std::max(0.0, r.height - 2 * Hair)));
}

std::vector<IRect> mergeRects(std::vector<IRect> rects, std::size_t maxRects) {
    constexpr std::size_t MaxPieces = 64;
    std::erase_if(rects, [](const IRect& r) { return r.empty(); });
    if (rects.empty()) return rects;
    auto area = [](const IRect& r) { return static_cast<double>(r.width()) * r.height(); };
    const auto bounds = [&rects] {
        IRect all;
        for (const IRect& r : rects) all = all.united(r);
        return all;
    };
    if (maxRects <= 1) return {bounds()};
    // The pair table grows with the square of the count, so a longer list is first cut to at most
    // 64, one for each grid cell in use.
    if (rects.size() > MaxPieces) {
        const IRect all = bounds();
        // Too many to weigh pair by pair: first those whose centres lie in
        // the same cell of a grid over them all go together.
        constexpr int Grid = 8;
        static_assert(Grid * Grid <= MaxPieces);
        std::vector<IRect> cells(Grid * Grid);
        // Uses the doubled centre, lo + hi, to stay in whole numbers. With the bounds from 0 to
        // 800, a rectangle from 390 to 430 gives 820 * 8 / 1600 = 4, the fifth column.
        const auto cell = [](std::int64_t lo, std::int64_t hi, std::int64_t from, std::int64_t size) {
            return static_cast<int>(
                std::clamp<std::int64_t>((lo + hi - 2 * from) * Grid / (2 * size), 0, Grid - 1));
        };
        for (const IRect& r : rects) {
            const int cx = cell(r.x0, r.x1, all.x0, all.width()), cy = cell(r.y0, r.y1, all.y0, all.height());
            cells[static_cast<std::size_t>(cy * Grid + cx)] =
                cells[static_cast<std::size_t>(cy * Grid + cx)].united(r);
        }
        rects.clear();
        for (const IRect& c : cells)
            if (!c.empty()) rects.push_back(c);
    }
    // Costs of merging each pair, and each row's cheapest partner after it
    // (the first of equal ones), kept up to date as pairs merge.
    const std::size_t n = rects.size();
    // Just the entries with i < j are filled, so a pair is looked up with its smaller index first.
    // In partner, n stands for none.
    std::vector<double> cost(n * n, 0);
    std::vector<char> alive(n, 1);
    std::vector<std::size_t> partner(n, n);
    std::vector<double> areas(n);
    for (std::size_t i = 0; i < n; ++i) areas[i] = area(rects[i]);
    // (The rectangles are not empty: their union is their bounds.)
    auto pairCost = [&](std::size_t i, std::size_t j) {
        const IRect& p = rects[i];
        const IRect& q = rects[j];
        // An overlap costs less than any disjoint pair, whose cost is the area drawn in vain.
        // Boxes of 10 by 10 at x 0 and x 20 cost 30 * 10 - 200 = 100; two that share a full side
        // cost 0 and stay apart while the count allows.
        if (p.intersects(q)) return -1.0;
        const double w = std::max(p.x1, q.x1) - std::min(p.x0, q.x0);
        const double h = std::max(p.y1, q.y1) - std::min(p.y0, q.y0);
        return w * h - areas[i] - areas[j];
    };
    auto findPartner = [&](std::size_t i) {
        partner[i] = n;
        for (std::size_t j = i + 1; j < n; ++j)
            if (alive[j] && (partner[i] == n || cost[i * n + j] < cost[i * n + partner[i]])) partner[i] = j;
    };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) cost[i * n + j] = pairCost(i, j);
    for (std::size_t i = 0; i < n; ++i) findPartner(i);
    std::size_t count = n;
    for (;;) {
        std::size_t bi = n;
        for (std::size_t i = 0; i < n; ++i)
            if (alive[i] && partner[i] != n &&
                (bi == n || cost[i * n + partner[i]] < cost[bi * n + partner[bi]]))
                bi = i;
        if (bi == n) break;
        const std::size_t bj = partner[bi];
        // Overlapping pairs are the cheapest, so once the best cost is zero or more, no two
        // rectangles overlap. Above the limit, merging goes on at whatever price.
        if (cost[bi * n + bj] >= 0 && count <= maxRects) break;
        rects[bi] = rects[bi].united(rects[bj]);
        areas[bi] = area(rects[bi]);
        alive[bj] = 0;
        --count;
        // The grown rectangle may now overlap others it was clear of, so its costs are all renewed
        // before partners are chosen again.
        for (std::size_t k = 0; k < n; ++k) {
            if (!alive[k] || k == bi) continue;
            const std::size_t lo = std::min(k, bi), hi = std::max(k, bi);
            cost[lo * n + hi] = pairCost(lo, hi);
        }
        // A row whose partner was one of the merged two searches again, as its best cost may have
        // risen. Other rows before bi just weigh the new bi against the partner they have, taking
        // the lower index on equal cost as findPartner() does. Rows after bi do not look back at
        // it.
        for (std::size_t k = 0; k < n; ++k) {
            if (!alive[k]) continue;
            if (k == bi || partner[k] == bi || partner[k] == bj)
                findPartner(k);
            else if (k < bi && (cost[k * n + bi] < cost[k * n + partner[k]] ||
                                (cost[k * n + bi] == cost[k * n + partner[k]] && bi < partner[k])))
                partner[k] = bi;
        }
    }
    std::vector<IRect> out;
    for (std::size_t i = 0; i < n; ++i)
        if (alive[i]) out.push_back(rects[i]);
    return out;
}

}  // namespace render

void Renderer::build(Frame& frame, Node& root) {
    // The square root of the area factor: a base that doubles both axes has determinant 4 and
    // scale 2, and a mirrored one counts by its size. A flat or non-finite base leaves the frame
    // without items.
    frame.deviceScale = std::sqrt(std::abs(frame.base.determinant()));
    if (!std::isfinite(frame.deviceScale) || frame.deviceScale <= 0) return;
    frame.pressed = root.stage() ? root.stage()->pressedLook() : nullptr;
    buildNode(frame, root, frame.base, frame.viewport, frame.items, 0);
}

// A pressed thing shrinks a little round the middle of what it draws and
// darkens, so that a small finger sees at once that it has it.
void Renderer::pressedLook(const Node& node, Matrix& m, ColorSetting& color) {
    constexpr double Shrink = 0.94;
    constexpr double Darken = 0.88;
    const Rect b = node.localBounds();
    if (b.empty()) return;
    const double cx = b.x + b.width / 2, cy = b.y + b.height / 2;
    // Multiplied on the right, so it works in the node's own units. With bounds from 0 to 100 the
    // middle is 50 and the shift 3: 0 goes to 3, 100 to 97, and 50 stays.
    m = m * Matrix{Shrink, 0, 0, Shrink, cx * (1 - Shrink), cy * (1 - Shrink)};
    ColorSetting dark;
    dark.multiply = {Darken, Darken, Darken, 1};
    color = dark * color;
}

// Appends what the subtree draws to out, in the space of parent. A plain node adds straight to the
// caller's list; one with effects or a colour collects its subtree in a list apart, then hands on
// one folded item or one group.
void Renderer::buildNode(Frame& frame, Node& node, const Matrix& parent, const IRect& viewport,
                         std::vector<DrawItem>& out, int depth) {
    if (depth > MaxDepth || !node.visible()) return;
    Matrix m = parent * node.localMatrix();
    // A node scaled to nothing, or placed at a coordinate that is not finite, drops out with its
    // whole subtree.
    if (!finiteMatrix(m) || !m.invertible()) return;
    ColorSetting color = nodeColor(node);
    if (&node == frame.pressed) pressedLook(node, m, color);
    if (color.multiply.alpha <= 0 && color.add.alpha <= 0) return;
    const std::vector<Glow>& effects = node.effects();

    if (effects.empty() && color.isIdentity()) {
        addOwnContent(frame, node, m, viewport, out);
        for (const auto& child : node.children()) buildNode(frame, *child, m, viewport, out, depth + 1);
        return;
    }

    // The node's pixels are made as one group in its own device-aligned space,
    // which moves with the node without being drawn again.
    Matrix g = render::linearPart(m);
    // Group space begins at the node's snapped position, so the viewport moves the other way: for
    // a node at x 100, a viewport edge at 0 becomes -100.
    IRect groupViewport = viewport.shifted(-render::snap(m.tx), -render::snap(m.ty));
    std::vector<DrawItem> inner;
    addOwnContent(frame, node, g, groupViewport, inner);
    for (const auto& child : node.children()) buildNode(frame, *child, g, groupViewport, inner, depth + 1);
    if (inner.empty()) return;

    // A single picture needs no group: the colour goes onto its own composite.
    if (effects.empty() && inner.size() == 1) {
        DrawItem& only = inner.front();
        ColorSetting combined = color * only.color;
        // compositeInk() takes an alpha and no tint, so ink under any other colour needs a group.
        // A group's own tint is already hashed into its content, so just an alpha may be added
        // from outside.
        bool foldable =
            only.kind == ItemKind::Art || only.kind == ItemKind::Text ||
            (only.kind == ItemKind::Ink && render::alphaOnly(combined)) ||
            (only.kind == ItemKind::Group && render::alphaOnly(color) && only.color.add.alpha == 0);
        if (foldable) {
            DrawItem item = std::move(only);
            // Takes the item from group space back to the caller's. Its rectangle and hash are
            // stale after that and are made again below. It keeps its own node, so its record is
            // still found when a parent starts or stops fading.
            item.m = render::translation(m.tx, m.ty) * item.m;
            item.color = combined;
            item.viewport = viewport;
            if (item.kind == ItemKind::Group)
                finishGroup(item);
            else
                finishItem(item);
            out.push_back(std::move(item));
            return;
        }
    }

    DrawItem group;
    group.kind = ItemKind::Group;
    group.node = &node;
    group.m = m;
    group.color = color;
    group.viewport = viewport;
    IRect bounds;
    // Child hashes go in by order, so a change or a swap anywhere in the subtree shows in the
    // group's content.
    Hasher content;
    for (const DrawItem& child : inner) {
        bounds = bounds.united(child.rect);
        content.add(child.hash);
    }
    int reach = 0;
    for (const Glow& glow : effects) {
        // The reaches are summed, which is enough even where each glow spreads the one before: 4
        // and 6 widen bounds of 100 by 50 to 120 by 70.
        reach += render::glowReach(glow, frame.deviceScale);
        content.add(static_cast<std::uint64_t>(glow.color)), content.add(glow.alpha), content.add(glow.blurX);
        content.add(glow.blurY), content.add(glow.strength),
            content.add(static_cast<std::uint64_t>(glow.quality));
        // Packs two flags into one number: knockout alone gives 1, inner alone 2, both 3.
        content.add(static_cast<std::uint64_t>(glow.inner) * 2 + static_cast<std::uint64_t>(glow.knockout));
    }
    if (!effects.empty()) content.add(frame.deviceScale);
    // The composite alpha is left to finishGroup(), apart from the content.
    content.add(render::pixelPart(color));
    group.children = std::move(inner);
    group.reach = reach;
    group.bounds = bounds.expanded(reach);
    group.content = content.value();
    // Comes last, as it reads the matrix, colour, viewport, reach, bounds and content set above.
    finishGroup(group);
    out.push_back(std::move(group));
}

void Renderer::addOwnContent(Frame& frame, Node& node, const Matrix& m, const IRect& viewport,
                             std::vector<DrawItem>& out) {
    auto add = [&](ItemKind kind, const Rect& local, std::uint64_t content) {
        DrawItem item;
        item.kind = kind;
        item.node = &node;
        item.m = m;
        item.local = local;
        item.viewport = viewport;
        Hasher h;
        h.add(static_cast<std::uint64_t>(kind)), h.add(&node), h.add(content);
        item.content = h.value();
        finishItem(item);
        out.push_back(std::move(item));
        // The pointer holds until the next item is pushed, so callers use it at once.
        return &out.back();
    };

    if (node.kind() == NodeKind::Shape) {
        auto* shape = dynamic_cast<Shape*>(&node);
        if (!shape) return;
        if (const auto& art = shape->art()) {
            // Where it draws, once known: damage and composites stay off its empty margins.
            Rect b = art->inkBounds() ? *art->inkBounds() : art->bounds();
            if (!b.empty()) {
                add(ItemKind::Art, b, reinterpret_cast<std::uintptr_t>(art.get()))->art = art;
                const RasterSlot& slot = cacheOf(node).art;
                if (!slot.raster || slot.raster->art != art) ++frame.newArt;
            }
        }
        const Graphics& g = shape->graphics();
        if (!g.empty()) {
            render::InkCache& ink = cacheOf(node).ink;
            const auto& segs = g.segments();
            // Bounds grow with the drawing: after 500 lines, three more mean measuring three. A
            // new generation or a shorter list starts over, since a union cannot be shrunk.
            if (ink.boundsGeneration != g.generation() || ink.boundsCount > segs.size()) {
                ink.bounds = Rect{};
                ink.boundsCount = 0;
                ink.boundsGeneration = g.generation();
            }
            for (; ink.boundsCount < segs.size(); ++ink.boundsCount) {
                const Segment& s = segs[ink.boundsCount];
                if (s.style.thickness > 0) ink.bounds = ink.bounds.united(segmentBounds(s));
            }
            if (!ink.bounds.empty()) {
                Hasher h;
                // The count stands for the lines themselves. This relies on lines being appended
                // within a generation; any other edit must bring a new one.
                h.add(g.generation()), h.add(static_cast<std::uint64_t>(segs.size()));
                DrawItem* item = add(ItemKind::Ink, ink.bounds, h.value());
                item->inkGeneration = g.generation();
                item->inkCount = segs.size();
            }
        }
    } else if (node.kind() == NodeKind::Text) {
        auto* text = dynamic_cast<TextField*>(&node);
        if (!text) return;
        const TextDef& def = text->format();
        if (def.text.empty() || def.box.empty() || def.box.width <= 0 || def.box.height <= 0) return;
        NodeCache& nc = cacheOf(node);
        // The text is hashed again when revision() differs, so a change of format must change the
        // revision or the old hash stays. textHashed covers the first call, when the stored
        // revision means nothing yet.
        if (!nc.textHashed || nc.textRevision != node.revision()) {
            nc.textHash = textKey(def);
            nc.textRevision = node.revision();
            nc.textHashed = true;
        }
        add(ItemKind::Text, def.box, nc.textHash);
    }
}

// Counts how many frames in a row each item has kept its hash on an equal base: a record at 1 that
// matches again gives 2, and any change gives 0.
std::vector<std::uint32_t> Renderer::stability(const Frame& frame) const {
    std::vector<std::uint32_t> stable;
    stable.reserve(frame.items.size());
    for (const DrawItem& item : frame.items) {
        auto it = m_last.find({item.node, static_cast<int>(item.kind)});
        bool same = it != m_last.end() && !it->second.node.expired() && it->second.hash == item.hash &&
                    render::sameLinear(m_lastBase, frame.base) && m_lastBase.tx == frame.base.tx &&
                    m_lastBase.ty == frame.base.ty;
        stable.push_back(same ? it->second.stable + 1 : 0);
    }
    return stable;
}

void Renderer::carryResidual(Frame& frame) const {
    frame.residual.assign(frame.items.size(), 0);
    for (std::size_t i = 0; i < frame.items.size(); ++i) {
        const DrawItem& item = frame.items[i];
        auto it = m_last.find({item.node, static_cast<int>(item.kind)});
        // One not drawn now is as it was, if it did not change.
        if (it != m_last.end() && it->second.hash == item.hash) frame.residual[i] = it->second.residual;
    }
}

void Renderer::keep(const Frame& frame, const std::vector<std::uint32_t>& stable) {
    // Updated in place: most of a frame's items were in the one before.
    const std::uint64_t stamp = ++m_keeps;
    m_settling = false;
    for (std::size_t i = 0; i < frame.items.size(); ++i) {
        const DrawItem& item = frame.items[i];
        // A new key gets an empty record, whose weak pointer counts as expired, so the test below
        // fills it in as well.
        Record& r = m_last[{item.node, static_cast<int>(item.kind)}];
        // A record of a node that is gone, at the address of this one, is this one's now.
        if (r.node.expired()) r.node = item.node->weak_from_this();
        r.hash = item.hash;
        r.place = item.place;
        r.inkGeneration = item.inkGeneration;
        r.inkCount = item.inkCount;
        r.rect = item.rect;
        r.stable = i < stable.size() ? stable[i] : 0;
        r.residual = i < frame.residual.size() && frame.residual[i];
        r.kept = stamp;
        m_settling = m_settling || r.residual;
    }
    // Leaves records of this frame's items and no others, which changedSince() needs to find what
    // has vanished.
    std::erase_if(m_last, [stamp](const auto& entry) { return entry.second.kept != stamp; });
}

// Compares the top-level items; a change inside a group shows in the group's own hash and damages
// its whole rectangle.
std::vector<IRect> Renderer::changedSince(const Frame& frame) const {
    std::vector<IRect> damage;
    // Records keep the number of the look that last met them, so no marks need clearing. When
    // found equals the number of records, nothing has vanished and the last scan is skipped.
    const std::uint64_t look = ++m_looks;
    std::size_t found = 0;  // records this frame has items of
    for (const DrawItem& item : frame.items) {
        auto it = m_last.find({item.node, static_cast<int>(item.kind)});
        if (it == m_last.end()) {
            damage.push_back(item.rect);
            continue;
        }
        const Record& old = it->second;
        if (old.seen != look) {
            old.seen = look;
            ++found;
        }
        if (old.node.expired()) {
            // A new node where one that is gone was: where each of them is.
            damage.push_back(item.rect);
            damage.push_back(old.rect);
            continue;
        }
        if (old.hash == item.hash) {
            // Drawn from a raster made for another scale or angle: now it holds still, it is made exact.
            if (old.residual) damage.push_back(item.rect);
            continue;
        }
        // With 40 lines before and 43 now, segments 40 to 42 are measured. The place must match,
        // as a moved or recoloured drawing changes all over.
        if (item.kind == ItemKind::Ink && old.place == item.place &&
            old.inkGeneration == item.inkGeneration && old.inkCount <= item.inkCount) {
            // Lines only grow: what changed is where the new segments are.
            damage.push_back(newInkRect(item, old.inkCount));
            continue;
        }
        // Far apart, the two stay separate: a 10 by 10 box moved from x 0 to x 500 damages 200
        // pixels, where the union would be 5100.
        if (item.rect.intersects(old.rect)) {
            damage.push_back(item.rect.united(old.rect));
        } else {
            damage.push_back(item.rect);
            damage.push_back(old.rect);
        }
    }
    // What the last frame drew and this one does not.
    if (found != m_last.size())
        for (const auto& [key, record] : m_last)
            if (record.seen != look) damage.push_back(record.rect);
    // Pieces outside the viewport become empty here, and mergeRects() drops them.
    for (IRect& r : damage) r = r.intersected(frame.viewport);
    return damage;
}

std::vector<Rect> Renderer::changedRects(Node& root, double scale, std::size_t maxRects) {
    // Done before the early returns, so that no earlier plan outlives this call.
    m_offer.reset();
    if (!std::isfinite(scale) || scale <= 0) return {};
    Frame frame;
    Matrix scaled{scale, 0, 0, scale, 0, 0};
    // The host's own translation (letterboxing) is kept from the last render.
    bool sameFrame = m_lastRoot == &root && render::sameLinear(m_lastBase, scaled);
    frame.base = sameFrame ? m_lastBase : scaled;
    // Built as a render on paper would build it, so that renderChanges() can use it.
    frame.viewport = m_hasPaper ? m_paperArea : IRect{-MaxViewport, -MaxViewport, MaxViewport, MaxViewport};
    build(frame, root);
    std::vector<IRect> pieces;
    if (sameFrame) {
        pieces = changedSince(frame);
    } else {
        for (const DrawItem& item : frame.items) pieces.push_back(item.rect);
        for (const auto& [key, record] : m_last) pieces.push_back(record.rect);
    }
    std::vector<Rect> out;
    if (!frame.base.invertible()) return out;
    Matrix toStage = frame.base.inverted();
    // Merged once into the pieces renderChanges() draws, and those into as few as asked.
    pieces = mergeRects(std::move(pieces), DrawPieces);
    // The finer pieces are copied, not moved, because the offer keeps them. Merging takes bounds,
    // so fewer rectangles still cover them all.
    for (const IRect& r : maxRects < pieces.size() ? mergeRects(pieces, maxRects) : pieces)
        out.push_back(toStage.applyToRect(r.toRect()));
    if (sameFrame && m_hasPaper && root.stage()) {
        m_offer = std::make_unique<Offer>();
        m_offer->root = &root;
        m_offer->base = frame.base;
        m_offer->version = root.stage()->sceneVersion();
        m_offer->pieces = std::move(pieces);
        m_offer->frame = std::move(frame);
    }
    return out;
}

Rect Renderer::changedBounds(Node& root, double scale) {
    // This is a full changedRects() call, so it replaces the offer too.
    std::vector<Rect> rects = changedRects(root, scale, 1);
    return rects.empty() ? Rect{} : rects.front();
}

}  // namespace stage
