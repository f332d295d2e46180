#include "stage/render/Renderer.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include "stage/render/Backdrop.h"
#include "stage/render/Cache.h"
#include "stage/render/Effects.h"
#include "stage/render/Fonts.h"
#include "stage/render/FramePlan.h"
#include "stage/render/Ink.h"
#include "stage/scene/Node.h"
#include "stage/scene/Shape.h"
#include "stage/scene/Stage.h"
#include "stage/scene/TextField.h"
#include "stage/scene/Trace.h"

namespace stage {

namespace {

// A raster never has more pixels than this, or a side longer than MaxRasterSide;
// larger art is rasterised coarser and scaled up.
constexpr double MaxRasterPixels = 8.0 * 1024 * 1024;
constexpr double MaxRasterSide = 8192;
// A raster is still used for a transform that stretches it by at most these
// factors (while a node is being scaled; it is filtered bilinearly); beyond
// them, and once the transform has stayed put for SettleFrames frames after the
// one it came to, it is made again at the exact transform. A looping tween
// shows its turning point for two frames, which is not holding still.
constexpr double MaxStretch = 1.5;
constexpr double MinStretch = 0.66;
constexpr std::uint32_t SettleFrames = 2;
// Margin around the visible part of a group, so that small moves keep its image.
constexpr int GroupMargin = 128;
constexpr int MaxPngSide = 16384;
// The art pool forgets unused rasters every so many frames.
constexpr std::uint64_t PoolSweepFrames = 120;

bool sameMatrix(const Matrix& p, const Matrix& q) {
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.tx == q.tx && p.ty == q.ty;
}

// Whether a raster made for `made` may show a node at `want`; `still` counts
// the draws in a row before this one at the transform of the one before them.
bool keepRaster(const Matrix& made, const Matrix& want, const Matrix& last, bool hasLast,
                std::uint32_t still = SettleFrames) {
    if (render::sameLinear(made, want)) return true;
    if (hasLast && render::sameLinear(want, last) && still + 1 >= SettleFrames)
        return false;  // the node settled: make it exact
    if (!made.invertible()) return false;
    double hi = 0, lo = 0;
    render::stretchFactors(want * made.inverted(), hi, lo);
    return hi <= MaxStretch && lo >= MinStretch;
}

// The transform to rasterise at: `want`, made coarser when the raster would be too large.
Matrix rasterTransform(const Matrix& want, const Rect& local) {
    Rect r = want.applyToRect(local);
    double k = 1;
    if (r.width * r.height > MaxRasterPixels) k = std::sqrt(MaxRasterPixels / (r.width * r.height));
    double side = std::max(r.width, r.height) * k;
    if (side > MaxRasterSide) k *= MaxRasterSide / side;
    return Matrix{want.a * k, want.b * k, want.c * k, want.d * k, 0, 0};
}

// Makes an empty raster for `local` drawn at `want`; returns the context to draw into.
cairo_t* beginRaster(Raster& r, const Matrix& want, const Rect& local) {
    Matrix lr = rasterTransform(want, local);
    // Two clear pixels all round, so that a turned composite reaching past the
    // raster's edge reads only transparent pixels there.
    IRect px = IRect::covering(lr.applyToRect(local)).expanded(2);
    r.made = want;
    r.fromLocal = render::translation(-px.x0, -px.y0) * lr;
    r.surface = render::makeSurface(px.width(), px.height());
    if (!r.surface) return nullptr;
    cairo_t* cr = cairo_create(r.surface.get());
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, r.fromLocal.a, r.fromLocal.b, r.fromLocal.c, r.fromLocal.d, r.fromLocal.tx,
                      r.fromLocal.ty);
    cairo_set_matrix(cr, &cm);
    return cr;
}

// Cuts a raster of art down to its drawn pixels (and two clear ones round
// them) when that saves much, and tells the art where it draws.
void trimRaster(Raster& r, const ShapeArt& art) {
    cairo_surface_t* s = r.surface.get();
    if (!s || !r.fromLocal.invertible()) return;
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    if (!data) return;
    IRect ink;
    for (int y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        int x0 = 0;
        while (x0 < w && (row[x0] >> 24) == 0) ++x0;
        if (x0 == w) continue;
        int x1 = w;
        while ((row[x1 - 1] >> 24) == 0) --x1;
        ink = ink.united(IRect{x0, y, x1, y + 1});
    }
    if (ink.empty()) return;  // draws nothing: the art's own bounds stay
    const IRect full{0, 0, w, h};
    const IRect keep = ink.expanded(2).intersected(full);
    if (static_cast<double>(keep.width()) * keep.height() < 0.85 * static_cast<double>(w) * h) {
        if (render::SurfacePtr cut = render::makeSurface(keep.width(), keep.height())) {
            cairo_t* cr = cairo_create(cut.get());
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, s, -keep.x0, -keep.y0);
            cairo_paint(cr);
            cairo_destroy(cr);
            r.surface = std::move(cut);
            r.fromLocal = render::translation(-keep.x0, -keep.y0) * r.fromLocal;
            ink = ink.shifted(-keep.x0, -keep.y0);
        }
    }
    // A pixel more all round: the raster's pixels only approximate the art.
    // A turned raster's box, turned back, would be larger than the art's own.
    if (r.fromLocal.b != 0 || r.fromLocal.c != 0) return;
    const Rect drawn = r.fromLocal.inverted().applyToRect(ink.expanded(1).toRect());
    const Rect b = art.bounds();
    const double x0 = std::max(drawn.x, b.x), y0 = std::max(drawn.y, b.y);
    const double x1 = std::min(drawn.right(), b.right()), y1 = std::min(drawn.bottom(), b.bottom());
    if (x1 > x0 && y1 > y0) art.noteInk(Rect::make(x0, y0, x1 - x0, y1 - y0));
}

