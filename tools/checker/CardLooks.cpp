/*
 * Finds the cards of a movie by the names of their children, draws card, picture and surroundings
 * off screen with cairo, and reports colours too alike and pictures that run past their disc.
 * CardLooks::judge collects the sites as paths, judges each as it stands, then again at the other
 * stop frames of the clips round it. For a site, judgeSite makes one View and uses it for every
 * rendering, so a pixel index means the same place in each and colours and distances can be worked
 * out on plain arrays. The live scene tree is changed on the way (visibility, frames) and put back
 * afterwards, so nothing else may use it meanwhile.
 */
#include "CardLooks.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "stage/movie/MovieData.h"
#include "stage/render/Renderer.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Node.h"

namespace checker {

namespace {

constexpr double CardPixels = 224;     // the card is judged drawn this wide (its art's own size)
constexpr double LargestScale = 4;
// The scale is held between these two: a card 40 units wide would need 5.6 and gets 4, one 1000
// wide would need 0.224 and gets 0.5.
constexpr double SmallestScale = 0.5;
constexpr int LargestSide = 2048;      // pixels of a picture judged, either way
constexpr int Opaque = 128;            // alpha from which a pixel counts as drawn
constexpr double InkNear = 15;         // delta E within which a colour is the outline ink
constexpr double OneColour = 12;       // delta E within which pixels are one colour of a picture
constexpr double NoiseShare = 0.002;   // colours rarer than this (edges blending) form no colour of their own
constexpr int ChamferStraight = 3;     // the distance of one pixel across, in the chamfer's units
constexpr int ChamferDiagonal = 4;
constexpr double Band = 12;            // pixels round a card whose colours are what it lies on

struct Lab {
    double l = 0, a = 0, b = 0;
};

double deltaE(const Lab& x, const Lab& y) {
    return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b));
}

// Takes sRGB channels from 0 to 255, undoes their gamma, goes through XYZ and divides by the white
// point, so that white comes out at about l = 100 with a and b near 0. Distances in Lab follow
// what the eye sees better than distances in RGB.
Lab labOf(double r, double g, double b) {
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    r = linear(r / 255), g = linear(g / 255), b = linear(b / 255);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return Lab{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Pixels within InkNear of this colour are left out by mainColours, so outlines shared by a card
// and its picture do not count as a colour they have in common.
const Lab kInk = labOf(0x3A, 0x2E, 0x39);

// One rendering of a node on its own: unpremultiplied colours, and whether each pixel is drawn.
struct Picture {
    int width = 0, height = 0;
    // All arrays run row by row, pixel (x, y) at y * width + x. A pixel that is not drawn holds 0
    // for its colour, which reads as black, so `drawn` must be asked first.
    std::vector<std::uint8_t> r, g, b;
    std::vector<bool> drawn;

    // Places outside the picture count as not drawn, so callers may step past an edge or ask for a
    // middle that lies beyond it.
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && drawn[y * width + x]; }
    Lab lab(std::size_t i) const { return labOf(r[i], g[i], b[i]); }
};

struct View {
    stage::Rect region;  // stage units
    double scale = 1;    // pixels per stage unit
    int width = 0, height = 0;
};

// Draws one node without its siblings, yet at the place and size it has on the stage.
Picture renderAlone(stage::Renderer& renderer, stage::Node& node, const View& view) {
    Picture p;
    p.width = view.width;
    p.height = view.height;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, view.width, view.height);
    cairo_t* cr = cairo_create(s);
    // Cairo applies the later call first, so a stage point is scaled and then shifted: x becomes
    // (x - region.x) * scale. That is why the shift is given in pixels.
    cairo_translate(cr, -view.region.x * view.scale, -view.region.y * view.scale);
    cairo_scale(cr, view.scale, view.scale);
    // The parent's matrix carries the node's coordinates to the stage, where the region is
    // measured. A root has no parent and needs none.
    if (const stage::Node* parent = node.parent()) {
        const stage::Matrix m = parent->stageMatrix();
        cairo_matrix_t cm;
        cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
        cairo_transform(cr, &cm);
    }
    renderer.render(cr, node, 1.0);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const std::size_t n = static_cast<std::size_t>(view.width) * view.height;
    p.r.assign(n, 0), p.g.assign(n, 0), p.b.assign(n, 0), p.drawn.assign(n, false);
    // Rows are `stride` bytes apart, which cairo may make more than the width needs. If the
    // surface could not be made the data is null and every pixel stays undrawn.
    for (int y = 0; data && y < view.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < view.width; ++x) {
            const std::uint32_t px = row[x];
            const unsigned a = px >> 24;
            const std::size_t i = static_cast<std::size_t>(y) * view.width + x;
            // Besides dropping faint edges, this keeps the divisions below from ever dividing by
            // zero.
            if (a < Opaque) continue;
            p.drawn[i] = true;
            // Cairo stores colours multiplied by their alpha, so this divides it out: a stored 64
            // at alpha 128 gives 64 * 255 / 128 = 127. The minimum keeps the result within a byte.
            p.r[i] = static_cast<std::uint8_t>(std::min(255u, ((px >> 16) & 255) * 255 / a));
            p.g[i] = static_cast<std::uint8_t>(std::min(255u, ((px >> 8) & 255) * 255 / a));
            p.b[i] = static_cast<std::uint8_t>(std::min(255u, (px & 255) * 255 / a));
        }
    }
    cairo_surface_destroy(s);
    return p;
}

