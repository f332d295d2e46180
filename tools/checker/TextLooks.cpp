/*
 * Judges a movie's texts in two stages that add to one list of gaps. First the texts placed by the
 * definitions are tested by layout alone; then, when a shown tree is given, its visible texts are
 * drawn into a coverage mask at their stage position and compared with the pictures under and
 * around them. The layout keys gathered in the first stage keep the second from repeating a
 * finding for an unchanged text. The mask has to be drawn before the backing and contrast checks,
 * because both read its letters and divide by their count.
 */
#include "TextLooks.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "shared/WordPairs.h"
#include "stage/render/Fonts.h"
#include "stage/render/Renderer.h"
#include "stage/scene/Node.h"
#include "stage/scene/TextField.h"

namespace checker {

namespace {

constexpr double FitSlack = 0.5;       // stage units a text's ink may pass its box (anti-aliasing)
constexpr double ReadableShare = 0.9;  // of a text's letter pixels that must reach MinTextContrast
constexpr int StrayPixels = 12;        // pixels from which a picture counts as near a text (not a rim)
constexpr int ClearMargin = 12;        // stage units between a text's letters and a picture over its backing
constexpr int LetterAlpha = 128;       // coverage from which a pixel is a letter's
constexpr double StageWidth = 1280, StageHeight = 720;
constexpr std::size_t LongestQuote = 60;  // bytes of a text shown in a gap

// Rounds to whole units, so 100.6 prints as 101. The checks compare the unrounded values, not
// these figures.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// The mask drops whatever stands above the 24 colour bits, and the padding keeps six digits:
// 0x1A2B becomes #001A2B.
std::string colourText(unsigned rgb) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFF);
    return buf;
}

// A text as a gap shows it: quoted, on one line, cut when long.
std::string quoted(const std::string& text) {
    // The limit counts bytes of the source text before line breaks are escaped, so a quote with
    // breaks in it can come out longer than LongestQuote.
    std::string out;
    for (char c : text.substr(0, LongestQuote)) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return "\"" + out + (text.size() > LongestQuote ? "...\"" : "\"");
}

// Bytes from 0x80 belong to UTF-8 characters beyond ASCII and count as parts of a word, so an
// accented letter does not look like a word's end. The cast is needed because isalnum is undefined
// for negative char values.
bool wordByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
}