// The art pool's key of `art` at the linear transform `want`.
std::vector<std::int64_t> artKey(const ShapeArt* art, const Matrix& want) {
    return {static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(art)), std::llround(want.a * 1e6),
            std::llround(want.b * 1e6), std::llround(want.c * 1e6), std::llround(want.d * 1e6)};
}

// A raster of `art` made for the linear transform `want`.
std::shared_ptr<Raster> makeArtRaster(const std::shared_ptr<const ShapeArt>& art, const Matrix& want) {
    auto raster = std::make_shared<Raster>();
    raster->art = art;
    if (cairo_t* rc = beginRaster(*raster, want, art->bounds())) {
        art->render(rc);
        cairo_destroy(rc);
        trimRaster(*raster, *art);
    }
    return raster;
}

// Rasters are made side by side when a frame needs at least this many pixels
// of new ones (a screen coming in), and on at most so many threads.
constexpr double ParallelRasterPixels = 512.0 * 1024;
constexpr unsigned MaxRasterThreads = 4;

// Uses the colour of a tint copy when the transform changes pixels, else the raster itself.
cairo_surface_t* tinted(RasterSlot& slot, const ColorSetting& color) {
    ColorSetting px = render::pixelPart(color);
    if (px.isIdentity()) {
        slot.tint.reset();
        slot.tintOf.reset();
        return slot.raster->surface.get();
    }
    if (!slot.tint || slot.tintOf != slot.raster || !(slot.tintColor == px)) {
        slot.tint = render::tintedCopy(slot.raster->surface.get(), px, std::move(slot.tint));
        slot.tintOf = slot.raster;
        slot.tintColor = px;
    }
    return slot.tint ? slot.tint.get() : slot.raster->surface.get();
}

}  // namespace

std::size_t Renderer::RecordKeyHash::operator()(const RecordKey& k) const {
    return std::hash<const void*>()(k.first) ^ (static_cast<std::size_t>(k.second) * 0x9e3779b97f4a7c15ull);
}

Renderer::Renderer(Trace* trace, std::shared_ptr<Fonts> fonts) : m_trace(trace), m_fonts(std::move(fonts)) {
    if (m_fonts && !m_fonts->error().empty() && m_trace) m_trace->write(m_fonts->error());
}

Renderer::~Renderer() = default;

void Renderer::prepareFonts() {
    if (m_fonts || m_fontsAhead.valid()) return;
    try {
        m_fontsAhead = std::async(std::launch::async, [] {
            auto fonts = std::make_shared<Fonts>();
            fonts->warmUp();
            return fonts;
        });
    } catch (const std::system_error&) {
        // No thread to spare: fonts() makes them when they are needed.
    }
}

