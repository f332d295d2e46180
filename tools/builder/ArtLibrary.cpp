/*
 * Turns a picture reference with chosen parameters into a finished SVG document. parseArtRef reads
 * the reference, load reads a template and splits it into literal and parameter pieces, and
 * instantiate checks the parameters, joins the pieces and passes the result through the stage's
 * SVG reader. Templates are cached by picture name and finished documents by the full reference,
 * failures included, so a file is read only once. The palette has to be set before the first load,
 * because a template's own colours are checked only while it is read.
 */
#include "ArtLibrary.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "SourceText.h"
#include "stage/render/ShapeArt.h"

namespace builder {

namespace {

// The name is later joined to the art folder as a path. Dots and a leading slash are refused, so
// it can spell neither ".." nor an absolute path; a double slash is refused because it would give
// one file a second name.
bool isArtName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.back() == '/') return false;
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // bytes outside ASCII.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/')) return false;
    return name.find("//") == std::string::npos;
}

// Leaves out the characters that references and templates use as syntax (braces, comma, colon and
// equals sign), so a name can never be mistaken for a separator.
bool isParamName(const std::string& s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// The sides of its viewBox that a picture draws past: what lies beyond them
// is cut off wherever the picture is shown. The picture is drawn with a long
// side of 256 pixels on a canvas of twice its size; a pixel counts when it is
// clearly drawn (not the faint edge of a line that ends on the side) and lies
// wholly outside.
std::vector<std::string> sidesDrawnPast(const stage::ShapeArt& art) {
    const stage::Rect b = art.bounds();
    const double longSide = std::max(b.width, b.height);
    // Written as a negation so that a NaN size is turned away along with an empty one, before the
    // division below.
    if (!(longSide > 0)) return {};
    // A 100 by 50 box gives scale 2.56, so w = 256 and h = 128; the margins are 128 and 64 and the
    // canvas is 512 by 256.
    const double scale = 256 / longSide;
    // A very thin picture would round to 0 pixels, so each side is kept at 1 or more.
    const int w = std::max(1, static_cast<int>(std::lround(b.width * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(b.height * scale)));
    const int mx = w / 2, my = h / 2;
    // An A8 surface stores only how opaque each pixel is, which is all this check needs; colours
    // play no part.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w + 2 * mx, h + 2 * my);
    // Cairo hands back an error surface rather than null, and that must be destroyed too. The
    // result then names no sides, so a failed check costs a warning and not the build.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    // Cairo applies these to the drawing in reverse order: the box's corner moves to the origin,
    // the picture is scaled, and the margin is added. The corner thus lands on pixel mx,my.
    cairo_translate(cr, mx, my);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -b.x, -b.y);
    art.render(cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows can be padded, so a row starts at y * stride and not at y times the width.
    const int stride = cairo_image_surface_get_stride(surface);
    // Opacity runs from 0 to 255, so a pixel counts from 97 up.
    constexpr unsigned char Drawn = 96;
    const auto drawn = [&](int x, int y) {
        return data[static_cast<std::ptrdiff_t>(y) * stride + x] > Drawn;
    };
    bool left = false, right = false, top = false, bottom = false;
    for (int y = 0; y < h + 2 * my; ++y)
        for (int x = 0; x < w + 2 * mx; ++x) {
            if (!drawn(x, y)) continue;
            // The box covers columns mx to mx + w - 1. The one column or row just outside each
            // side is passed over, so a rounded edge does not count: on the left, counting starts
            // at mx - 2. A pixel beyond a corner marks two sides.
            left |= x < mx - 1;
            right |= x > mx + w;
            top |= y < my - 1;
            bottom |= y > my + h;
        }
    // A side the picture covers from end to end (a backdrop's sky or ground)
    // runs on past the viewBox on purpose.
    bool leftBleeds = true, rightBleeds = true, topBleeds = true, bottomBleeds = true;
    // Looks at the outermost pixels inside the box; a single undrawn one is enough to say that the
    // side is not covered from end to end.
    for (int y = my; y < my + h; ++y) {
        leftBleeds &= drawn(mx, y);
        rightBleeds &= drawn(mx + w - 1, y);
    }
    for (int x = mx; x < mx + w; ++x) {
        topBleeds &= drawn(x, my);
        bottomBleeds &= drawn(x, my + h - 1);
    }
    left &= !leftBleeds, right &= !rightBleeds, top &= !topBleeds, bottom &= !bottomBleeds;
    cairo_surface_destroy(surface);
    std::vector<std::string> sides;
    if (left) sides.push_back("left");
    if (right) sides.push_back("right");
    if (top) sides.push_back("top");
    if (bottom) sides.push_back("bottom");
    return sides;
}

int lineOf(const std::string& text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(std::min(offset, text.size())), '\n'));
}

}  // namespace

