/*
 * Checks a finished parse result and describes the first broken rule in words, with an empty
 * string meaning that none was found. violation() is the entry point: it looks at the problem
 * lines first, then either at the last line of a result without a movie or at the movie itself.
 * For a movie it runs checkSymbol() on each symbol, which in turn runs checkPlacement() on each
 * keyframe that places something. A keyframe counter passed by reference collects the total across
 * symbols.
 */
#pragma once

// What every result of stage::parseMovie must satisfy, whatever the input:
// shared by the parser's tests and its fuzz target, which aborts on the first
// violation it finds.

#include <cmath>
#include <string>

#include "stage/movie/MovieData.h"

namespace movie_invariants {

// Both ends of the range are allowed; NaN and the infinities fail whatever the bounds are.
inline bool finiteWithin(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

inline bool oneLine(const std::string& s) {
    // The bytes are read as unsigned because a signed char would make UTF-8 bytes from 0x80 up
    // negative, and they would then count as control characters.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

inline std::string checkPlacement(const stage::MovieData& m, const stage::Placement& p) {
    using namespace stage;
    const double C = limits::MaxCoordinate, S = limits::MaxScale;
    if (!finiteWithin(p.x, -C, C) || !finiteWithin(p.y, -C, C)) return "position out of range";
    if (!finiteWithin(p.scaleX, -S, S) || !finiteWithin(p.scaleY, -S, S)) return "scale out of range";
    if (!finiteWithin(p.rotation, -C, C)) return "rotation out of range";
    if (!finiteWithin(p.alpha, 0, 1)) return "alpha out of range";
    const ColorSetting& c = p.color;
    for (double v : {c.multiply.red, c.multiply.green, c.multiply.blue, c.multiply.alpha, c.add.red,
                     c.add.green, c.add.blue, c.add.alpha})
        if (!std::isfinite(v) || std::abs(v) > 1000) return "colour setting out of range";
    if (p.effects.size() > limits::MaxEffects) return "too many effects";
    for (const Glow& g : p.effects) {
        if (g.color > 0xFFFFFF || !finiteWithin(g.alpha, 0, 1) || !finiteWithin(g.blurX, 0, 255) ||
            !finiteWithin(g.blurY, 0, 255) || !finiteWithin(g.strength, 0, 255) || g.quality < 1 || g.quality > 15)
            return "glow out of range";
    }
    // A symbol or shape placement must name a definition of this same movie, so whoever builds the
    // clip can look it up without a missing case. Text carries its definition inline and has no
    // reference to resolve.
    switch (p.kind) {
        case PlaceKind::Symbol:
            if (!m.symbol(p.ref)) return "placement of an unknown symbol \"" + p.ref + "\"";
            break;
        case PlaceKind::Shape:
            if (!m.shape(p.ref)) return "placement of an unknown shape \"" + p.ref + "\"";
            break;
        case PlaceKind::Text: {
            const TextDef& t = p.text;
            if (t.text.size() > limits::MaxTextBytes || t.font.empty() || t.color > 0xFFFFFF ||
                !finiteWithin(t.size, 1, 1000))
                return "bad text definition";
            const Rect& b = t.box;
            if (!finiteWithin(b.x, -C, C) || !finiteWithin(b.y, -C, C) || !finiteWithin(b.width, 0, C) ||
                !finiteWithin(b.height, 0, C))
                return "bad text box";
            break;
        }
    }
    return {};
}

// Adds this symbol's keyframes, empty ones included, to the caller's running total and does not
// reset it. The limit on keyframes applies to the whole movie, so it can be tested only after the
// last symbol.
inline std::string checkSymbol(const stage::MovieData& m, const std::string& id, const stage::SymbolDef& s,
                               std::size_t& keyframes) {
    using namespace stage;
    if (s.id != id || id.empty()) return "symbol id mismatch";
    if (s.frames < 1 || s.frames > limits::MaxFrames) return "frames out of range";
    if (s.layers.size() > limits::MaxLayers) return "too many layers";
    for (const Layer& layer : s.layers) {
        // Starting from 0 makes one comparison do two jobs: a first keyframe at frame 0 or below
        // fails it, and so does a repeated frame later on.
        int previous = 0;
        for (const Keyframe& k : layer.keys) {
            if (k.frame <= previous) return "keyframes not strictly ascending";
            if (k.frame > s.frames) return "keyframe beyond the last frame";
            previous = k.frame;
            ++keyframes;
            if (!k.empty) {
                std::string why = checkPlacement(m, k.place);
                if (!why.empty()) return why;
            }
        }
    }
    for (const auto& [label, frame] : s.labels)
        if (label.empty() || frame < 1 || frame > s.frames) return "label out of range";
    for (const auto& [frame, list] : s.actions) {
        if (frame < 1 || frame > s.frames || list.empty()) return "actions at a bad frame";
        for (const FrameAction& a : list) {
            bool jump = a.kind == FrameAction::Kind::ShowFrame || a.kind == FrameAction::Kind::PlayFrom;
            if (!jump) continue;
            // A label, when there is one, decides the target and the frame number is not looked
            // at; without a label the number itself must lie within the symbol.
            if (!a.label.empty() ? !s.labels.count(a.label) : (a.frame < 1 || a.frame > s.frames))
                return "jump to a missing target";
        }
    }
    for (const auto& [frame, paths] : s.sounds) {
        if (frame < 1 || frame > s.frames || paths.empty()) return "sounds at a bad frame";
        for (const std::string& p : paths)
            if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos) return "bad sound path";
    }
    return {};
}

// Returns what is wrong with a parse result, or an empty string.
inline std::string violation(const stage::ParseResult& r) {
    using namespace stage;
    // The two extra lines are the one that counts the unlisted problems and the one that says why
    // the movie was not loaded.
    if (r.problems.size() > limits::MaxProblemLines + 2) return "too many problem lines";
    for (const std::string& line : r.problems) {
        if (line.rfind("movie ", 0) != 0) return "problem line without the movie prefix: " + line;
        if (!oneLine(line)) return "problem line with control characters";
    }
    if (!r.movie) {
        if (r.problems.empty()) return "no movie and no problem line";
        const std::string& last = r.problems.back();
        const std::string tail = "(not loaded)";
        // The length is compared first because the sizes are unsigned: for a line shorter than the
        // tail the subtraction would wrap around to a huge offset.
        if (last.size() < tail.size() || last.compare(last.size() - tail.size(), tail.size(), tail) != 0)
            return "no movie, but the last line does not say so: " + last;
        return {};
    }
    const MovieData& m = *r.movie;
    if (m.format != MovieFormatVersion) return "format is not " + std::to_string(MovieFormatVersion);
    if (!m.symbol(m.root)) return "root symbol missing";
    if (m.symbols.size() > limits::MaxSymbols || m.shapes.size() > limits::MaxShapes) return "too many definitions";
    if (!finiteWithin(m.width, 1, limits::MaxCoordinate) || !finiteWithin(m.height, 1, limits::MaxCoordinate) ||
        !finiteWithin(m.fps, 1, limits::MaxFps))
        return "stage out of range";
    for (const auto& [id, art] : m.shapes)
        if (id.empty() || !art) return "empty shape entry";
    std::size_t keyframes = 0;
    for (const auto& [id, s] : m.symbols) {
        std::string why = checkSymbol(m, id, s, keyframes);
        if (!why.empty()) return "symbol \"" + id + "\": " + why;
    }
    if (keyframes > limits::MaxKeyframes) return "too many keyframes";
    return {};
}

}  // namespace movie_invariants