Fonts& Renderer::fonts() {
    if (!m_fonts) {
        m_fonts = m_fontsAhead.valid() ? m_fontsAhead.get() : std::make_shared<Fonts>();
        if (!m_fonts->error().empty() && m_trace) m_trace->write(m_fonts->error());
    }
    return *m_fonts;
}

void Renderer::render(cairo_t* cr, Node& root, double scale) { renderFrame(cr, root, scale, nullptr); }

void Renderer::render(cairo_t* cr, Node& root, double scale, const Rect& stageClip) {
    std::vector<Rect> clips{stageClip};
    renderFrame(cr, root, scale, &clips);
}

void Renderer::render(cairo_t* cr, Node& root, double scale, const std::vector<Rect>& stageClips) {
    renderFrame(cr, root, scale, &stageClips);
}

namespace {
Matrix contextMatrix(cairo_t* cr, double scale) {
    cairo_matrix_t cm;
    cairo_get_matrix(cr, &cm);
    Matrix ctm{cm.xx, cm.yx, cm.xy, cm.yy, cm.x0, cm.y0};
    return ctm * Matrix{scale, 0, 0, scale, 0, 0};
}

IRect contextViewport(cairo_t* cr) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    IRect v = IRect::covering(Rect::make(x1, y1, x2 - x1, y2 - y1));
    return v.intersected(IRect{-MaxViewport, -MaxViewport, MaxViewport, MaxViewport});
}
}  // namespace

void Renderer::setPaper(const IRect& area, std::uint32_t rgb) {
    m_hasPaper = true;
    m_paperArea = area.intersected(IRect{-MaxViewport, -MaxViewport, MaxViewport, MaxViewport});
    m_paperRgb = rgb & 0xFFFFFFu;
}

void Renderer::clearPaper() {
    m_hasPaper = false;
    m_backdrop.reset();
}

void Renderer::renderFrame(cairo_t* cr, Node& root, double scale, const std::vector<Rect>* stageClips) {
    m_offer.reset();
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS || !std::isfinite(scale) || scale <= 0) return;
    Frame frame;
    frame.base = contextMatrix(cr, scale);
    // On paper the frame shows all of it, whatever part is drawn now, so that
    // what is kept from frame to frame does not depend on the rectangles drawn.
    frame.viewport = m_hasPaper ? m_paperArea : contextViewport(cr);
    build(frame, root);
    std::vector<IRect> clips{frame.viewport};
    if (stageClips) {
        clips.clear();
        for (const Rect& r : *stageClips) {
            IRect c = outputPixels(frame.base, r).intersected(frame.viewport);
            if (!c.empty()) clips.push_back(c);
        }
    }
    drawFrame(cr, root, frame, clips, stageClips != nullptr);
}

void Renderer::renderChanges(cairo_t* cr, Node& root, double scale) {
    std::unique_ptr<Offer> offer = std::move(m_offer);
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS || !std::isfinite(scale) || scale <= 0) return;
    const Matrix base = contextMatrix(cr, scale);
    const bool sameTarget = m_lastRoot == &root && sameMatrix(m_lastBase, base);
    Frame frame;
    std::vector<IRect> pieces;
    if (offer && sameTarget && offer->root == &root && sameMatrix(offer->base, base) && root.stage() &&
        offer->version == root.stage()->sceneVersion()) {
        // Nothing changed since changedRects() built this frame.
        frame = std::move(offer->frame);
        pieces = std::move(offer->pieces);
    } else {
        frame.base = base;
        frame.viewport = m_hasPaper ? m_paperArea : contextViewport(cr);
        build(frame, root);
        if (sameTarget) {
            pieces = changedSince(frame);
        } else {
            pieces.push_back(frame.viewport);
        }
    }
    std::vector<IRect> clips;
    for (const IRect& r : mergeRects(std::move(pieces), DrawPieces)) {
        IRect c = r.intersected(frame.viewport);
        if (!c.empty()) clips.push_back(c);
    }
    drawFrame(cr, root, frame, clips, true);
}