// Each sRGB channel is made linear before the weighted sum. The weights add up to 1, so black
// gives 0 and white gives 1, from which contrastRatio gets its 1.05 / 0.05 = 21.
double luminance(unsigned rgb) {
    auto linear = [](unsigned channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((rgb >> 16) & 0xFF) + 0.7152 * linear((rgb >> 8) & 0xFF) +
           0.0722 * linear(rgb & 0xFF);
}

// What a definition lays out as: two with the same key fit alike.
std::string layoutKey(const stage::TextDef& d) {
    // The colour is left out on purpose of the key, as it has no part in the fit. The text is
    // appended outside the buffer, so its length cannot push the box or the flags out of the key.
    char buf[160];
    std::snprintf(buf, sizeof buf, "|%s|%g|%g,%g,%g,%g|%d|%d|%d|%d", d.font.c_str(), d.size, d.box.x, d.box.y,
                  d.box.width, d.box.height, static_cast<int>(d.align), static_cast<int>(d.valign), d.bold,
                  d.wrap);
    return d.text + buf;
}

// The drawn nodes of a shown tree in the order they are painted, bottom first.
void paintOrder(stage::Node& node, std::vector<stage::Node*>& out) {
    // A hidden or fully transparent node takes its whole subtree out, whatever the children's own
    // settings are.
    if (!node.visible() || node.alpha() <= 0) return;
    // A node's index in this list is its rank in the painting: the later checks compare these
    // indices to tell what lies under or over a text.
    if (node.kind() == stage::NodeKind::Shape || node.kind() == stage::NodeKind::Text) out.push_back(&node);
    for (const auto& child : node.children()) paintOrder(*child, out);
}

// Climbs from the node to `top` and puts each name in front; `top` itself is left out. A nameless
// node shows its kind in brackets, so a nameless piece in "card" reads as "card/(kind)".
std::string pathOf(const stage::Node& node, const stage::Node& top) {
    std::string path;
    for (const stage::Node* n = &node; n && n != &top; n = n->parent()) {
        const std::string name = n->name().empty() ? std::string("(") + n->kindName() + ")" : n->name();
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

// The text colour after the colour settings of the field and its ancestors.
unsigned shownColour(const stage::Node& field, unsigned rgb) {
    // The channels stay fractional until the end, so that rounding errors do not add up over a
    // deep tree.
    double c[3] = {static_cast<double>((rgb >> 16) & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
                   static_cast<double>(rgb & 0xFF)};
    // Goes from the field outwards and clamps at each level. Red 200 with multiply 0.5 and add 20
    // becomes 120; a parent that multiplies by 2 then makes it 240.
    for (const stage::Node* n = &field; n; n = n->parent()) {
        const stage::ColorSetting& s = n->colorSetting();
        c[0] = std::clamp(c[0] * s.multiply.red + s.add.red, 0.0, 255.0);
        c[1] = std::clamp(c[1] * s.multiply.green + s.add.green, 0.0, 255.0);
        c[2] = std::clamp(c[2] * s.multiply.blue + s.add.blue, 0.0, 255.0);
    }
    // The clamping above keeps each rounded channel within 0 to 255, so no channel spills into its
    // neighbour when shifted.
    return (static_cast<unsigned>(std::lround(c[0])) << 16) |
           (static_cast<unsigned>(std::lround(c[1])) << 8) | static_cast<unsigned>(std::lround(c[2]));
}

}  // namespace

// The lighter colour goes on top whatever the order of the arguments, so the ratio is at least 1.
// The 0.05 also keeps the division defined for black.
double contrastRatio(unsigned rgb, unsigned other) {
    const double a = luminance(rgb), b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// A text field as shown at rest: where its letters are, in whole stage pixels.
struct TextLooks::Shown {
    stage::TextField* field = nullptr;
    const stage::Node* shown = nullptr;  // the movie's root
    std::string path;
    // Points at the list that lives in checkShown, so a Shown must not outlast that call.
    const std::vector<stage::Node*>* painted = nullptr;
    std::size_t order = 0;  // its place in `painted`
    // The mask's rectangle on the stage. Pixel (0, 0) of `letters` lies at stage pixel (x0, y0).
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<unsigned char> letters;  // coverage of each pixel, width * height
    int letterPixels = 0;
    unsigned colour = 0;

    // Takes mask coordinates, not stage coordinates, and does not test the range: callers stay
    // within width and height.
    bool letterAt(int x, int y) const {
        return letters[static_cast<std::size_t>(y) * width + x] >= LetterAlpha;
    }
    // Hits are tested in the middle of a pixel, not on its corner: with x0 = 100, mask column 3 is
    // tested at 103.5.
    stage::Point centre(int x, int y) const { return stage::Point{x0 + x + 0.5, y0 + y + 0.5}; }
};

// Renderer and layout share one Fonts object, so the text measured and the pictures rendered rely
// on the same fonts. m_fonts is declared first in the class and therefore exists when the renderer
// is built.
TextLooks::TextLooks()
    : m_fonts(std::make_shared<stage::Fonts>()),
      m_renderer(std::make_unique<stage::Renderer>(nullptr, m_fonts)) {}

// Defined here, where Renderer is a complete type; the header only declares it, and the unique_ptr
// needs the full type to destroy it.
TextLooks::~TextLooks() = default;

// The state of the previous movie is dropped first, so one TextLooks can serve many movies in
// turn.
std::vector<Gap> TextLooks::check(const std::string& movie, const stage::MovieData& data,
                                  stage::Node* shown) {
    m_gaps.clear();
    m_defined.clear();
    // The ids are sorted so that the gaps come in the same order however the symbol container
    // iterates.
    std::vector<std::string> ids;
    for (const auto& entry : data.symbols) ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) {
        const stage::SymbolDef& def = data.symbols.at(id);
        for (std::size_t l = 0; l < def.layers.size(); ++l) {
            for (const stage::Keyframe& key : def.layers[l].keys) {
                if (key.empty || key.place.kind != stage::PlaceKind::Text) continue;
                const stage::Placement& p = key.place;
                // A nameless text is called by its layer, counted from 1: index 2 gives "layer 3".
                const std::string object =
                    "symbol " + id + ": " + (p.name.empty() ? "layer " + std::to_string(l + 1) : p.name);
                // Keys that only move a text place the same text again.
                if (!m_defined.insert(layoutKey(p.text)).second) continue;
                checkWords(movie, object, p.text.text);
                checkFit(movie, object, p.text);
            }
        }
    }
    // Has to follow the loop: checkShown looks up m_defined, which is complete only now.
    if (shown) checkShown(movie, *shown);
    return std::move(m_gaps);
}

void TextLooks::checkWords(const std::string& movie, const std::string& object, const std::string& text) {
    if (const std::string pair = wording::brokenWordPair(text); !pair.empty())
        m_gaps.push_back(
            Gap{movie, object,
                quoted(text) + " has \"" + pair + "\" (a word twice, or an article before an article)"});
}

// Works in the field's own units, before any scaling on the stage, so the result holds wherever
// the text is placed.
void TextLooks::checkFit(const std::string& movie, const std::string& object, const stage::TextDef& def) {
    if (def.text.empty()) return;
    const stage::TextLayout laid = m_fonts->layOut(def);
    const stage::Rect& box = def.box;
    const stage::Rect& ink = laid.ink;
    const std::size_t lines = laid.lineStarts.size();
    const std::string size = " at size " + number(def.size);
    // Both edges are tested rather than the widths, since ink can be narrower than its box and
    // still stick out on one side. In a box from 0 to 200, ink ending at 200.4 passes and at 200.6
    // is reported.
    if (ink.x < box.x - FitSlack || ink.right() > box.right() + FitSlack)
        m_gaps.push_back(Gap{movie, object,
                             quoted(def.text) + " is " + number(ink.width) + " units wide" + size +
                                 " in a box " + number(box.width) + " wide" +
                                 (def.wrap ? "" : " (one line: wrap=false)") +
                                 ": it is cut off at the sides"});
    if (ink.y < box.y - FitSlack || ink.bottom() > box.bottom() + FitSlack)
        m_gaps.push_back(
            Gap{movie, object,
                quoted(def.text) + (lines > 1 ? " takes " + std::to_string(lines) + " lines, " : " is ") +
                    number(ink.height) + " units high" + size + ", in a box " + number(box.height) +
                    " high: " + (lines > 1 ? "the lines that do not fit are cut off" : "it is cut off")});
    // A line that starts inside a word: the word was too long for the box's width.
    const std::string& t = laid.text;
    // A line start counts as a break only if word bytes stand on both sides. In "butterfly" a line
    // starting at 6 falls between "r" and "f" and is reported; after a space or a hyphen it is
    // not. Start 0 is the first line, and a start at the text's end has no letter after it.
    for (std::size_t start : laid.lineStarts) {
        if (start == 0 || start >= t.size() || !wordByte(t[start - 1]) || !wordByte(t[start])) continue;
        // Widens from the break in both directions to quote the whole word. A word spread over
        // three lines yields the same gap twice; VolumeChecker::run drops the duplicate.
        std::size_t from = start, to = start;
        while (from > 0 && wordByte(t[from - 1])) --from;
        while (to < t.size() && wordByte(t[to])) ++to;
        m_gaps.push_back(Gap{movie, object,
                             quoted(def.text) + " breaks the word \"" + t.substr(from, to - from) +
                                 "\" across two lines" + size + " in a box " + number(box.width) + " wide"});
    }
}

void TextLooks::checkShown(const std::string& movie, stage::Node& shown) {
    std::vector<stage::Node*> painted;
    paintOrder(shown, painted);
    // The top of the tree that `shown` hangs in, so the contrast check renders with the settings
    // of the ancestors too.
    stage::Node& root = *shown.root();
    for (std::size_t i = 0; i < painted.size(); ++i) {
        if (painted[i]->kind() != stage::NodeKind::Text) continue;
        auto* field = static_cast<stage::TextField*>(painted[i]);
        const stage::TextDef& def = field->format();
        // An empty text or a box without area has no letters to judge.
        if (def.text.empty() || def.box.width <= 0 || def.box.height <= 0) continue;
        Shown s;
        s.field = field;
        s.shown = &shown;
        s.path = pathOf(*field, shown);
        s.painted = &painted;
        s.order = i;
        // Code may have written a text of its own into the field.
        if (!m_defined.count(layoutKey(def))) {
            // The key is not added to m_defined here, so two fields into which code wrote the same
            // text are each reported under their own path.
            checkWords(movie, s.path, def.text);
            checkFit(movie, s.path, def);
        }

        // Stops here for a text with no letter pixel on the stage; the checks below divide by
        // letterPixels.
        if (!drawLetters(s, def) || s.letterPixels == 0) continue;
        s.colour = shownColour(*field, def.color);
        checkBacking(movie, s);
        checkContrast(movie, s, root);
    }
}

// Fills the mask fields of `s` and returns false when nothing of the text can be seen or the mask
// cannot be made. `s.field` must be set before the call.
bool TextLooks::drawLetters(Shown& s, const stage::TextDef& def) const {
    // Where the stage shows the letters: their ink, clipped by the box and the stage.
    const stage::Matrix m = s.field->stageMatrix();
    const stage::Rect ink = m_fonts->layOut(def).ink;
    const double left = std::max(ink.x, def.box.x), top = std::max(ink.y, def.box.y);
    const double right = std::min(ink.right(), def.box.right()),
                 bottom = std::min(ink.bottom(), def.box.bottom());
    if (right <= left || bottom <= top) return false;
    // Only the part of the ink inside the box is mapped. For a turned field this is the upright
    // rectangle around it, so the mask may hold empty corners.
    const stage::Rect onStage = m.applyToRect(stage::Rect::make(left, top, right - left, bottom - top));
    // Rounds outwards so that pixels touched only in part are kept: ink from 10.3 to 20.2 gives x0
    // = 10 and a width of 11.
    s.x0 = static_cast<int>(std::floor(std::max(0.0, onStage.x)));
    s.y0 = static_cast<int>(std::floor(std::max(0.0, onStage.y)));
    s.width = static_cast<int>(std::ceil(std::min(StageWidth, onStage.right()))) - s.x0;
    s.height = static_cast<int>(std::ceil(std::min(StageHeight, onStage.bottom()))) - s.y0;
    // Text beyond an edge ends up here: one that starts at x 1300 has its right side cut to 1280
    // and gets a width of -20.
    if (s.width <= 0 || s.height <= 0) return false;
    // An A8 surface holds one byte of coverage for each pixel, which is just what letterAt
    // compares; the text's colour plays no part.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, s.width, s.height);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        // Cairo hands back an error surface rather than null, so it is released like any other.
        cairo_surface_destroy(mask);
        return false;
    }
    cairo_t* cr = cairo_create(mask);
    // Cairo applies the transform added last to the coordinates first: a point goes through the
    // field's matrix to the stage, and then by this shift into the mask. Swapping the two calls
    // would scale the shift as well.
    cairo_translate(cr, -s.x0, -s.y0);
    const cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
    cairo_transform(cr, &cm);
    m_fonts->drawText(cr, def);
    cairo_destroy(cr);
    // Cairo may hold back drawing; the pixels may be read only after the flush.
    cairo_surface_flush(mask);
    const unsigned char* data = cairo_image_surface_get_data(mask);
    // Rows can be padded, so they are stepped by the stride here, while `letters` is packed to
    // exactly the width.
    const int stride = cairo_image_surface_get_stride(mask);
    s.letters.assign(static_cast<std::size_t>(s.width) * s.height, 0);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const unsigned char a = data[y * stride + x];
            s.letters[static_cast<std::size_t>(y) * s.width + x] = a;
            if (a >= LetterAlpha) ++s.letterPixels;
        }
    cairo_surface_destroy(mask);
    return true;
}

// Finds the picture that carries the text, then reports letters that miss it and pictures that
// crowd it. Both parts rely on hit tests at pixel centres.
void TextLooks::checkBacking(const std::string& movie, const Shown& s) {
    const std::vector<stage::Node*>& painted = *s.painted;
    // The topmost picture painted before the text at a stage point, as its place in
    // the paint order, or -1 for the bare stage.
    auto topmostUnder = [&](stage::Point p, std::size_t below) -> long {
        // Counts down from below - 1 without the unsigned index passing zero. Only shapes are
        // considered, so another text under this one is never taken for its backing.
        for (std::size_t j = below; j-- > 0;)
            if (painted[j]->kind() == stage::NodeKind::Shape && painted[j]->hitTest(p, true))
                return static_cast<long>(j);
        return -1;
    };
    // The backing: the picture under most of the letters.
    std::map<long, int> underLetters;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.letterAt(x, y)) ++underLetters[topmostUnder(s.centre(x, y), s.order)];
    long backing = -1;
    int most = 0;
    // The keys run upwards and only a larger count replaces the choice, so on a tie the picture
    // painted lower wins, and the bare stage before any picture.
    for (const auto& [at, pixels] : underLetters)
        if (pixels > most) most = pixels, backing = at;
    // Up to 11 letter pixels on the bare stage pass as a rim. With 400 letter pixels, 40 of them
    // bare, the gap says 10%.
    if (backing >= 0 && underLetters[-1] >= StrayPixels)
        m_gaps.push_back(Gap{movie, s.path,
                             quoted(s.field->text()) + " runs off its backing " +
                                 pathOf(*painted[backing], *s.shown) + " (" +
                                 number(100.0 * underLetters[-1] / s.letterPixels) +
                                 "% of its letters lie on the bare stage)"});
    // A text that lies mostly on the bare stage has no backing, so there is nothing to measure the
    // neighbours against.
    if (backing < 0) return;

    // Pictures painted over the backing keep clear of the letters by a margin.
    std::map<long, int> near;
    // The searched area is the mask's rectangle widened by the margin and cut at the stage, not an
    // outline of each letter: a mask from 100 to 300 is searched from 88 to 312.
    const int x0 = std::max(0, s.x0 - ClearMargin), y0 = std::max(0, s.y0 - ClearMargin);
    const int x1 = std::min(static_cast<int>(StageWidth), s.x0 + s.width + ClearMargin);
    const int y1 = std::min(static_cast<int>(StageHeight), s.y0 + s.height + ClearMargin);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Passing s.order leaves out pictures painted after the text. Of the rest, only the
            // topmost at each pixel counts, and only if it was painted after the backing.
            const long at = topmostUnder(stage::Point{x + 0.5, y + 0.5}, s.order);
            if (at > backing) ++near[at];
        }
    std::string list;
    for (const auto& [at, pixels] : near) {
        if (pixels < StrayPixels) continue;
        list += (list.empty() ? "" : ", ") + pathOf(*painted[at], *s.shown);
    }
    if (!list.empty())
        m_gaps.push_back(
            Gap{movie, s.path,
                quoted(s.field->text()) + " has " + list + " within " + std::to_string(ClearMargin) +
                    " units of its letters: a text stands clear of the pictures, on its backing " +
                    pathOf(*painted[backing], *s.shown)});
}

