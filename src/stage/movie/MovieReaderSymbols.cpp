/*
 * Reads one symbol: its layers of keyframes first, then its labels, frame actions and frame
 * sounds. readSymbol() keeps that order because the layers supply the length when the file gives
 * none, the other parts are checked against that length, and actions may name labels. A bad
 * keyframe, label, action or sound is reported and left out while the rest of its list goes on.
 * What a keyframe shows is handed to readPlacement() and readEffects(), and all results are
 * gathered in the SymbolDef passed in.
 */
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "stage/movie/MovieReader.h"
#include "stage/scene/Paths.h"

namespace stage::reader {

// Has no way to fail: a symbol whose parts are all bad still enters the movie, one frame long
// unless "frames" says more, so placements that name it stay valid.
void MovieReader::readSymbol(const std::string& id, const Json& v, SymbolDef& def) {
    const std::string where = "symbol " + inQuotes(id) + ": ";
    unknownKeys(where, v, {"class", "variant", "frames", "labels", "actions", "sounds", "layers"});
    Fields f(v);
    if (!f.string("class", MaxIdBytes, def.className)) problem(where + f.why() + " (ignored)");
    if (!f.integer("variant", 0, MaxVariant, def.variant)) problem(where + f.why() + " (0 used)");

    const Json* layers = f.find("layers");
    if (layers && !layers->is_array()) {
        problem(where + "layers " + describe(*layers) + " is not a list (ignored)");
        // From here on a bad "layers" is treated like an absent one.
        layers = nullptr;
    }
    if (layers) {
        for (std::size_t i = 0; i < layers->size(); ++i) {
            Layer layer;
            if (readLayer(where + "layer " + std::to_string(i + 1) + ": ", (*layers)[i], layer))
                def.layers.push_back(std::move(layer));
        }
    }

    // Without "frames", the symbol is as long as its last keyframe.
    int lastKey = 1;
    // readLayer() returns the keys sorted by frame, so back() is the latest. Layers with keys at 1
    // and 12 and at 1 and 30 give 30; without any keyframe the length stays 1.
    for (const Layer& layer : def.layers)
        if (!layer.keys.empty()) lastKey = std::max(lastKey, layer.keys.back().frame);
    // Set before "frames" is read, because integer() leaves the target alone when the field is
    // absent or bad; the length from the keyframes then stands.
    def.frames = lastKey;
    if (!f.integer("frames", 1, limits::MaxFrames, def.frames))
        problem(where + f.why() + " (" + std::to_string(lastKey) + " used)");

    for (std::size_t i = 0; i < def.layers.size(); ++i) {
        auto& keys = def.layers[i].keys;
        // With the keys sorted, everything from the first one beyond the end is beyond it too, so
        // one range can go. With "frames" 10, keys at 1, 8, 12 and 20 lose the last two.
        auto beyond = std::find_if(keys.begin(), keys.end(), [&](const Keyframe& k) { return k.frame > def.frames; });
        for (auto k = beyond; k != keys.end(); ++k)
            problem(where + "layer " + std::to_string(i + 1) + ": keyframe " + std::to_string(k->frame) +
                    ": beyond the last frame " + std::to_string(def.frames) + " (skipped)");
        keys.erase(beyond, keys.end());
    }

    // Labels have to come before actions: readAction() looks its targets up in def.labels and
    // would refuse every label if the two were swapped.
    if (const Json* labels = f.find("labels")) readLabels(where, *labels, def);
    if (const Json* actions = f.find("actions")) readActions(where, *actions, def);
    if (const Json* sounds = f.find("sounds")) readSounds(where, *sounds, def);
}

bool MovieReader::readLayer(const std::string& where, const Json& v, Layer& layer) {
    // A layer is either a bare list of keyframes or an object with "keys" and perhaps a name.
    // Where `keys` still points at `v`, the layer was not an object, which picks the wording of
    // the message below.
    const Json* keys = &v;
    if (v.is_object()) {
        unknownKeys(where, v, {"name", "keys"});
        Fields f(v);
        if (!f.string("name", limits::MaxTextBytes, layer.name)) {
            problem(where + f.why() + " (skipped)");
            return false;
        }
        keys = f.find("keys");
        if (!keys) {
            problem(where + "no \"keys\" (skipped)");
            return false;
        }
    }
    if (!keys->is_array()) {
        problem(where + (keys == &v ? describe(v) + ", neither a list of keyframes nor an object"
                                    : "keys " + describe(*keys) + " is not a list") +
                " (skipped)");
        return false;
    }
    // A bad keyframe is left out and the layer kept, so a layer may come back with no keys; code
    // that uses keys.back() has to test for that.
    for (std::size_t i = 0; i < keys->size(); ++i) {
        Keyframe key;
        if (readKeyframe(where, i + 1, (*keys)[i], key)) layer.keys.push_back(std::move(key));
    }
    // The first keyframe given for a frame wins (stable sort keeps file order).
    std::stable_sort(layer.keys.begin(), layer.keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
    // Packs the kept keyframes to the front in one pass, `out` being one past the last kept. With
    // frames 1, 5, 5, 9 the second 5 is reported, 9 moves into its slot and the leftover tail is
    // erased.
    auto out = layer.keys.begin();
    for (auto in = layer.keys.begin(); in != layer.keys.end(); ++in) {
        if (out != layer.keys.begin() && std::prev(out)->frame == in->frame) {
            problem(where + "keyframe " + std::to_string(in->frame) + ": a second keyframe at this frame (skipped)");
            continue;
        }
        // Until something has been skipped both iterators stand on the same element, and moving a
        // keyframe onto itself could empty it.
        if (out != in) *out = std::move(*in);
        ++out;
    }
    layer.keys.erase(out, layer.keys.end());
    return true;
}

bool MovieReader::readKeyframe(const std::string& where, std::size_t position, const Json& v, Keyframe& key) {
    // Names the keyframe by its place in the list until its frame is known; later lines use the
    // frame number.
    const std::string byPosition = where + "keyframe #" + std::to_string(position) + ": ";
    if (!v.is_object()) {
        problem(byPosition + describe(v) + ", not an object (skipped)");
        return false;
    }
    Fields f(v);
    // Needs its own test because integer() takes an absent field as fine and would leave the
    // default frame standing.
    if (!f.find("frame")) {
        problem(byPosition + "no \"frame\" (skipped)");
        return false;
    }
    if (!f.integer("frame", 1, limits::MaxFrames, key.frame)) {
        problem(byPosition + f.why() + " (skipped)");
        return false;
    }
    const std::string at = where + "keyframe " + std::to_string(key.frame) + ": ";
    unknownKeys(at, v, {"frame", "place"});
    const Json* place = f.find("place");
    // A keyframe that places nothing is kept as an empty one. It still counts towards the length
    // of the symbol and still clashes with another keyframe at its frame.
    if (!place || place->is_null()) {
        key.empty = true;
        return true;
    }
    std::string why;
    if (!readPlacement(*place, key.place, why)) {
        problem(at + why + " (skipped)");
        return false;
    }
    unknownPlacementKeys(at, *place);
    // Comes last and returns nothing: by now the keyframe is accepted, and bad effects cannot undo
    // that.
    readEffects(at, *place, key.place.effects);
    return true;
}

void MovieReader::readLabels(const std::string& where, const Json& v, SymbolDef& def) {
    if (!v.is_object()) {
        problem(where + "labels " + describe(v) + " is not an object (ignored)");
        return;
    }
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string at = where + "label " + inQuotes(it.key()) + ": ";
        auto frame = asInteger(it.value());
        if (it.key().empty()) {
            problem(where + "a label with an empty name (skipped)");
        } else if (!frame) {
            problem(at + "frame " + describe(it.value()) + " is not a whole number (skipped)");
        } else if (*frame < 1 || *frame > def.frames) {
            problem(at + "frame " + describe(it.value()) + " is outside the frames 1 to " +
                    std::to_string(def.frames) + " (skipped)");
        } else {
            def.labels.emplace(it.key(), static_cast<int>(*frame));
        }
    }
}

void MovieReader::readActions(const std::string& where, const Json& v, SymbolDef& def) {
    if (!v.is_object()) {
        problem(where + "actions " + describe(v) + " is not an object (ignored)");
        return;
    }
    for (auto it = v.begin(); it != v.end(); ++it) {
        // frameKey() takes no sign and no leading zero, so "07" is not a second way to write 7.
        // Each frame therefore comes up at most once, and the assignment at the end of the loop
        // does not replace an earlier list.
        auto frame = frameKey(it.key());
        if (!frame || *frame > def.frames) {
            problem(where + "actions: frame " + inQuotes(it.key()) + " is not a frame of 1 to " +
                    std::to_string(def.frames) + " (skipped)");
            continue;
        }
        const std::string at = where + "actions of frame " + it.key() + ": ";
        std::vector<FrameAction> list;
        // Takes one action, whether it stands alone or in a list. Good ones are added in file
        // order, and a bad one does not stop those after it.
        auto take = [&](const Json& item, const std::string& itemWhere) {
            unknownKeys(itemWhere, item, {"showFrame", "playFrom"});
            FrameAction a;
            std::string why;
            if (readAction(item, def, a, why))
                list.push_back(std::move(a));
            else
                problem(itemWhere + why + " (skipped)");
        };
        // "stop" and ["stop"] give the same result; only the wording of the problem lines differs.
        if (it.value().is_array()) {
            for (std::size_t i = 0; i < it.value().size(); ++i)
                take(it.value()[i], at + "action " + std::to_string(i + 1) + ": ");
        } else {
            take(it.value(), at);
        }
        // A frame whose actions were all refused gets no entry, rather than an empty list.
        if (!list.empty()) def.actions[*frame] = std::move(list);
    }
}

bool MovieReader::readAction(const Json& v, const SymbolDef& def, FrameAction& a, std::string& why) {
    if (const auto* s = v.get_ptr<const std::string*>()) {
        if (*s == "stop") {
            a.kind = FrameAction::Kind::Stop;
            return true;
        }
        if (*s == "play") {
            a.kind = FrameAction::Kind::Play;
            return true;
        }
        why = "unknown action " + inQuotes(*s);
        return false;
    }
    if (!v.is_object()) {
        why = describe(v) + " is not an action";
        return false;
    }
    Fields f(v);
    const Json* stopAt = f.find("showFrame");
    const Json* playAt = f.find("playFrom");
    // True when both keys are present or both are missing, since exactly one is wanted; stopAt
    // then tells which of the two cases it is.
    if (!stopAt == !playAt) {
        why = stopAt ? "names both showFrame and playFrom" : "an action object needs showFrame or playFrom";
        return false;
    }
    a.kind = stopAt ? FrameAction::Kind::ShowFrame : FrameAction::Kind::PlayFrom;
    const Json& target = stopAt ? *stopAt : *playAt;
    const char* verb = stopAt ? "showFrame" : "playFrom";
    // A string is taken as a label only, so "5" looks for a label of that name and not for frame
    // 5.
    if (const auto* label = target.get_ptr<const std::string*>()) {
        if (!def.labels.count(*label)) {
            why = std::string(verb) + ": unknown label " + inQuotes(*label);
            return false;
        }
        // The name is stored and not the frame it stands for; a.frame keeps its default.
        a.label = *label;
        return true;
    }
    auto frame = asInteger(target);
    if (!frame || *frame < 1 || *frame > def.frames) {
        why = std::string(verb) + ": " + describe(target) + " is neither a label nor a frame of 1 to " +
              std::to_string(def.frames);
        return false;
    }
    a.frame = static_cast<int>(*frame);
    return true;
}

bool MovieReader::soundPathUsable(const std::string& path, std::string& why) const {
    // The empty path has to be caught first, because front() and back() further down need at least
    // one character. Only the first reason found is given.
    if (path.empty())
        why = "an empty path";
    else if (path.size() > MaxSoundPathBytes)
        why = "a path longer than " + std::to_string(MaxSoundPathBytes) + " bytes";
    else if (path.find('\0') != std::string::npos)
        why = inQuotes(path) + " holds a NUL character";
    else if (path.find('\\') != std::string::npos)
        why = inQuotes(path) + " holds a backslash";
    else if (path.front() == '/')
        why = inQuotes(path) + " is absolute";
    else if (path.back() == '/')
        why = inQuotes(path) + " names a folder";
    // Only a movie named by a relative path has a folder to resolve against.
    else if (!m_name.empty() && m_name.front() != '/' && !normalizeRelative(m_movie->dir + path))
        why = inQuotes(path) + " leads out of the application folder";
    else
        return true;
    return false;
}

void MovieReader::readSounds(const std::string& where, const Json& v, SymbolDef& def) {
    if (!v.is_object()) {
        problem(where + "sounds " + describe(v) + " is not an object (ignored)");
        return;
    }
    for (auto it = v.begin(); it != v.end(); ++it) {
        auto frame = frameKey(it.key());
        if (!frame || *frame > def.frames) {
            problem(where + "sounds: frame " + inQuotes(it.key()) + " is not a frame of 1 to " +
                    std::to_string(def.frames) + " (skipped)");
            continue;
        }
        const std::string at = where + "sounds of frame " + it.key() + ": ";
        std::vector<std::string> paths;
        // Serves a single path and a list alike, as in readActions(); a bad path is reported and
        // the others are kept.
        auto take = [&](const Json& item) {
            const auto* path = item.get_ptr<const std::string*>();
            std::string why;
            if (!path)
                problem(at + describe(item) + " is not a path (skipped)");
            else if (!soundPathUsable(*path, why))
                problem(at + why + " (skipped)");
            else
                paths.push_back(*path);
        };
        if (it.value().is_array()) {
            for (const Json& item : it.value()) take(item);
        } else {
            take(it.value());
        }
        // The paths are stored as the file writes them: the joined and normalized form in
        // soundPathUsable() serves only as a test, so whoever opens the sound still has to resolve
        // it.
        if (!paths.empty()) def.sounds[*frame] = std::move(paths);
    }
}

}  // namespace stage::reader