void Renderer::drawFrame(cairo_t* cr, Node& root, Frame& frame, const std::vector<IRect>& clips,
                         bool clipped) {
    const std::vector<std::uint32_t> stable = stability(frame);
    carryResidual(frame);
    if (frame.newArt >= 2) prepareRasters(frame.items, &clips);

    for (const IRect& c : clips) m_stats.drawnPixels += static_cast<std::uint64_t>(c.width()) * c.height();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    if (clipped || m_hasPaper) {
        for (const IRect& c : clips) cairo_rectangle(cr, c.x0, c.y0, c.width(), c.height());
        cairo_clip(cr);  // an empty path leaves nothing to draw on
    }
    if (!clips.empty() && !(m_hasPaper && clipped && drawOverBackdrop(cr, frame, clips, stable))) {
        if (m_hasPaper) paintPaper(cr);
        drawItems(cr, frame, 0, frame.items.size(), clips);
    }
    cairo_restore(cr);

    // Made ahead, they are held by the slots that drew them now.
    m_prepared.clear();
    keep(frame, stable);
    m_lastRoot = &root;
    m_lastBase = frame.base;
    if (++m_frames % PoolSweepFrames == 0)
        std::erase_if(m_artPool, [](const auto& entry) { return entry.second.expired(); });
}

void Renderer::paintPaper(cairo_t* cr) {
    cairo_set_source_rgb(cr, ((m_paperRgb >> 16) & 0xFF) / 255.0, ((m_paperRgb >> 8) & 0xFF) / 255.0,
                         (m_paperRgb & 0xFF) / 255.0);
    cairo_paint(cr);
}

// Draws the items from `from` on that touch any of `clips`; the context is clipped to them.
void Renderer::drawItems(cairo_t* cr, Frame& frame, std::size_t from, std::size_t to,
                         const std::vector<IRect>& clips) {
    IRect bounds;
    for (const IRect& c : clips) bounds = bounds.united(c);
    const bool outerResidual = m_residual;
    for (std::size_t i = from; i < to && i < frame.items.size(); ++i) {
        const DrawItem& item = frame.items[i];
        bool touched = false;
        for (const IRect& c : clips) touched = touched || item.rect.intersects(c);
        if (!touched) continue;
        m_residual = false;
        draw(cr, item, bounds, frame.deviceScale);
        frame.residual[i] = m_residual;
    }
    m_residual = outerResidual;
}

namespace {
// Frames in a row that an item must have been drawn the same before it goes
// into the kept bottom of the picture: a looping tween repeats a frame where
// it turns, and a node that just stopped is made exact on the frame after.
constexpr std::uint32_t BackdropStableFrames = 2;

// The rectangles cut into bands of whole rows of at most `most` pixels (but
// at least a row), of equal heights.
std::vector<IRect> bandsOf(const std::vector<IRect>& rects, std::size_t most) {
    std::vector<IRect> out;
    for (const IRect& r : rects) {
        const std::size_t pixels = static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height());
        const std::size_t count =
            std::min<std::size_t>(static_cast<std::size_t>(r.height()), (pixels + most - 1) / most);
        if (count <= 1) {
            out.push_back(r);
            continue;
        }
        const int rows = static_cast<int>((static_cast<std::size_t>(r.height()) + count - 1) / count);
        for (int y = r.y0; y < r.y1; y += rows) out.push_back(IRect{r.x0, y, r.x1, std::min(r.y1, y + rows)});
    }
    return out;
}

render::ItemKey keyOf(const DrawItem& item) {
    return render::ItemKey{item.node, static_cast<int>(item.kind), item.hash, item.rect};
}
}  // namespace