// Quotes, angle brackets and ampersands are refused because values are pasted into the SVG text as
// they are. An empty value passes. A comma passes too, though parseArtRef splits at commas, so
// there it can only appear in a template's default.
bool isSafeParamValue(const std::string& value) {
    if (value.size() > 100) return false;
    for (char c : value)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '#' || c == '.' || c == '-' || c == '+' || c == '%' ||
              c == ' ' || c == ',' || c == '_'))
            return false;
    return true;
}

std::string ArtRef::key() const {
    // A reference with empty braces, "things/balloon{}", gets the same key as "things/balloon" and
    // so shares its cached document.
    if (params.empty()) return name;
    std::string k = name + "{";
    bool first = true;
    for (const auto& [n, v] : params) {
        if (!first) k += ",";
        k += n + "=" + v;
        first = false;
    }
    return k + "}";
}

// Reads "name" or "name{a=1,b=2}". `why` is written only when the result is null.
std::optional<ArtRef> parseArtRef(const std::string& text, std::string& why) {
    ArtRef ref;
    std::size_t brace = text.find('{');
    ref.name = text.substr(0, brace);
    if (!isArtName(ref.name)) {
        why = "\"" + ref.name + "\" is not a picture name (a path inside art/ without \".svg\", such as things/balloon)";
        return std::nullopt;
    }
    if (brace == std::string::npos) return ref;
    if (text.back() != '}') {
        why = "the parameters of picture " + ref.name + " must end with \"}\"";
        return std::nullopt;
    }
    // The text ends with a "}" that lies after the opening brace, so its size is at least brace +
    // 2 and the subtraction cannot wrap round.
    std::string inner = text.substr(brace + 1, text.size() - brace - 2);
    std::size_t start = 0;
    // The `<=` gives a trailing comma one more round: "a=1," leaves an empty part, which is
    // refused below. Empty braces skip the loop and mean no parameters.
    while (start <= inner.size() && !inner.empty()) {
        std::size_t comma = inner.find(',', start);
        std::string part = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::size_t eq = part.find('=');
        if (eq == std::string::npos || !isParamName(part.substr(0, eq))) {
            why = "\"" + part + "\" in the parameters of " + ref.name + " is not name=value";
            return std::nullopt;
        }
        // Splits at the first "="; a second one stays in the value and is refused there.
        std::string name = part.substr(0, eq), value = part.substr(eq + 1);
        if (!isSafeParamValue(value)) {
            why = "parameter " + name + " of " + ref.name + ": \"" + value +
                  "\" may only hold letters, digits, spaces and # . , - + % _";
            return std::nullopt;
        }
        if (ref.params.count(name)) {
            why = "parameter " + name + " of " + ref.name + " is given twice";
            return std::nullopt;
        }
        ref.params[name] = value;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return ref;
}

ArtLibrary::ArtLibrary(std::filesystem::path artDir, Diagnostics& diag, std::function<std::string(const std::string&)> show)
    : m_dir(std::move(artDir)), m_diag(diag), m_show(std::move(show)) {}

std::vector<std::string> ArtLibrary::allNames() const {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms do not throw. A missing folder gives an empty list, and an error on the
    // way ends the walk with the names found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(m_dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || it->path().extension() != ".svg") continue;
        // generic_string writes forward slashes on each platform, as picture names need them.
        std::string rel = std::filesystem::relative(it->path(), m_dir, fileError).generic_string();
        if (fileError || rel.size() < 5) continue;
        // Cuts off ".svg": "things/balloon.svg" becomes "things/balloon".
        names.push_back(rel.substr(0, rel.size() - 4));
    }
    // The order in which a directory is walked is unspecified, so sorting makes the list
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// The pointer stays good while further pictures load, because a std::map does not move its
// entries.
const std::vector<ArtLibrary::Param>* ArtLibrary::paramsOf(const std::string& name, const SourcePos& use) {
    const Template* t = load(name, use);
    return t ? &t->params : nullptr;
}

const ArtLibrary::Template* ArtLibrary::load(const std::string& name, const SourcePos& use) {
    auto found = m_templates.find(name);
    // A picture that failed before gives null here without a second report.
    if (found != m_templates.end()) return found->second.ok ? &found->second : nullptr;
    // The entry is made before the file is read, with `ok` still false, so each early return below
    // leaves the failure remembered.
    Template& t = m_templates[name];
    const std::string rel = "art/" + name + ".svg";
    std::ifstream in(m_dir / (name + ".svg"), std::ios::binary);
    if (!in) {
        // Reported at the use, since there is no file to point to; the later errors point into the
        // picture itself.
        m_diag.error(use, "there is no picture " + name + " (" + m_show(rel) + " does not exist)");
        return nullptr;
    }
    std::ostringstream all;
    all << in.rdbuf();
    if (!isUtf8(all.str())) {
        m_diag.error(SourcePos{m_show(rel), 0}, "the picture is not UTF-8 text");
        return nullptr;
    }
    if (!parseTemplate(rel, all.str(), t)) return nullptr;
    // Looks at the raw text, so the colours written as parameter defaults are checked as well.
    lintColors(rel, all.str());
    t.ok = true;
    return &t;
}

// Splits the text at its parameters: fill="{{body:#E60027}}"/> gives a literal piece, the
// parameter piece "body" and another literal piece, and lists "body" once with its default. After
// a failure `t` may be half filled, but load never marks it ok.
bool ArtLibrary::parseTemplate(const std::string& file, const std::string& text, Template& t) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t open = text.find("{{", pos);
        if (open == std::string::npos) {
            t.pieces.push_back({text.substr(pos), false});
            break;
        }
        if (open > pos) t.pieces.push_back({text.substr(pos, open - pos), false});
        std::size_t close = text.find("}}", open + 2);
        SourcePos at{m_show(file), lineOf(text, open)};
        if (close == std::string::npos) {
            m_diag.error(at, "a parameter \"{{\" without its closing \"}}\"");
            return false;
        }
        std::string inside = text.substr(open + 2, close - open - 2);
        std::size_t colon = inside.find(':');
        Param p;
        p.name = inside.substr(0, colon);
        if (colon != std::string::npos) {
            p.hasDefault = true;
            p.fallback = inside.substr(colon + 1);
        }
        if (!isParamName(p.name)) {
            m_diag.error(at, "\"" + p.name + "\" is not a parameter name (letters, digits, - and _)");
            return false;
        }
        if (p.hasDefault && !isSafeParamValue(p.fallback)) {
            m_diag.error(at, "the default of parameter " + p.name + " may only hold letters, digits, spaces and # . , - + % _");
            return false;
        }
        // A parameter may occur many times but is listed once. Its default may stand at any one of
        // them: in {{body}} followed by {{body:#E60027}}, the default serves both. Repeating the
        // same default is allowed, a different one is an error.
        auto same = std::find_if(t.params.begin(), t.params.end(), [&](const Param& q) { return q.name == p.name; });
        if (same == t.params.end()) {
            t.params.push_back(p);
        } else if (p.hasDefault && (!same->hasDefault || same->fallback != p.fallback)) {
            if (same->hasDefault) {
                m_diag.error(at, "parameter " + p.name + " has two defaults (" + same->fallback + " and " + p.fallback + ")");
                return false;
            }
            *same = p;
        }
        t.pieces.push_back({p.name, true});
        pos = close + 2;
    }
    if (text.find("viewBox") == std::string::npos) {
        m_diag.error(SourcePos{m_show(file), 1},
                     "the picture has no viewBox: give one, with the registration point at 0,0");
        return false;
    }
    return true;
}

