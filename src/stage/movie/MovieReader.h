#pragma once

// The movie reader's own pieces, shared by its source files and by nothing
// else: the public entry is parseMovie() in MovieData.h. The reader follows
// docs/movie-format.md. Every access to the document is guarded: a value of the
// wrong type, out of range or referring to nothing skips the smallest element
// that holds it, and a file that cannot be used at all gives a null movie with
// one line saying why.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "stage/movie/MovieData.h"

namespace stage::reader {

using Json = nlohmann::json;

inline constexpr long long MaxVariant = 1000000;
inline constexpr double MinFontSize = 1;
inline constexpr double MaxFontSize = 1000;
inline constexpr std::size_t MaxIdBytes = 256;  // class and font names
inline constexpr std::size_t MaxSoundPathBytes = 1024;
inline constexpr double MaxColorMultiplier = 16;
inline constexpr double MaxColorOffset = 510;
inline constexpr double MaxBlur = 255;
inline constexpr double MaxGlowStrength = 255;
inline constexpr long long MaxGlowQuality = 15;
// Ids and values quoted in problem lines are cut to this many bytes.
inline constexpr std::size_t MaxQuotedBytes = 60;

// ---- Text of problem lines ------------------------------------------------

// Keeps a problem line on one line: control bytes are written as \xNN, and a
// long text is cut at a character boundary.
std::string printable(const std::string& s, std::size_t maxBytes, bool asciiOnly, bool escapeQuotes = false);
std::string inQuotes(const std::string& s);
std::string numberText(double d);
// How a value reads in a problem line: numbers and short strings as written,
// containers by their kind.
std::string describe(const Json& v);
std::string rangeText(double lo, double hi);

// ---- Values ---------------------------------------------------------------

std::optional<double> asNumber(const Json& v);
// An integer, also when written with a fraction of zero ("7.0").
std::optional<long long> asInteger(const Json& v);
// "#RRGGBB", or a number 0 to 0xFFFFFF.
std::optional<unsigned> asColor(const Json& v);
// A frame number used as an object key: decimal digits, no sign, no leading zero.
std::optional<int> frameKey(const std::string& key);

// ---- The file as a whole --------------------------------------------------

// Measures nesting and counts values before any document tree is built, so
// that a hostile file costs one pass over its bytes. Brackets and commas inside
// strings do not count. Returns why the file is refused, or nothing.
std::optional<std::string> precheck(const std::string& bytes);
// Where and why a document is not JSON, said precisely; only used once the
// document tree could not be built.
std::string syntaxError(const std::string& bytes);

// Reads optional fields of one JSON object. A field that is absent leaves its
// target alone; a field that is present but bad returns false, leaves the target
// alone, and says what is wrong in why().
class Fields {
public:
    explicit Fields(const Json& object) : m_object(object) {}

    const Json* find(const char* key) const {
        if (!m_object.is_object()) return nullptr;
        auto it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }
    const std::string& why() const { return m_why; }
    bool fail(std::string why) {
        m_why = std::move(why);
        return false;
    }