// Copies the kept bottom of the picture into `clips` and draws the rest over
// it; false (having drawn nothing) when no bottom is kept.
bool Renderer::drawOverBackdrop(cairo_t* cr, Frame& frame, const std::vector<IRect>& clips,
                                const std::vector<std::uint32_t>& stable) {
    if (!m_backdrop) m_backdrop = std::make_unique<render::Backdrop>();
    render::Backdrop& backdrop = *m_backdrop;
    if (!backdrop.prepare(m_paperArea, m_paperRgb, frame.base)) return false;

    const std::size_t count = frame.items.size();
    std::size_t still = 0;  // the bottom items that held still long enough
    while (still < count && stable[still] >= BackdropStableFrames) ++still;
    std::size_t same = 0;  // the items kept that the frame still has, in place
    const std::size_t held = backdrop.items().size();
    while (same < held && same < count && backdrop.items()[same].same(keyOf(frame.items[same]))) ++same;

    if (same < held) {
        backdrop.truncate(std::min(same, still));
    } else if (still > held) {
        // Items that came to rest on top of it go into the pixels made so far.
        std::vector<render::ItemKey> more;
        for (std::size_t i = held; i < still; ++i) more.push_back(keyOf(frame.items[i]));
        std::vector<IRect> made = backdrop.validRects();
        if (!made.empty() && !drawIntoBackdrop(frame, held, still, made, false)) backdrop.invalidateAll();
        backdrop.append(more);
    }
    const std::size_t kept = backdrop.items().size();
    if (kept == 0) return false;

    std::vector<IRect> missing = backdrop.missing(clips);
    if (!missing.empty() && drawIntoBackdrop(frame, 0, kept, missing, true)) backdrop.markValid(missing);

    // Piece by piece (a large one in bands), so that the pixels copied are
    // still at hand when the items are drawn over them.
    for (const IRect& piece : bandsOf(clips, m_bandPixels)) {
        cairo_save(cr);
        cairo_rectangle(cr, piece.x0, piece.y0, piece.width(), piece.height());
        cairo_clip(cr);
        if (!render::copyPixels(cr, backdrop.surface(), backdrop.area().x0, backdrop.area().y0, piece)) {
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, backdrop.surface(), backdrop.area().x0, backdrop.area().y0);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        }
        drawItems(cr, frame, kept, frame.items.size(), {piece});
        cairo_restore(cr);
    }
    ++m_stats.backdropCopies;
    return true;
}

// Draws items [from, to) of the frame into the kept picture inside `rects`,
// on fresh paper when `paper`. False when something was drawn from a raster
// made for another scale or angle (those pixels are to be made again).
bool Renderer::drawIntoBackdrop(Frame& frame, std::size_t from, std::size_t to,
                                const std::vector<IRect>& rects, bool paper) {
    render::Backdrop& backdrop = *m_backdrop;
    cairo_surface_t* surface = backdrop.surface();
    const IRect& area = backdrop.area();
    cairo_surface_set_device_offset(surface, -area.x0, -area.y0);
    cairo_t* bcr = cairo_create(surface);
    for (const IRect& r : rects) cairo_rectangle(bcr, r.x0, r.y0, r.width(), r.height());
    cairo_clip(bcr);
    if (paper) {
        cairo_set_operator(bcr, CAIRO_OPERATOR_SOURCE);
        paintPaper(bcr);
        cairo_set_operator(bcr, CAIRO_OPERATOR_OVER);
    }
    drawItems(bcr, frame, from, to, rects);
    bool exact = true;
    for (std::size_t i = from; i < to; ++i) exact = exact && !frame.residual[i];
    cairo_destroy(bcr);
    cairo_surface_set_device_offset(surface, 0, 0);
    m_stats.backdropFills += rects.size();
    return exact;
}

void Renderer::draw(cairo_t* cr, const DrawItem& item, const IRect& clip, double scale) {
    if (!item.rect.intersects(clip)) return;
    switch (item.kind) {
        case ItemKind::Art: drawArt(cr, item); break;
        case ItemKind::Text: drawText(cr, item); break;
        case ItemKind::Ink: drawInk(cr, item, clip); break;
        case ItemKind::Group: drawGroup(cr, item, clip, scale); break;
    }
}

