/*
 * Writes a scene as the JSON text of a movie. writeMovie first walks from the root symbol through
 * the placements, gathering the symbols, shapes and sounds that can be reached, and then builds
 * the document from symbolJson, placementJson and their helpers, with the art library supplying
 * the SVG of each shape. Symbols and shapes that the walk does not reach are left out. Many
 * settings are written only when they differ from their default, so whatever reads the movie must
 * assume the same defaults.
 */
#include "MovieWriter.h"

#include <cmath>
#include <deque>
#include <set>

#include <nlohmann/json.hpp>

#include "SourceText.h"

namespace builder {

namespace {

using Json = nlohmann::json;

// Whole numbers are written without a fraction, others to four decimals, so
// that arithmetic noise never changes a file.
Json num(double d) {
    // 0.1 + 0.2 becomes 0.3, and 5.00001 becomes 5, which is then written as a whole number.
    double r = std::round(d * 10000) / 10000;
    if (r == 0) r = 0;  // no "-0"
    // The bound keeps the cast within what a long long can hold; larger values stay doubles.
    if (std::floor(r) == r && std::abs(r) < 1e15) return static_cast<long long>(r);
    return r;
}

const char* easeName(stage::Ease e) {
    switch (e) {
        case stage::Ease::Linear: return "linear";
        case stage::Ease::In: return "in";
        case stage::Ease::Out: return "out";
        case stage::Ease::InOut: return "inout";
        case stage::Ease::None: break;
    }
    // Reached for None and for any value outside the enum.
    return "none";
}

// Colour, blur and strength are always written; the rest only when it differs from alpha 1,
// quality 1 and both flags off.
Json glowJson(const stage::Glow& g) {
    Json j;
    j["color"] = colorText(g.color);
    if (g.alpha != 1) j["alpha"] = num(g.alpha);
    j["blurX"] = num(g.blurX);
    j["blurY"] = num(g.blurY);
    j["strength"] = num(g.strength);
    if (g.quality != 1) j["quality"] = g.quality;
    if (g.inner) j["inner"] = true;
    if (g.knockout) j["knockout"] = true;
    return j;
}

// Exactly one of "symbol", "shape" and "text" is written, and it tells what is placed; the
// settings after it are shared by all three kinds.
Json placementJson(const stage::Placement& p) {
    Json j = Json::object();
    if (!p.name.empty()) j["name"] = p.name;
    if (p.kind == stage::PlaceKind::Symbol) {
        j["symbol"] = p.ref;
    } else if (p.kind == stage::PlaceKind::Shape) {
        j["shape"] = p.ref;
    } else {
        const stage::TextDef& t = p.text;
        // A default TextDef, there to compare the font with, so that the default font's name is
        // not repeated here.
        const stage::TextDef d;
        Json tj;
        tj["text"] = t.text;
        if (t.font != d.font) tj["font"] = t.font;
        tj["size"] = num(t.size);
        tj["color"] = colorText(t.color);
        tj["box"] = Json::array({num(t.box.x), num(t.box.y), num(t.box.width), num(t.box.height)});
        if (t.align != stage::TextAlign::Left) tj["align"] = t.align == stage::TextAlign::Center ? "center" : "right";
        if (t.valign != stage::TextVAlign::Top)
            tj["valign"] = t.valign == stage::TextVAlign::Middle ? "middle" : "bottom";
        if (t.bold) tj["bold"] = true;
        if (!t.wrap) tj["wrap"] = false;
        j["text"] = tj;
    }
    if (p.x != 0) j["x"] = num(p.x);
    if (p.y != 0) j["y"] = num(p.y);
    if (p.scaleX != 1) j["scaleX"] = num(p.scaleX);
    if (p.scaleY != 1) j["scaleY"] = num(p.scaleY);
    if (p.rotation != 0) j["rotation"] = num(p.rotation);
    if (p.alpha != 1) j["alpha"] = num(p.alpha);
    if (!p.visible) j["visible"] = false;
    if (!p.color.isIdentity()) {
        const stage::ColorSetting& c = p.color;
        // Only the channels that differ from doing nothing are written.
        auto channels = [&](const stage::ColorSetting::Channels& ch, double none) {
            Json out = Json::object();
            if (ch.red != none) out["red"] = num(ch.red);
            if (ch.green != none) out["green"] = num(ch.green);
            if (ch.blue != none) out["blue"] = num(ch.blue);
            if (ch.alpha != none) out["alpha"] = num(ch.alpha);
            return out;
        };
        Json cj = Json::object();
        // Multiplying by 1 and adding 0 change nothing. A colour that only halves red is written
        // as {"multiply":{"red":0.5}}, without "add".
        if (Json m = channels(c.multiply, 1); !m.empty()) cj["multiply"] = m;
        if (Json add = channels(c.add, 0); !add.empty()) cj["add"] = add;
        j["color"] = cj;
    }
    // A single effect takes the short form "glow", several become the list "effects", and none
    // writes neither.
    if (p.effects.size() == 1) {
        j["glow"] = glowJson(p.effects[0]);
    } else if (!p.effects.empty()) {
        Json list = Json::array();
        for (const auto& g : p.effects) list.push_back(glowJson(g));
        j["effects"] = list;
    }
    if (!p.takesPointer) j["takesPointer"] = false;
    if (!p.childrenTakePointer) j["childrenTakePointer"] = false;
    if (p.tween != stage::Ease::None) j["tween"] = easeName(p.tween);
    return j;
}

Json actionJson(const stage::FrameAction& a) {
    switch (a.kind) {
        case stage::FrameAction::Kind::Stop: return "stop";
        case stage::FrameAction::Kind::Play: return "play";
        case stage::FrameAction::Kind::ShowFrame:
            // A label wins over the number: label "open" gives {"showFrame":"open"}, and an empty
            // label with frame 5 gives {"showFrame":5}.
            return Json{{"showFrame", a.label.empty() ? Json(a.frame) : Json(a.label)}};
        case stage::FrameAction::Kind::PlayFrom:
            return Json{{"playFrom", a.label.empty() ? Json(a.frame) : Json(a.label)}};
    }
    return "stop";
}

Json symbolJson(const stage::SymbolDef& s) {
    Json j = Json::object();
    if (!s.className.empty()) j["class"] = s.className;
    if (s.variant != 0) j["variant"] = s.variant;
    j["frames"] = s.frames;
    if (!s.labels.empty()) {
        Json labels = Json::object();
        for (const auto& [name, f] : s.labels) labels[name] = f;
        j["labels"] = labels;
    }
    if (!s.actions.empty()) {
        Json actions = Json::object();
        for (const auto& [f, list] : s.actions) {
            if (list.size() == 1) {
                // JSON keys must be strings, so the frame number becomes text. A single action
                // stands by itself and several form an array; the sounds below follow the same
                // pattern.
                actions[std::to_string(f)] = actionJson(list[0]);
            } else {
                Json l = Json::array();
                for (const auto& a : list) l.push_back(actionJson(a));
                actions[std::to_string(f)] = l;
            }
        }
        j["actions"] = actions;
    }
    if (!s.sounds.empty()) {
        Json sounds = Json::object();
        for (const auto& [f, paths] : s.sounds) {
            if (paths.size() == 1)
                sounds[std::to_string(f)] = paths[0];
            else
                sounds[std::to_string(f)] = paths;
        }
        j["sounds"] = sounds;
    }
    Json layers = Json::array();
    for (const auto& layer : s.layers) {
        Json keys = Json::array();
        for (const auto& k : layer.keys) {
            Json kj;
            kj["frame"] = k.frame;
            // An empty key keeps its frame number but has no "place", which sets it apart from a
            // key that places something.
            if (!k.empty) kj["place"] = placementJson(k.place);
            keys.push_back(kj);
        }
        // A layer takes one of two forms: without a name it is the bare array of its keys, with
        // one it is an object holding "name" and "keys".
        if (layer.name.empty())
            layers.push_back(keys);
        else
            layers.push_back(Json{{"name", layer.name}, {"keys", keys}});
    }
    if (!layers.empty()) j["layers"] = layers;
    return j;
}

}  // namespace

// Gives null when a symbol or shape id is not in the scene, a picture cannot be made or the text
// cannot be written. `sounds` is added to, never cleared, and may already hold entries when the
// result is null.
std::optional<std::string> writeMovie(const Scene& scene, ArtLibrary& art, Diagnostics& diag,
                                      std::vector<SceneRef>& sounds) {
    std::set<std::string> symbols, shapes;
    std::deque<std::string> todo{scene.root};
    while (!todo.empty()) {
        std::string id = todo.front();
        todo.pop_front();
        // Marks the symbol as visited before its content is followed, so one that is placed many
        // times, or that leads back to itself, is handled once and the walk ends.
        if (!symbols.insert(id).second) continue;
        auto it = scene.symbols.find(id);
        if (it == scene.symbols.end()) return std::nullopt;
        for (const auto& layer : it->second.def.layers) {
            for (const auto& k : layer.keys) {
                if (k.empty) continue;
                if (k.place.kind == stage::PlaceKind::Symbol) todo.push_back(k.place.ref);
                if (k.place.kind == stage::PlaceKind::Shape) shapes.insert(k.place.ref);
            }
        }
        // Taken in the order of the walk; a sound used by two symbols is listed twice.
        for (const SceneRef& s : it->second.soundRefs) sounds.push_back(s);
    }

    Json doc;
    doc["format"] = stage::MovieFormatVersion;
    doc["stage"] = Json{{"width", 1280}, {"height", 720}, {"fps", 60}};
    doc["root"] = scene.root;
    Json symbolsJson = Json::object();
    // `at` cannot fail here, because the walk has found each of these ids in the scene. The set is
    // sorted, so the order in which symbols were met does not matter.
    for (const std::string& id : symbols) symbolsJson[id] = symbolJson(scene.symbols.at(id).def);
    doc["symbols"] = symbolsJson;
    Json shapesJson = Json::object();
    bool good = true;
    for (const std::string& id : shapes) {
        auto it = scene.shapes.find(id);
        if (it == scene.shapes.end()) return std::nullopt;
        auto svg = art.instantiate(it->second.art, it->second.where);
        if (!svg) {
            // Goes on to the remaining shapes, so that one run reports all the broken pictures.
            good = false;
            continue;
        }
        shapesJson[id] = Json{{"svg", *svg}};
    }
    if (!good) return std::nullopt;
    doc["shapes"] = shapesJson;
    try {
        // dump throws when a string is not valid UTF-8; the catch turns that into an error at the
        // scene's root.
        return doc.dump(1) + "\n";
    } catch (const std::exception& e) {
        diag.error(scene.rootWhere, std::string("the movie cannot be written: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace builder