// Renders the scene without the text into a picture that covers the same rectangle as the mask,
// then compares the text's colour with the pixel under each letter pixel.
void TextLooks::checkContrast(const std::string& movie, const Shown& s, stage::Node& root) {
    // What lies under the text: the picture without it and without what is painted after it.
    std::vector<stage::Node*> hidden;
    for (std::size_t j = s.order; j < s.painted->size(); ++j) {
        stage::Node* n = (*s.painted)[j];
        // Nodes already hidden are not listed, so the restoring below cannot turn on something
        // that was off before.
        if (!n->visible()) continue;
        n->setVisible(false);
        hidden.push_back(n);
    }
    cairo_surface_t* under = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.width, s.height);
    if (cairo_surface_status(under) != CAIRO_STATUS_SUCCESS) {
        for (stage::Node* n : hidden) n->setVisible(true);
        cairo_surface_destroy(under);
        return;
    }
    cairo_t* cr = cairo_create(under);
    cairo_set_source_rgb(cr, 1, 1, 1);  // the stage's own paper
    cairo_paint(cr);
    cairo_translate(cr, -s.x0, -s.y0);
    // The rectangle and the shift match those of drawLetters, so pixel (x, y) here lies under
    // pixel (x, y) of the mask.
    m_renderer->render(cr, root, 1, stage::Rect::make(s.x0, s.y0, s.width, s.height));
    cairo_destroy(cr);
    cairo_surface_flush(under);
    // Visibility is given back before the pixels are judged, so the returns below leave the scene
    // as it was.
    for (stage::Node* n : hidden) n->setVisible(true);

    const unsigned char* data = cairo_image_surface_get_data(under);
    const int stride = cairo_image_surface_get_stride(under);
    std::map<unsigned, int> poor;  // colours under letters that do not reach the contrast, by pixels
    int poorPixels = 0;
    // Remembers the ratio for each colour, since a flat backing repeats one colour over many
    // pixels and the luminance needs costly powers.
    std::map<unsigned, double> ratios;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            if (!s.letterAt(x, y)) continue;
            unsigned px;
            // An RGB24 pixel is a 32-bit word in the machine's byte order with an unused top byte.
            // It is copied to respect alignment and aliasing, then masked to the colour.
            std::memcpy(&px, data + y * stride + x * 4, sizeof px);
            const unsigned rgb = px & 0xFFFFFF;
            auto seen = ratios.find(rgb);
            const double ratio =
                seen != ratios.end() ? seen->second : (ratios[rgb] = contrastRatio(s.colour, rgb));
            if (ratio < MinTextContrast) {
                ++poor[rgb];
                ++poorPixels;
            }
        }
    cairo_surface_destroy(under);
    // Soft edges and small details may fail: of 1000 letter pixels, 90 poor ones pass and 110 are
    // reported.
    if (poorPixels <= (1 - ReadableShare) * s.letterPixels) return;
    // `poor` cannot be empty here, as at least one poor pixel was counted. The gap names the poor
    // colour with the most pixels, while its percentage covers all poor colours together.
    const auto most = std::max_element(poor.begin(), poor.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    char ratio[32], least[32];
    std::snprintf(ratio, sizeof ratio, "%.1f", ratios[most->first]);
    std::snprintf(least, sizeof least, "%g", MinTextContrast);
    m_gaps.push_back(
        Gap{movie, s.path,
            quoted(s.field->text()) + " in " + colourText(s.colour) + " on " + colourText(most->first) +
                ": contrast " + ratio + ":1 under " + number(100.0 * poorPixels / s.letterPixels) +
                "% of its letters, where a text needs at least " + least + ":1 against what lies under it"});
}

}  // namespace checker