// Makes ahead, side by side, the art rasters that drawing `items` inside
// `clips` (all of them when there are none) would make one after another,
// when there is enough of that work; drawArt() then finds them in the pool.
void Renderer::prepareRasters(const std::vector<DrawItem>& items, const std::vector<IRect>* clips) {
    if (m_rasterThreads <= 1) return;
    struct Job {
        std::shared_ptr<const ShapeArt> art;
        std::vector<Matrix> wants;
        std::vector<std::vector<std::int64_t>> keys;
        std::vector<std::shared_ptr<Raster>> made;
        double pixels = 0;
    };
    std::vector<Job> jobs;  // one per art: one art is drawn on one thread at a time
    double pixels = 0;
    std::size_t rasters = 0;
    const auto collect = [&](const auto& self, const std::vector<DrawItem>& list,
                             const std::vector<IRect>* within) -> void {
        const auto drawn = [&](const DrawItem& item) {
            return !within || std::any_of(within->begin(), within->end(),
                                          [&](const IRect& c) { return item.rect.intersects(c); });
        };
        // The cheap tests first: on most frames nothing here is new.
        for (const DrawItem& item : list) {
            if (item.kind == ItemKind::Group) {
                // A group drawn for the first time draws all its items.
                if (!cacheOf(*item.node).group.surface && drawn(item)) self(self, item.children, nullptr);
                continue;
            }
            if (item.kind != ItemKind::Art || !item.art || !item.art->drawsOnAnyThread()) continue;
            const RasterSlot& slot = cacheOf(*item.node).art;
            // Art shown before is made again (exact, or at another size) one
            // node at a time, in drawArt().
            if ((slot.raster && slot.raster->art == item.art) || !drawn(item)) continue;
            const Matrix want = render::linearPart(item.m);
            std::vector<std::int64_t> key = artKey(item.art.get(), want);
            auto pooled = m_artPool.find(key);
            if (pooled != m_artPool.end() && !pooled->second.expired()) continue;
            auto job =
                std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.art == item.art; });
            if (job == jobs.end()) {
                jobs.push_back(Job{item.art, {}, {}, {}, 0});
                job = jobs.end() - 1;
            }
            if (std::find(job->keys.begin(), job->keys.end(), key) != job->keys.end()) continue;
            const Rect r = rasterTransform(want, item.art->bounds()).applyToRect(item.art->bounds());
            const double area = std::isfinite(r.width * r.height) ? r.width * r.height : 0;
            job->wants.push_back(want);
            job->keys.push_back(std::move(key));
            job->pixels += area;
            pixels += area;
            ++rasters;
        }
    };
    collect(collect, items, clips);
    if (rasters < 2 || pixels < ParallelRasterPixels) return;
    // The largest first, so that no thread is left with one at the end.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.pixels > b.pixels; });
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            try {
                for (const Matrix& want : jobs[i].wants)
                    jobs[i].made.push_back(makeArtRaster(jobs[i].art, want));
            } catch (const std::exception&) {
                // Out of memory on a helper: what is left is made in drawArt(), on this thread.
            }
        }
    };
    std::vector<std::thread> helpers;
    const unsigned wanted = std::min<std::size_t>({m_rasterThreads, MaxRasterThreads, jobs.size()}) - 1;
    for (unsigned i = 0; i < wanted; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: this one takes on the rest
        }
    }
    work();
    for (std::thread& t : helpers) t.join();
    for (Job& job : jobs)
        for (std::size_t i = 0; i < job.made.size(); ++i) {
            m_artPool[job.keys[i]] = job.made[i];
            m_prepared.push_back(std::move(job.made[i]));
            ++m_stats.artRasters;
        }
}

void Renderer::drawArt(cairo_t* cr, const DrawItem& item) {
    if (!item.art) return;
    RasterSlot& slot = cacheOf(*item.node).art;
    Matrix want = render::linearPart(item.m);
    if (drawnBefore(slot.drawnIn) && slot.raster && slot.raster->art == item.art) {
        // Drawn again in another piece of this frame: the same pixels.
    } else if (!slot.raster || slot.raster->art != item.art ||
               !keepRaster(slot.raster->made, want, slot.last, slot.hasLast, slot.still)) {
        // Shapes that show the same art at the same transform share one raster.
        std::vector<std::int64_t> key = artKey(item.art.get(), want);
        std::shared_ptr<Raster> raster = m_artPool[key].lock();
        if (!raster) {
            raster = makeArtRaster(item.art, want);
            ++m_stats.artRasters;
            m_artPool[key] = raster;
        }
        slot.raster = std::move(raster);
    }
    compositeSlot(cr, slot, item, want);
}