struct Colour {
    Lab lab;
    int r = 0, g = 0, b = 0;
    double share = 0;
};

std::string hex(const Colour& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

std::string percent(double share) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.0f%%", share * 100);
    return buf;
}

std::string units(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// The colours that cover at least MainShare of a picture's drawn pixels, the
// ink of outlines left out: similar colours (the blend at an edge) are taken
// together with the most common colour near them.
std::vector<Colour> mainColours(const Picture& p) {
    // Works in two steps: pixels are counted in coarse buckets, then the buckets are gathered into
    // groups round the most common ones. The result runs by the size of each group's leading
    // bucket, not by share.
    struct Bucket {
        long count = 0;
        double r = 0, g = 0, b = 0;
    };
    std::map<int, Bucket> buckets;
    long total = 0;
    for (std::size_t i = 0; i < p.drawn.size(); ++i) {
        if (!p.drawn[i]) continue;
        if (deltaE(p.lab(i), kInk) < InkNear) continue;
        // Keeps the top five bits of each channel, so a bucket spans 8 levels: (200, 100, 50)
        // becomes 25, 12 and 6 and the key 25990. The sums keep the full values for the mean taken
        // below.
        Bucket& k = buckets[(p.r[i] >> 3) << 10 | (p.g[i] >> 3) << 5 | (p.b[i] >> 3)];
        ++k.count;
        k.r += p.r[i], k.g += p.g[i], k.b += p.b[i];
        ++total;
    }
    // Nothing drawn, or nothing but ink: there is no colour to judge, and the shares below would
    // divide by zero.
    if (total == 0) return {};
    struct Seed {
        long count;
        Colour colour;
    };
    std::vector<Seed> seeds;
    for (const auto& [key, k] : buckets) {
        // The pixels of a dropped bucket stay in `total`, so the shares need not add up to 1.
        if (k.count < NoiseShare * total) continue;
        Colour c;
        c.r = static_cast<int>(std::lround(k.r / k.count));
        c.g = static_cast<int>(std::lround(k.g / k.count));
        c.b = static_cast<int>(std::lround(k.b / k.count));
        c.lab = labOf(c.r, c.g, c.b);
        seeds.push_back({k.count, c});
    }
    // The most common colour must come first, because each seed not yet taken gathers the similar
    // ones after it.
    std::sort(seeds.begin(), seeds.end(), [](const Seed& x, const Seed& y) { return x.count > y.count; });
    std::vector<bool> taken(seeds.size(), false);
    std::vector<Colour> out;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        if (taken[i]) continue;
        long count = 0;
        for (std::size_t j = i; j < seeds.size(); ++j) {
            // Compared with the seed itself and not with the last colour taken, so a row of small
            // steps cannot lead a group far from where it began.
            if (taken[j] || deltaE(seeds[i].colour.lab, seeds[j].colour.lab) >= OneColour) continue;
            taken[j] = true;
            count += seeds[j].count;
        }
        Colour c = seeds[i].colour;
        c.share = static_cast<double>(count) / total;
        if (c.share >= CardLooks::MainShare) out.push_back(c);
    }
    return out;
}