void ArtLibrary::lintColors(const std::string& file, const std::string& text) {
    // Without a palette there is nothing to compare with, so no colour is reported.
    if (m_palette.empty()) return;
    // Seven characters are "#" and six digits. Adding to i, instead of subtracting from the
    // unsigned size, keeps texts shorter than that from wrapping round.
    for (std::size_t i = 0; i + 7 <= text.size(); ++i) {
        if (text[i] != '#') continue;
        auto c = parseColor(text.substr(i, 7));
        // A further hex digit means a longer run, such as "#2D63FA80", which is not a six-digit
        // colour and is skipped.
        if (!c || (i + 7 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 7])))) continue;
        if (!m_palette.count(*c))
            m_diag.warning(SourcePos{m_show(file), lineOf(text, i)},
                           "colour " + colorText(*c) + " is not in the volume's palette (volume.txt)");
    }
}

std::optional<std::string> ArtLibrary::instantiate(const ArtRef& ref, const SourcePos& use) {
    const std::string key = ref.key();
    auto cached = m_instances.find(key);
    if (cached != m_instances.end()) {
        // The cause was reported the first time; this adds each further place that uses the same
        // broken reference.
        if (!cached->second) m_diag.error(use, "picture " + key + " cannot be used (see above)");
        return cached->second;
    }
    const Template* t = load(ref.name, use);
    if (!t) {
        m_instances[key] = std::nullopt;
        return std::nullopt;
    }
    // Problems are collected through both loops before giving up, so one run shows all the wrong
    // and missing parameters of this use.
    bool good = true;
    for (const auto& given : ref.params) {
        const std::string& name = given.first;
        const std::string& value = given.second;
        bool known = std::any_of(t->params.begin(), t->params.end(), [&](const Param& p) { return p.name == name; });
        if (!known) {
            std::string names;
            for (const Param& p : t->params) names += (names.empty() ? "" : ", ") + p.name;
            m_diag.error(use, "picture " + ref.name + " has no parameter " + name +
                                  (names.empty() ? " (it has none)" : " (it has " + names + ")"));
            good = false;
        }
        // Values that are not colours, such as numbers or words, give nothing here and pass
        // without a palette check.
        auto color = parseColor(value);
        if (color && !m_palette.empty() && !m_palette.count(*color))
            m_diag.warning(use, "colour " + value + " is not in the volume's palette (volume.txt)");
    }
    for (const Param& p : t->params) {
        if (!p.hasDefault && !ref.params.count(p.name)) {
            m_diag.error(use, "picture " + ref.name + " needs a value for its parameter " + p.name);
            good = false;
        }
    }
    if (!good) {
        m_instances[key] = std::nullopt;
        return std::nullopt;
    }
    std::string svg;
    for (const Piece& piece : t->pieces) {
        if (!piece.param) {
            svg += piece.text;
            continue;
        }
        auto given = ref.params.find(piece.text);
        if (given != ref.params.end()) {
            svg += given->second;
        } else {
            // This search always finds an entry: parseTemplate lists each parameter it makes a
            // piece for, and the loop above has refused a use that leaves out a parameter without
            // a default.
            auto p = std::find_if(t->params.begin(), t->params.end(), [&](const Param& q) { return q.name == piece.text; });
            svg += p->fallback;
        }
    }
    std::string error;
    const auto art = stage::ShapeArt::fromSvg(svg, &error);
    if (!art) {
        m_diag.error(SourcePos{m_show("art/" + ref.name + ".svg"), 0},
                     "the SVG reader refuses the picture" + (error.empty() ? std::string() : ": " + error) +
                         " (used as " + key + " at " + use.text() + ")");
        m_instances[key] = std::nullopt;
        return std::nullopt;
    }
    // Done for the first accepted use only, so a picture used in ten colourings is drawn and
    // warned about once.
    if (!t->edgesChecked) {
        t->edgesChecked = true;
        const std::vector<std::string> sides = sidesDrawnPast(*art);
        if (!sides.empty()) {
            std::string list;
            // Joins the sides as prose: three of them read "left, right and top", two read "left
            // and top".
            for (std::size_t i = 0; i < sides.size(); ++i)
                list += (i == 0 ? "" : i + 1 == sides.size() ? " and " : ", ") + sides[i];
            m_diag.warning(SourcePos{m_show("art/" + ref.name + ".svg"), 1},
                           "the picture draws past its viewBox on the " + list + ", where it is cut off");
        }
    }
    m_instances[key] = svg;
    return svg;
}

}  // namespace builder
