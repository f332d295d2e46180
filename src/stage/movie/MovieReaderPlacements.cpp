/*
 * Reads what a keyframe places: a symbol, shape or text with its transform, colour setting, tween
 * and glows. readPlacement() stops at the first fault and returns false with the reason in `why`,
 * passing on the reasons of the text and colour readers, and the caller then drops the whole
 * keyframe. It needs m_symbolIds, m_movie->shapes and m_skippedShapes to be filled beforehand.
 * Glows go through readEffects() afterwards, which reports its own problems, so a bad glow costs
 * only itself. Unknown keys are reported in a separate pass and reject nothing.
 */
#include <string>
#include <utility>

#include "stage/movie/MovieReader.h"

namespace stage::reader {

// Runs after readPlacement() has accepted the placement, so a dropped keyframe gives one line and
// not a further one per odd key. The keys inside "glow" and "effects" are checked in
// readEffects().
void MovieReader::unknownPlacementKeys(const std::string& where, const Json& place) {
    unknownKeys(where, place,
                {"symbol", "shape", "text", "name", "x", "y", "scaleX", "scaleY", "rotation", "alpha", "visible", "color",
                 "glow", "effects", "takesPointer", "childrenTakePointer", "tween"});
    Fields f(place);
    if (const Json* text = f.find("text"))
        unknownKeys(where + "text: ", *text,
                    {"text", "font", "size", "color", "box", "align", "valign", "bold", "wrap"});
    if (const Json* color = f.find("color")) {
        unknownKeys(where + "color: ", *color, {"multiply", "add", "tint", "amount"});
        Fields cf(*color);
        for (const char* part : {"multiply", "add"})
            if (const Json* channels = cf.find(part))
                unknownKeys(where + "color: " + part + ": ", *channels, {"red", "green", "blue", "alpha"});
    }
}

bool MovieReader::readPlacement(const Json& v, Placement& p, std::string& why) {
    if (!v.is_object()) {
        why = "place " + describe(v) + " is not an object";
        return false;
    }
    Fields f(v);
    const Json* symbol = f.find("symbol");
    const Json* shape = f.find("shape");
    const Json* text = f.find("text");
    // A key counts as soon as it is present, whatever its value: a null "symbol" next to a good
    // "shape" makes two kinds and is refused.
    int kinds = (symbol ? 1 : 0) + (shape ? 1 : 0) + (text ? 1 : 0);
    if (kinds == 0) {
        why = "places nothing (no symbol, shape or text)";
        return false;
    }
    if (kinds > 1) {
        why = "names more than one of symbol, shape and text";
        return false;
    }
    if (symbol || shape) {
        const Json* ref = symbol ? symbol : shape;
        const auto* id = ref->get_ptr<const std::string*>();
        const char* what = symbol ? "symbol" : "shape";
        if (!id) {
            why = std::string(what) + " " + describe(*ref) + " is not a string";
            return false;
        }
        // Looked up among the ids and not in m_movie->symbols, which at this point holds only the
        // symbols already read.
        if (symbol && !m_symbolIds.count(*id)) {
            why = "unknown symbol " + inQuotes(*id);
            return false;
        }
        if (shape && !m_movie->shapes.count(*id)) {
            // Either way the keyframe is lost; the set only decides the wording, so that a reader
            // of the log knows whether to mend the shape or the reference.
            why = (m_skippedShapes.count(*id) ? "shape " + inQuotes(*id) + " could not be used"
                                              : "unknown shape " + inQuotes(*id));
            return false;
        }
        p.kind = symbol ? PlaceKind::Symbol : PlaceKind::Shape;
        p.ref = *id;
    } else {
        p.kind = PlaceKind::Text;
        if (!readText(*text, p.text, why)) return false;
    }

    const double C = limits::MaxCoordinate, S = limits::MaxScale;
    // The chain stops at the first bad field, so f.why() speaks of that one. Fields before it have
    // already been written to `p`, which is why a caller must throw `p` away when this returns
    // false. Absent fields keep their defaults. Scales may be negative, alpha may not.
    bool ok = f.string("name", limits::MaxTextBytes, p.name) && f.number("x", -C, C, p.x) &&
              f.number("y", -C, C, p.y) && f.number("scaleX", -S, S, p.scaleX) && f.number("scaleY", -S, S, p.scaleY) &&
              f.number("rotation", -C, C, p.rotation) && f.number("alpha", 0, 1, p.alpha) &&
              f.boolean("visible", p.visible) && f.boolean("takesPointer", p.takesPointer) &&
              f.boolean("childrenTakePointer", p.childrenTakePointer);
    if (!ok) {
        why = f.why();
        return false;
    }
    if (const Json* color = f.find("color")) {
        if (!readColorSetting(*color, p.color, why)) return false;
    }
    if (const Json* tween = f.find("tween")) {
        const auto* name = tween->get_ptr<const std::string*>();
        // Names are compared exactly, so "Linear" is refused. A tween that is not a string leaves
        // `name` null, matches nothing and ends in the same message.
        static const std::pair<const char*, Ease> names[] = {
            {"none", Ease::None}, {"linear", Ease::Linear}, {"in", Ease::In}, {"out", Ease::Out}, {"inout", Ease::InOut}};
        bool found = false;
        for (const auto& [n, e] : names) {
            if (name && *name == n) {
                p.tween = e;
                found = true;
            }
        }
        if (!found) {
            why = "tween " + describe(*tween) + " is not one of none, linear, in, out, inout";
            return false;
        }
    }
    return true;
}

bool MovieReader::readText(const Json& v, TextDef& t, std::string& why) {
    if (!v.is_object()) {
        why = "text " + describe(v) + " is not an object";
        return false;
    }
    Fields f(v);
    // As in readPlacement(), `t` may be partly written when this fails and is then not to be used.
    bool ok = f.string("text", limits::MaxTextBytes, t.text) && f.string("font", MaxIdBytes, t.font) &&
              f.number("size", MinFontSize, MaxFontSize, t.size) && f.color("color", t.color) &&
              f.boolean("bold", t.bold) && f.boolean("wrap", t.wrap);
    if (!ok) {
        why = "text: " + f.why();
        return false;
    }
    // Tested after reading, so it covers the font the text ends up with, whether the file named it
    // or it is the default.
    if (t.font.empty()) {
        why = "text: font is empty";
        return false;
    }
    // JSON can carry a NUL as an escape and std::string keeps it, but anything that takes the text
    // as a C string would stop there.
    if (t.text.find('\0') != std::string::npos || t.font.find('\0') != std::string::npos) {
        why = "text: holds a NUL character";
        return false;
    }
    if (const Json* box = f.find("box")) {
        // The four numbers are gathered here first, so t.box is set only when all of them are
        // good.
        double b[4] = {0, 0, 0, 0};
        bool good = box->is_array() && box->size() == 4;
        for (std::size_t i = 0; good && i < 4; ++i) {
            auto d = asNumber((*box)[i]);
            // The position may be negative, the size may not: [-10, 5, 0, 20] passes, while [0, 0,
            // -1, 20] fails at the third number.
            double lo = i < 2 ? -limits::MaxCoordinate : 0;
            good = d && *d >= lo && *d <= limits::MaxCoordinate;
            if (good) b[i] = *d;
        }
        if (!good) {
            why = "text: box is not [x, y, width, height] (width and height 0 to " + numberText(limits::MaxCoordinate) +
                  ")";
            return false;
        }
        t.box = Rect::make(b[0], b[1], b[2], b[3]);
    }
    if (const Json* align = f.find("align")) {
        // A value that is not a string leaves `a` null, falls through every comparison and gets
        // the same message as an unknown word; valign below works alike.
        const auto* a = align->get_ptr<const std::string*>();
        if (a && *a == "left") {
            t.align = TextAlign::Left;
        } else if (a && *a == "center") {
            t.align = TextAlign::Center;
        } else if (a && *a == "right") {
            t.align = TextAlign::Right;
        } else {
            why = "text: align " + describe(*align) + " is not one of left, center, right";
            return false;
        }
    }
    if (const Json* valign = f.find("valign")) {
        const auto* a = valign->get_ptr<const std::string*>();
        if (a && *a == "top") {
            t.valign = TextVAlign::Top;
        } else if (a && *a == "middle") {
            t.valign = TextVAlign::Middle;
        } else if (a && *a == "bottom") {
            t.valign = TextVAlign::Bottom;
        } else {
            why = "text: valign " + describe(*valign) + " is not one of top, middle, bottom";
            return false;
        }
    }
    return true;
}

// A tint is turned into multiply and add values first, and the explicit channels are laid over
// them after that. Swapping the two steps would let the tint wipe out what the file sets by hand.
bool MovieReader::readColorSetting(const Json& v, ColorSetting& c, std::string& why) {
    if (!v.is_object()) {
        why = "color " + describe(v) + " is not an object";
        return false;
    }
    Fields f(v);
    if (const Json* tint = f.find("tint")) {
        auto rgb = asColor(*tint);
        double amount = 1;
        if (!rgb) {
            why = "color: tint " + describe(*tint) + " is not a colour (\"#RRGGBB\")";
            return false;
        }
        // "amount" is read only beside a tint; left out, it is 1, the full tint.
        if (!f.number("amount", 0, 1, amount)) {
            why = "color: " + f.why();
            return false;
        }
        // Tint #FF8000 with amount 0.5 gives multiply 0.5 for all three colours and add 127.5, 64
        // and 0. Amount 1 gives multiply 0 and the plain tint colour as add, amount 0 leaves
        // multiply 1 and add 0. The alpha channels are not touched.
        c.multiply.red = c.multiply.green = c.multiply.blue = 1 - amount;
        c.add.red = amount * static_cast<double>((*rgb >> 16) & 0xFF);
        c.add.green = amount * static_cast<double>((*rgb >> 8) & 0xFF);
        c.add.blue = amount * static_cast<double>(*rgb & 0xFF);
    }
    // "multiply" and "add" hold the channels they change; written next to a
    // tint, they override what it sets.
    auto channels = [&](const char* part, double limit, ColorSetting::Channels& out) {
        const Json* value = f.find(part);
        if (!value) return true;
        if (!value->is_object()) {
            why = std::string("color: ") + part + " " + describe(*value) + " is not an object";
            return false;
        }
        Fields cf(*value);
        // A channel that is absent keeps what stands in `out`, including what the tint put there:
        // tint #FF0000 with add {"blue": 10} ends with add red 255 and blue 10.
        if (cf.number("red", -limit, limit, out.red) && cf.number("green", -limit, limit, out.green) &&
            cf.number("blue", -limit, limit, out.blue) && cf.number("alpha", -limit, limit, out.alpha))
            return true;
        why = std::string("color: ") + part + ": " + cf.why();
        return false;
    };
    // When "multiply" is bad, "add" is not read, so `why` keeps the first reason.
    return channels("multiply", MaxColorMultiplier, c.multiply) && channels("add", MaxColorOffset, c.add);
}

bool MovieReader::readGlow(const Json& v, Glow& g, std::string& why) {
    if (!v.is_object()) {
        why = describe(v) + " is not an object";
        return false;
    }
    Fields f(v);
    // integer() fills an int, so quality goes through a local that starts at the glow's own
    // default and is stored only once every field has passed.
    int quality = g.quality;
    bool ok = f.color("color", g.color) && f.number("alpha", 0, 1, g.alpha) && f.number("blurX", 0, MaxBlur, g.blurX) &&
              f.number("blurY", 0, MaxBlur, g.blurY) && f.number("strength", 0, MaxGlowStrength, g.strength) &&
              f.integer("quality", 1, MaxGlowQuality, quality) && f.boolean("inner", g.inner) &&
              f.boolean("knockout", g.knockout);
    if (!ok) {
        why = f.why();
        return false;
    }
    g.quality = quality;
    return true;
}

// Returns the glow to be stored, which may be weaker than the one asked for. Comparing the two
// keeps the line away from glows that passed unchanged; of the two blurs the line quotes the
// larger.
Glow MovieReader::bounded(const std::string& where, const Glow& g) {
    const Glow drawn = withinGlowSpread(g);
    if (!(drawn == g))
        problem(where + "blur " + numberText(std::max(g.blurX, g.blurY)) + " at quality " + std::to_string(g.quality) +
                " spreads further than " + numberText(MaxGlowSpread) + " (blur " +
                numberText(std::max(drawn.blurX, drawn.blurY)) + " at quality " + std::to_string(drawn.quality) +
                " used)");
    return drawn;
}

// Effects are their own elements: a bad one is skipped and the placement kept.
void MovieReader::readEffects(const std::string& where, const Json& place, std::vector<Glow>& effects) {
    // The single "glow" is taken first, so it stands ahead of the list in `effects` and uses up
    // one place of MaxEffects.
    Fields f(place);
    if (const Json* glow = f.find("glow")) {
        unknownKeys(where + "glow: ", *glow,
                    {"color", "alpha", "blurX", "blurY", "strength", "quality", "inner", "knockout"});
        Glow g;
        std::string why;
        if (readGlow(*glow, g, why))
            effects.push_back(bounded(where + "glow: ", g));
        else
            problem(where + "glow: " + why + " (skipped)");
    }
    const Json* list = f.find("effects");
    if (!list) return;
    if (!list->is_array()) {
        problem(where + "effects " + describe(*list) + " is not a list (ignored)");
        return;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string at = where + "effect " + std::to_string(i + 1) + ": ";
        // Counts accepted effects, so skipped ones take no room. The first entry past the limit is
        // reported and the loop ends, which keeps a very long list from giving a line per entry.
        if (effects.size() >= limits::MaxEffects) {
            problem(at + "more than " + std::to_string(limits::MaxEffects) + " effects (skipped)");
            break;
        }
        const Json& e = (*list)[i];
        Fields ef(e);
        // An entry without "type" is read as a glow; string() leaves this default alone when the
        // key is absent.
        std::string type = "glow";
        if (!e.is_object()) {
            problem(at + describe(e) + ", not an object (skipped)");
            continue;
        }
        if (!ef.string("type", MaxIdBytes, type)) {
            problem(at + ef.why() + " (skipped)");
            continue;
        }
        if (type != "glow") {
            problem(at + "unknown effect type " + inQuotes(type) + " (skipped)");
            continue;
        }
        // Checked only once the type is known, so an entry of an unknown type gives one line and
        // not one for each of its keys.
        unknownKeys(at, e, {"type", "color", "alpha", "blurX", "blurY", "strength", "quality", "inner", "knockout"});
        Glow g;
        std::string why;
        if (readGlow(e, g, why))
            effects.push_back(bounded(at, g));
        else
            problem(at + why + " (skipped)");
    }
}

}  // namespace stage::reader