// The card's disc: the pixels of one colour connected to its middle.
std::vector<bool> discOf(const Picture& card, int cx, int cy) {
    std::vector<bool> disc(card.drawn.size(), false);
    if (!card.at(cx, cy)) {
        // A card with nothing drawn at its middle has no disc: its whole face is the place.
        for (std::size_t i = 0; i < disc.size(); ++i) disc[i] = card.drawn[i];
        return disc;
    }
    // The fill compares each pixel with this middle colour, not with its neighbour, so a slow
    // gradient ends the disc once it has moved OneColour away.
    const Lab middle = card.lab(static_cast<std::size_t>(cy) * card.width + cx);
    std::deque<std::pair<int, int>> todo{{cx, cy}};
    // Pixels are marked when they are queued, not when they are taken out, so none enters the
    // queue twice.
    disc[static_cast<std::size_t>(cy) * card.width + cx] = true;
    while (!todo.empty()) {
        auto [x, y] = todo.front();
        todo.pop_front();
        const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            const int nx = x + dx[k], ny = y + dy[k];
            if (!card.at(nx, ny)) continue;
            const std::size_t i = static_cast<std::size_t>(ny) * card.width + nx;
            if (disc[i] || deltaE(card.lab(i), middle) >= OneColour) continue;
            disc[i] = true;
            todo.emplace_back(nx, ny);
        }
    }
    return disc;
}

// For every pixel, the distance to the nearest pixel of `mask` (a chamfer
// distance, in ChamferStraight units a pixel).
std::vector<int> distanceTo(const std::vector<bool>& mask, int w, int h) {
    // More than any real distance in the picture. With an empty mask every pixel keeps this value.
    const int far = (w + h) * ChamferDiagonal + 1;
    std::vector<int> d(mask.size());
    for (std::size_t i = 0; i < mask.size(); ++i) d[i] = mask[i] ? 0 : far;
    auto at = [&](int x, int y) -> int& { return d[static_cast<std::size_t>(y) * w + x]; };
    // This pass brings distances from the left and from above, the next one from the right and
    // from below. Each relies on its scan order, since it reads neighbours it has already settled.
    // A pixel two across and one down from the mask gets 3 + 4 = 7, about 2.3 pixels.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int& v = at(x, y);
            if (x > 0) v = std::min(v, at(x - 1, y) + ChamferStraight);
            if (y > 0) v = std::min(v, at(x, y - 1) + ChamferStraight);
            if (x > 0 && y > 0) v = std::min(v, at(x - 1, y - 1) + ChamferDiagonal);
            if (x + 1 < w && y > 0) v = std::min(v, at(x + 1, y - 1) + ChamferDiagonal);
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            int& v = at(x, y);
            if (x + 1 < w) v = std::min(v, at(x + 1, y) + ChamferStraight);
            if (y + 1 < h) v = std::min(v, at(x, y + 1) + ChamferStraight);
            if (x + 1 < w && y + 1 < h) v = std::min(v, at(x + 1, y + 1) + ChamferDiagonal);
            if (x > 0 && y + 1 < h) v = std::min(v, at(x - 1, y + 1) + ChamferDiagonal);
        }
    return d;
}

// A node counts as shown only if it and all its ancestors are visible.
bool shown(const stage::Node& node) {
    for (const stage::Node* n = &node; n; n = n->parent())
        if (!n->visible()) return false;
    return true;
}