    bool number(const char* key, double lo, double hi, double& out) {
        const Json* v = find(key);
        if (!v) return true;
        auto d = asNumber(*v);
        if (!d) return fail(std::string(key) + " " + describe(*v) + " is not a number");
        if (*d < lo || *d > hi) return fail(std::string(key) + " " + describe(*v) + " is out of range " + rangeText(lo, hi));
        out = *d;
        return true;
    }
    bool integer(const char* key, long long lo, long long hi, int& out) {
        const Json* v = find(key);
        if (!v) return true;
        auto i = asInteger(*v);
        if (!i) return fail(std::string(key) + " " + describe(*v) + " is not a whole number");
        if (*i < lo || *i > hi)
            return fail(std::string(key) + " " + describe(*v) + " is out of range " +
                        rangeText(static_cast<double>(lo), static_cast<double>(hi)));
        out = static_cast<int>(*i);
        return true;
    }
    bool boolean(const char* key, bool& out) {
        const Json* v = find(key);
        if (!v) return true;
        if (!v->is_boolean()) return fail(std::string(key) + " " + describe(*v) + " is not true or false");
        out = v->get<bool>();
        return true;
    }
    bool string(const char* key, std::size_t maxBytes, std::string& out) {
        const Json* v = find(key);
        if (!v) return true;
        const auto* s = v->get_ptr<const std::string*>();
        if (!s) return fail(std::string(key) + " " + describe(*v) + " is not a string");
        if (s->size() > maxBytes)
            return fail(std::string(key) + " is " + std::to_string(s->size()) + " bytes long, more than " +
                        std::to_string(maxBytes));
        out = *s;
        return true;
    }
    bool color(const char* key, unsigned& out) {
        const Json* v = find(key);
        if (!v) return true;
        auto c = asColor(*v);
        if (!c) return fail(std::string(key) + " " + describe(*v) + " is not a colour (\"#RRGGBB\")");
        out = *c;
        return true;
    }

private:
    const Json& m_object;
    std::string m_why;
};

// ---- The reader -----------------------------------------------------------

// Reads one movie file. The definition of each part of the format is read in
// the file named after it: the file as a whole, the stage and the shapes in
// MovieReader.cpp, symbols and their timelines in MovieReaderSymbols.cpp,
// placements, text, colour and effects in MovieReaderPlacements.cpp.
class MovieReader {
public:
    MovieReader(const std::string& bytes, const std::string& name, std::vector<std::string>& problems)
        : m_bytes(bytes), m_name(name), m_prefix("movie " + printable(name, 300, false) + ": "), m_problems(problems) {}

    std::shared_ptr<const MovieData> read();

    // Said when the whole movie cannot be used; always listed.
    std::shared_ptr<const MovieData> refuse(const std::string& why) {
        flushDropped();
        m_problems.push_back(m_prefix + why + " (not loaded)");
        return nullptr;
    }

private:
    // A problem with one element; the rest of the movie stays usable.
    void problem(const std::string& line) {
        if (m_problems.size() < limits::MaxProblemLines)
            m_problems.push_back(m_prefix + line);
        else
            ++m_dropped;
    }
    void flushDropped() {
        if (m_dropped > 0) m_problems.push_back(m_prefix + std::to_string(m_dropped) + " more problems not listed");
        m_dropped = 0;
    }

    // Says "unknown key" once for each key of `object` that is not `known`;
    // keys starting with '_' are left to tools and pass unremarked.
    void unknownKeys(const std::string& where, const Json& object, std::initializer_list<const char*> known);
    void unknownPlacementKeys(const std::string& where, const Json& place);

    std::optional<std::string> countLimits(const Json& symbols) const;
    void readStage(const Json& doc);
    void readShapes(const Json& doc);
    void readSymbol(const std::string& id, const Json& v, SymbolDef& def);
    bool readLayer(const std::string& where, const Json& v, Layer& layer);
    bool readKeyframe(const std::string& where, std::size_t position, const Json& v, Keyframe& key);
    bool readPlacement(const Json& v, Placement& p, std::string& why);
    bool readText(const Json& v, TextDef& t, std::string& why);
    bool readColorSetting(const Json& v, ColorSetting& c, std::string& why);
    bool readGlow(const Json& v, Glow& g, std::string& why);
    // The glow within what a glow may cost, said when it was not.
    Glow bounded(const std::string& where, const Glow& g);
    void readEffects(const std::string& where, const Json& place, std::vector<Glow>& effects);
    void readLabels(const std::string& where, const Json& v, SymbolDef& def);
    void readActions(const std::string& where, const Json& v, SymbolDef& def);
    bool readAction(const Json& v, const SymbolDef& def, FrameAction& a, std::string& why);
    void readSounds(const std::string& where, const Json& v, SymbolDef& def);
    bool soundPathUsable(const std::string& path, std::string& why) const;

    const std::string& m_bytes;
    const std::string& m_name;
    std::string m_prefix;
    std::vector<std::string>& m_problems;
    std::size_t m_dropped = 0;
    std::shared_ptr<MovieData> m_movie;
    std::set<std::string> m_symbolIds;     // every symbol that will be defined
    std::set<std::string> m_skippedShapes;  // shapes named in the file but not usable
};

}  // namespace stage::reader