// Composites the raster a slot holds for an item whose linear transform is `want`,
// remembering that transform for the next frame's choice of raster.
void Renderer::compositeSlot(cairo_t* cr, render::RasterSlot& slot, const DrawItem& item,
                             const Matrix& want) {
    if (!drawnBefore(slot.drawnIn)) {
        slot.still = slot.hasLast && render::sameLinear(want, slot.last) ? slot.still + 1 : 0;
        slot.last = want;
        slot.hasLast = true;
        slot.drawnIn = thisFrame();
    }
    if (!render::sameLinear(slot.raster->made, want)) m_residual = true;
    if (!slot.raster->surface) return;
    cairo_surface_t* surface = tinted(slot, item.color);
    const Matrix targetFromRaster = item.m * slot.raster->fromLocal.inverted();
    // Turned or stretched, the raster's own pixels (not a tint's) go through its block map.
    const render::BlockMap* blocks = nullptr;
    if (surface == slot.raster->surface.get() && !render::translatesOnly(targetFromRaster)) {
        if (!slot.raster->blocks) slot.raster->blocks = render::BlockMap::of(surface);
        blocks = slot.raster->blocks.get();
    }
    render::composite(cr, surface, targetFromRaster, render::compositeAlpha(item.color), blocks);
    ++m_stats.composites;
}

// Text fields get the volume's font whatever family they ask for; a field that
// asks for another is a fault of its movie, said once for each movie and font.
void Renderer::noteMissingFont(const TextField& field) {
    const Fonts& f = fonts();
    const std::string& asked = field.format().font;
    if (!m_trace || !f.privateFont() || asked == f.family()) return;
    std::string movie;
    for (const Node* n = &field; n && movie.empty(); n = n->parent())
        if (n->kind() == NodeKind::Clip) {
            const auto& instance = static_cast<const Clip*>(n)->movie();
            if (instance && instance->data) movie = instance->data->path;
        }
    if (!m_fontNotes.insert(movie + '\n' + asked).second) return;
    m_trace->write((movie.empty() ? std::string() : "movie " + movie + ": ") + "text field \"" + field.name() +
                   "\": font \"" + asked + "\" is not available (" + f.family() + " is used)");
}

void Renderer::drawText(cairo_t* cr, const DrawItem& item) {
    auto* field = dynamic_cast<TextField*>(item.node);
    if (!field) return;
    NodeCache& nc = cacheOf(*item.node);
    RasterSlot& slot = nc.text;
    Matrix want = render::linearPart(item.m);
    if (drawnBefore(slot.drawnIn) && slot.raster && slot.content == nc.textHash) {
        // Drawn again in another piece of this frame: the same pixels.
    } else if (!slot.raster || slot.content != nc.textHash ||
               !keepRaster(slot.raster->made, want, slot.last, slot.hasLast, slot.still)) {
        noteMissingFont(*field);
        auto raster = std::make_shared<Raster>();
        if (cairo_t* rc = beginRaster(*raster, want, field->format().box)) {
            fonts().drawText(rc, field->format());
            cairo_destroy(rc);
        }
        ++m_stats.textRasters;
        slot.raster = std::move(raster);
        slot.content = nc.textHash;
    }
    compositeSlot(cr, slot, item, want);
}

void Renderer::drawInk(cairo_t* cr, const DrawItem& item, const IRect& clip) {
    auto* shape = dynamic_cast<Shape*>(item.node);
    if (!shape) return;
    const Graphics& g = shape->graphics();
    render::InkCache& ink = cacheOf(*item.node).ink;
    Matrix want = render::linearPart(item.m);

    // Tiles are in raster space: node units through `madeFor`, no translation.
    auto neededWindow = [&](const Matrix& madeFor) {
        Matrix targetFromRaster = item.m * madeFor.inverted();
        Rect view = targetFromRaster.inverted().applyToRect(item.viewport.toRect());
        return IRect::covering(view).intersected(
            IRect::covering(madeFor.applyToRect(ink.bounds)).expanded(2));
    };
    // Drawn again in another piece of this frame, it keeps the tiles it drew.
    const bool again = drawnBefore(ink.drawnIn) && ink.made && ink.generation == g.generation();
    bool rebuild =
        !again && (!ink.made || ink.generation != g.generation() || ink.drawn > g.segments().size() ||
                   !keepRaster(ink.madeFor, want, ink.last, ink.hasLast));
    if (!rebuild && !ink.window.contains(neededWindow(ink.madeFor))) rebuild = true;
    if (rebuild) {
        if (ink.made) ++m_stats.inkRebuilds;
        render::resetInk(ink);
        ink.made = true;
        ink.generation = g.generation();
        ink.madeFor = want;
        // Room for the lines around what is shown now, so that moves keep the tiles.
        IRect need = neededWindow(want);
        ink.window = need.expanded(std::max(item.viewport.width(), item.viewport.height()));
    }
    ink.last = want;
    ink.hasLast = true;
    ink.drawnIn = thisFrame();
    if (!render::sameLinear(ink.madeFor, want)) m_residual = true;

    const auto& segs = g.segments();
    for (; ink.drawn < segs.size(); ++ink.drawn) {
        render::addInkSegment(ink, segs[ink.drawn]);
        ++m_stats.inkSegments;
    }
    m_stats.composites += static_cast<std::uint64_t>(render::compositeInk(
        cr, ink, item.m * ink.madeFor.inverted(), clip, render::compositeAlpha(item.color)));
}