// Follows child names separated by slashes and gives null as soon as one is not found. An empty
// path does not mean the root: it looks for a child with an empty name. The root must be owned by
// a shared_ptr for shared_from_this to work.
std::shared_ptr<stage::Node> nodeAt(stage::Node& root, const std::string& path) {
    std::shared_ptr<stage::Node> node = root.shared_from_this();
    std::size_t start = 0;
    while (node && start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        node = node->childByName(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return node;
}

std::string join(const std::string& path, const std::string& name) { return path.empty() ? name : path + "/" + name; }

// Where a card and its picture are, by their paths below the root.
struct Site {
    // Paths are kept instead of pointers, so judgeSite looks the nodes up afresh after each change
    // of frame.
    std::string card;  // the clip that holds `card`
    std::string pic;
};

// The digits at the end of a name, "12" for "btn12", or empty when there are none.
std::string trailingNumber(const std::string& name) {
    std::size_t i = name.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
    return name.substr(i);
}

// Searches depth first and keeps the first match. `found` must be empty on entry, since a filled
// one ends the search at every level.
void findNamed(const stage::Node& node, const std::string& path, const std::string& name, std::string& found) {
    for (const auto& child : node.children()) {
        if (!found.empty()) return;
        const std::string p = join(path, child->name());
        if (child->name() == name) {
            found = p;
            return;
        }
        findNamed(*child, p, name, found);
    }
}

void findSites(const stage::Node& root, const stage::Node& node, const std::string& path, std::vector<Site>& out) {
    for (const auto& child : node.children()) {
        const std::string p = join(path, child->name());
        // A `pic` of the clip's own comes before a numbered one elsewhere. A card for which
        // neither is found is left out and not reported.
        if (child->childByName("card")) {
            std::string pic;
            if (child->childByName("pic")) {
                pic = join(p, "pic");
            } else if (const std::string n = trailingNumber(child->name()); !n.empty()) {
                // Searched from the root, as the picture may lie in quite another branch than its
                // card.
                findNamed(root, "", "pic" + n, pic);
            }
            if (!pic.empty()) out.push_back(Site{p, pic});
        }
        findSites(root, *child, p, out);
    }
}

std::string parentPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool within(const std::string& path, const std::string& clip) {
    // The slash is part of the comparison, so "btn1" does not take in "btn10/pic".
    return path == clip || path.compare(0, clip.size() + 1, clip + "/") == 0;
}

std::vector<int> stopFrames(const stage::Clip& clip) {
    std::vector<int> frames;
    if (!clip.symbol()) return frames;
    for (const auto& [frame, actions] : clip.symbol()->actions)
        for (const stage::FrameAction& a : actions)
            if (a.kind == stage::FrameAction::Kind::Stop && frame <= clip.frameCount()) frames.push_back(frame);
    // Removes only neighbours that are equal, which is enough for several stops on one frame, as
    // these are added one after another.
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

// Judges one site as the tree stands now and adds what it finds to `out` under the name `object`.
// A card or picture that is missing, hidden or without size is passed over in silence, as a look
// at another frame may well lack it.
void judgeSite(stage::Renderer& renderer, stage::Node& root, const Site& site, const std::string& object,
               std::vector<CardLooks::Problem>& out) {
    auto holder = nodeAt(root, site.card);
    auto card = holder ? holder->childByName("card") : nullptr;
    auto pic = nodeAt(root, site.pic);
    if (!card || !pic || !shown(*card) || !shown(*pic)) return;
    const stage::Rect cb = card->boundsIn(nullptr);
    const stage::Rect pb = pic->boundsIn(nullptr);
    if (cb.empty() || pb.empty()) return;

    View view;
    view.scale = std::clamp(CardPixels / std::max(cb.width, cb.height), SmallestScale, LargestScale);
    // In stage units: the band in pixels turned back through the scale, with 2 units to spare. At
    // scale 2 that is 12 / 2 + 2 = 8 units, or 16 pixels.
    const double margin = Band / view.scale + 2;
    const double left = std::min(cb.x, pb.x) - margin, top = std::min(cb.y, pb.y) - margin;
    const double right = std::max(cb.right(), pb.right()) + margin, bottom = std::max(cb.bottom(), pb.bottom()) + margin;
    view.region = stage::Rect::make(left, top, right - left, bottom - top);
    // The limit cuts the area off and does not shrink it: the scale stays as it is, and what lies
    // past the right or bottom limit is not judged.
    view.width = std::clamp(static_cast<int>(std::ceil(view.region.width * view.scale)), 1, LargestSide);
    view.height = std::clamp(static_cast<int>(std::ceil(view.region.height * view.scale)), 1, LargestSide);

    const Picture cardPixels = renderAlone(renderer, *card, view);
    const Picture picPixels = renderAlone(renderer, *pic, view);
    long picCount = 0;
    for (bool d : picPixels.drawn) picCount += d ? 1 : 0;
    // Also keeps the share of the picture past the disc from dividing by zero.
    if (picCount == 0) return;

    // Contrast of picture and card.
    const std::vector<Colour> cardColours = mainColours(cardPixels);
    for (const Colour& p : mainColours(picPixels)) {
        for (const Colour& c : cardColours) {
            const double d = deltaE(p.lab, c.lab);
            // Each pair that is too near is a problem of its own, so one picture colour can be
            // reported against several colours of the card.
            if (d >= CardLooks::SameColour) continue;
            out.push_back({object, "contrast of picture and card: the picture's colour " + hex(p) + " (" + percent(p.share) +
                                       " of it) is too near the card's " + hex(c) + " (delta E " + units(d) +
                                       "; colours a child tells apart differ by " + units(CardLooks::SameColour) + ")"});
        }
    }

    // Contrast of card and backdrop: the card's own colour against what lies round it.
    if (!cardColours.empty()) {
        const Colour own = *std::max_element(cardColours.begin(), cardColours.end(),
                                             [](const Colour& a, const Colour& b) { return a.share < b.share; });
        const bool holderShown = holder->visible(), picShown = pic->visible();
        // Hiding the holder takes away the card and all else in that clip. The picture is hidden
        // by itself because a numbered one can lie outside the holder.
        holder->setVisible(false);
        pic->setVisible(false);
        Picture round = renderAlone(renderer, root, view);
        holder->setVisible(holderShown);
        pic->setVisible(picShown);
        // Kept are drawn pixels from just outside the card to 12 pixels away, which is 36 in
        // chamfer units. The card's own area has distance 0 and drops out, so what lay hidden
        // behind it does not count.
        const std::vector<int> fromCard = distanceTo(cardPixels.drawn, view.width, view.height);
        for (std::size_t i = 0; i < round.drawn.size(); ++i)
            round.drawn[i] = round.drawn[i] && fromCard[i] > 0 && fromCard[i] <= Band * ChamferStraight;
        for (const Colour& r : mainColours(round)) {
            const double d = deltaE(own.lab, r.lab);
            if (d >= CardLooks::SameColour) continue;
            out.push_back({object, "contrast of card and backdrop: the card's colour " + hex(own) + " is too near " + hex(r) +
                                       " (" + percent(r.share) + " of what lies round it; delta E " + units(d) + ")"});
        }
    }

    // A picture past its card's disc.
    const int cx = static_cast<int>((cb.x + cb.width / 2 - view.region.x) * view.scale);
    // Turns the middle of the card's bounds from stage units into pixels of the view.
    const int cy = static_cast<int>((cb.y + cb.height / 2 - view.region.y) * view.scale);
    const std::vector<int> distance = distanceTo(discOf(cardPixels, cx, cy), view.width, view.height);
    // 8 * 3 = 24 in chamfer units. A pixel equals one unit of card art as long as the scale was
    // not held at one of its limits.
    const int slack = static_cast<int>(CardLooks::DiscSlack * ChamferStraight);
    long past = 0;
    int farthest = 0;
    for (std::size_t i = 0; i < picPixels.drawn.size(); ++i) {
        if (!picPixels.drawn[i] || distance[i] <= slack) continue;
        ++past;
        farthest = std::max(farthest, distance[i]);
    }
    const double share = static_cast<double>(past) / picCount;
    // For a picture of 2000 pixels, 10 past the slack still pass and 11 are reported. The distance
    // told is measured from the disc's edge, without taking off the slack, and goes back to stage
    // units: 60 at scale 2 is 20 pixels, or 10 units.
    if (share > CardLooks::PastShare)
        out.push_back({object, "a picture past its card's disc: " + percent(share) + " of the picture lies outside the disc, up to " +
                                   units(farthest / static_cast<double>(ChamferStraight) / view.scale) +
                                   " stage units past its edge (keep it inside the round face in the card's middle)"});
}

}  // namespace

std::vector<CardLooks::Problem> CardLooks::judge(stage::Node& root) {
    std::vector<Problem> out;
    std::vector<Site> sites;
    findSites(root, root, "", sites);
    if (sites.empty()) return out;
    stage::Renderer renderer;
    for (const Site& s : sites) judgeSite(renderer, root, s, s.card, out);

    // The other looks where the clips that hold a card or its picture stop (a
    // pressed look, a second page of pictures), one clip at a time.
    std::set<std::string> holders;
    // A set, so that a clip holding several cards is stepped through its frames only once.
    for (const Site& s : sites) {
        holders.insert(s.card);
        // A picture directly below the root has no parent path. Nothing is added for it, as nodeAt
        // could not turn an empty path into the root.
        if (!parentPath(s.pic).empty()) holders.insert(parentPath(s.pic));
    }
    for (const std::string& h : holders) {
        auto clip = std::dynamic_pointer_cast<stage::Clip>(nodeAt(root, h));
        if (!clip) continue;
        const std::vector<int> frames = stopFrames(*clip);
        // A clip with a single stop is taken to have no look but the one at rest.
        if (frames.size() < 2) continue;
        const int rest = clip->currentFrame();
        const bool playing = clip->isPlaying();
        for (int f : frames) {
            if (f == rest) continue;
            // The other clips stay at rest meanwhile, so two clips that rest on one of their three
            // stops give 2 + 2 further looks, not every combination.
            clip->showFrame(f);
            for (const Site& s : sites)
                if (within(s.card, h) || within(s.pic, h))
                    judgeSite(renderer, root, s, s.card + " (" + h + " at frame " + std::to_string(f) + ")", out);
        }
        // Put back before the next clip is stepped, whose looks are judged with this one at rest.
        clip->showFrame(rest);
        if (playing) clip->play();
    }
    return out;
}

}  // namespace checker