void Renderer::drawGroup(cairo_t* cr, const DrawItem& item, const IRect& /*clip*/, double scale) {
    render::GroupCache& gc = cacheOf(*item.node).group;
    if (item.window.empty()) return;
    // A group drawn from rasters that were still being scaled is drawn once
    // more when it holds still, so that they settle on exact ones.
    const bool again = drawnBefore(gc.drawnIn);
    gc.drawnIn = thisFrame();
    if (!gc.surface || gc.content != item.content || !gc.window.contains(item.window) ||
        (gc.residual && !again)) {
        IRect win = item.bounds.intersected(item.window.expanded(GroupMargin));
        gc.surface = render::makeSurface(win.width(), win.height());
        gc.window = win;
        gc.content = item.content;
        if (!gc.surface) return;
        cairo_surface_set_device_offset(gc.surface.get(), -win.x0, -win.y0);
        cairo_t* gcr = cairo_create(gc.surface.get());
        bool outerResidual = m_residual;
        m_residual = false;
        for (const DrawItem& child : item.children) draw(gcr, child, win, scale);
        gc.residual = m_residual;
        m_residual = outerResidual || m_residual;
        cairo_destroy(gcr);
        cairo_surface_set_device_offset(gc.surface.get(), 0, 0);
        ColorSetting px = render::pixelPart(item.color);
        if (!px.isIdentity()) render::applyColorSetting(gc.surface.get(), px);
        for (const Glow& glow : item.node->effects()) render::applyGlow(gc.surface.get(), glow, scale);
        ++m_stats.groupRenders;
    }
    // Drawn again in another piece of this frame, it is as exact as it was in the first.
    m_residual = m_residual || gc.residual;
    if (!gc.surface) return;
    Matrix targetFromSurface = render::translation(item.m.tx + gc.window.x0, item.m.ty + gc.window.y0);
    render::composite(cr, gc.surface.get(), targetFromSurface, render::compositeAlpha(item.color));
    ++m_stats.composites;
}

bool Renderer::renderToPng(Stage& stage, int width, int height, const std::string& file, std::string& error) {
    return renderToPng(*stage.root(), width, height, file, error);
}

bool Renderer::renderToPng(Node& node, int width, int height, const std::string& file, std::string& error) {
    if (width <= 0 || height <= 0 || width > MaxPngSide || height > MaxPngSide) {
        error = "png: size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
        return false;
    }
    double stageWidth = node.stage() ? node.stage()->width() : 1280;
    double stageHeight = node.stage() ? node.stage()->height() : 720;
    if (!(stageWidth > 0) || !(stageHeight > 0)) {
        error = "png: the stage has no size";
        return false;
    }
    render::SurfacePtr surface = render::makeSurface(width, height);
    if (!surface) {
        error = "png: cannot make an image of " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    double scale = std::min(width / stageWidth, height / stageHeight);
    cairo_translate(cr, (width - stageWidth * scale) / 2, (height - stageHeight * scale) / 2);
    cairo_rectangle(cr, 0, 0, stageWidth * scale, stageHeight * scale);
    cairo_clip(cr);
    render(cr, node, scale);
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(surface.get(), file.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        error = "png: cannot write " + file + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

bool renderToPng(Stage& stage, int width, int height, const std::string& file, std::string& error) {
    Renderer renderer(&stage.trace());
    return renderer.renderToPng(stage, width, height, file, error);
}

bool renderToPng(Node& node, int width, int height, const std::string& file, std::string& error) {
    Renderer renderer(node.stage() ? &node.stage()->trace() : nullptr);
    return renderer.renderToPng(node, width, height, file, error);
}

}  // namespace stage
