/*
 * Turns the bytes of a movie file into a MovieData, or into a null movie and a reason.
 * MovieReader::read first makes the checks that can refuse the whole file, from its size and a raw
 * scan of its bytes to the version and the counts of its parts. Stage, shapes and symbols follow
 * in that order, because a placement is checked against shapes already built and symbol ids
 * already collected. Fields does the typed lookups for all of them, so an absent key leaves the
 * default in the target. Problems gather in one list that the caller receives with or without a
 * movie.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "MovieData.h"
#include "Paths.h"
#include "ShapeArt.h"

// The reader of movie files (docs/movie-format.md is the definition it follows).
// Every access to the document is guarded: a value of the wrong type, out of
// range or referring to nothing skips the smallest element that holds it, and a
// file that cannot be used at all gives a null movie with one line saying why.

namespace stage {

namespace {

using Json = nlohmann::json;

// The one version accepted: read() compares for equality, so a lower number is refused like a
// higher one.
constexpr long long FormatVersion = 1;
constexpr long long MaxVariant = 1000000;
constexpr double MinFontSize = 1;
constexpr double MaxFontSize = 1000;
constexpr std::size_t MaxIdBytes = 256;  // class and font names
constexpr std::size_t MaxSoundPathBytes = 1024;
// The two colour limits hold in both directions: a multiplier may be -16 to 16 and an offset -510
// to 510.
constexpr double MaxColorMultiplier = 16;
constexpr double MaxColorOffset = 510;
constexpr double MaxBlur = 255;
constexpr double MaxGlowStrength = 255;
constexpr long long MaxGlowQuality = 15;
// Ids and values quoted in problem lines are cut to this many bytes.
constexpr std::size_t MaxQuotedBytes = 60;

// ---- Text of problem lines ------------------------------------------------

// Keeps a problem line on one line: control bytes are written as \xNN, and a
// long text is cut at a character boundary.
std::string printable(const std::string& s, std::size_t maxBytes, bool asciiOnly, bool escapeQuotes = false) {
    std::string out;
    std::size_t end = s.size();
    bool cut = false;
    // Text of exactly maxBytes is kept whole. Beyond that the cut moves back over UTF-8
    // continuation bytes: with a limit of 60, a three-byte character that begins at index 59 has
    // its second byte at 60, so the cut moves to 59 and the character is dropped whole.
    if (end > maxBytes) {
        end = maxBytes;
        while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
        cut = true;
    }
    // The limit counts bytes of the source, not of the result: a newline is one byte here and
    // becomes the four characters \x0A.
    for (std::size_t i = 0; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F || (asciiOnly && c >= 0x80)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else if (escapeQuotes && (c == '"' || c == '\\')) {
            // The backslash is escaped along with the quote; otherwise a backslash from the file
            // could be mistaken for an escape written here.
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    if (cut) out += "...";
    return out;
}

std::string inQuotes(const std::string& s) { return "\"" + printable(s, MaxQuotedBytes, false, true) + "\""; }

// Ten significant digits without trailing zeros, so a limit held as the double 1000 reads "1000".
std::string numberText(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", d);
    return buf;
}

// How a value reads in a problem line: numbers and short strings as written,
// containers by their kind.
std::string describe(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        // Integers are printed from their own 64-bit type, so a large one is quoted digit for
        // digit and not rounded to ten digits as numberText would do.
        case Json::value_t::number_integer: return std::to_string(v.get<std::int64_t>());
        case Json::value_t::number_unsigned: return std::to_string(v.get<std::uint64_t>());
        case Json::value_t::number_float: return numberText(v.get<double>());
        case Json::value_t::string: return inQuotes(*v.get_ptr<const std::string*>());
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        default: return "a value of an unknown kind";
    }
}

std::string rangeText(double lo, double hi) { return "(" + numberText(lo) + " to " + numberText(hi) + ")"; }

// ---- Values ---------------------------------------------------------------

std::optional<double> asNumber(const Json& v) {
    // Integers and floats both pass. true and "5" do not, since nothing is converted from another
    // type.
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    // The callers test ranges with < and >, which are both false for NaN, so a value that is not
    // finite has to be stopped here.
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// An integer, also when written with a fraction of zero ("7.0").
std::optional<long long> asInteger(const Json& v) {
    constexpr double Largest = 9.0e15;  // below 2^53: every integer up to here is exact
    // Unsigned comes first because is_number_integer is true for unsigned values too; one above
    // the signed range would turn negative if read as std::int64_t.
    if (v.is_number_unsigned()) {
        std::uint64_t u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(Largest)) return std::nullopt;
        return static_cast<long long>(u);
    }
    if (v.is_number_integer()) {
        std::int64_t i = v.get<std::int64_t>();
        if (i > static_cast<std::int64_t>(Largest) || i < -static_cast<std::int64_t>(Largest)) return std::nullopt;
        return static_cast<long long>(i);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Accepts 7.0 and refuses 7.5. The size is tested before the cast because converting a
        // double that long long cannot hold is undefined.
        if (!std::isfinite(d) || std::floor(d) != d || std::abs(d) > Largest) return std::nullopt;
        return static_cast<long long>(d);
    }
    return std::nullopt;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB", or a number 0 to 0xFFFFFF.
std::optional<unsigned> asColor(const Json& v) {
    if (const auto* s = v.get_ptr<const std::string*>()) {
        // With the length fixed at seven, the loop can read indexes 1 to 6 without further checks.
        // The short form "#FFF" is refused.
        if (s->size() != 7 || (*s)[0] != '#') return std::nullopt;
        unsigned value = 0;
        for (std::size_t i = 1; i < 7; ++i) {
            int d = hexDigit((*s)[i]);
            if (d < 0) return std::nullopt;
            // Each digit moves the earlier ones up by four bits: in "#0000FF" the first F gives 15
            // and the second 15 * 16 + 15 = 255.
            value = value * 16 + static_cast<unsigned>(d);
        }
        return value;
    }
    auto i = asInteger(v);
    if (i && *i >= 0 && *i <= 0xFFFFFF) return static_cast<unsigned>(*i);
    return std::nullopt;
}

// A frame number used as an object key: decimal digits, no sign, no leading zero.
std::optional<int> frameKey(const std::string& key) {
    // Nine digits reach at most 999999999, which fits even a 32-bit long, so the loop cannot
    // overflow before the limit is tested. Refusing a leading zero rules out frame 0 and gives
    // each frame a single spelling: "7" and "07" cannot both claim frame 7.
    if (key.empty() || key.size() > 9 || key[0] == '0') return std::nullopt;
    long value = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > limits::MaxFrames) return std::nullopt;
    return static_cast<int>(value);
}

// Reads optional fields of one JSON object. A field that is absent leaves its
// target alone; a field that is present but bad returns false, leaves the target
// alone, and says what is wrong in why().
class Fields {
public:
    explicit Fields(const Json& object) : m_object(object) {}

    const Json* find(const char* key) const {
        // A value that is not an object reads as one without fields. countLimits, readShapes and
        // readEffects count on this when they build a Fields before they have tested the type.
        if (!m_object.is_object()) return nullptr;
        auto it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }
    const std::string& why() const { return m_why; }
    // Returns false so that a check can store its reason and fail in one statement. A later
    // success does not clear the reason, so why() has a meaning only right after a call that
    // returned false.
    bool fail(std::string why) {
        m_why = std::move(why);
        return false;
    }

    // Both bounds are included. An explicit null is present, not absent, so "x": null fails with
    // "x null is not a number".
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
        // The cast loses nothing as long as the caller's lo and hi fit in an int themselves; a new
        // caller has to keep to that.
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
        // The length is in bytes, so text outside ASCII reaches the limit with fewer characters.
        // The message gives the size alone and does not quote the long text.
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
    // Held by reference: the Json must outlive the Fields. Pointers from find() lead into that
    // Json and not into the Fields, so they stay good after a temporary Fields is gone.
    const Json& m_object;
    std::string m_why;
};

// ---- The file as a whole --------------------------------------------------

// Measures nesting and counts values before any document tree is built, so
// that a hostile file costs one pass over its bytes. Brackets and commas inside
// strings do not count. Returns why the file is refused, or nothing.
std::optional<std::string> precheck(const std::string& bytes) {
    int depth = 0;
    // Starts at 1 for the document itself; each opening bracket and each comma adds one. [1,2]
    // gives 1 + 1 + 1 = 3, the list and its two numbers. An empty list counts one too many, so for
    // valid JSON the figure is never below the real number.
    std::size_t values = 1;
    bool inString = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (inString) {
            // The byte after a backslash is passed over, so \" does not end the string. In \\" the
            // second backslash is the one passed over, and the quote does end it.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                // The limit itself is still allowed; only the level after it is refused.
                if (++depth > limits::MaxJsonDepth)
                    return "nested deeper than " + std::to_string(limits::MaxJsonDepth) + " levels";
                ++values;
                break;
            case ']':
            case '}':
                // A surplus closing bracket is left for the parser to report. Without the test the
                // depth would go below zero and later nesting would be measured too low.
                if (depth > 0) --depth;
                break;
            case ',': ++values; break;
            default: break;
        }
        if (values > limits::MaxJsonValues)
            return "holds more than " + std::to_string(limits::MaxJsonValues) + " values";
    }
    return std::nullopt;
}

// Finds where and why a document is not JSON. Only used once the document
// tree could not be built, to say so precisely.
class SyntaxErrorFinder : public nlohmann::json_sax<Json> {
public:
    // Every event but an error answers true, which tells the parser to go on; the values are not
    // kept.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const Json::exception& ex) override {
        m_message = ex.what();
        // false ends the parse, so the message kept is that of the first error.
        return false;
    }
    std::string message() const {
        // The library's message starts with its own error code in brackets.
        std::string m = m_message;
        auto close = m.find("] ");
        // Takes off a prefix such as "[json.exception.parse_error.101] " and leaves the sentence
        // after it. The text stays whole when either bracket is missing.
        if (!m.empty() && m[0] == '[' && close != std::string::npos) m.erase(0, close + 2);
        if (m.empty()) return "not JSON";
        // The message can quote bytes of the file, which need not be valid UTF-8, so everything
        // outside ASCII is escaped.
        return printable(m, 300, true);
    }

private:
    std::string m_message;
};

std::string syntaxError(const std::string& bytes) {
    SyntaxErrorFinder finder;
    // Walks the same bytes a second time, a cost paid only by a file that is already refused. The
    // result is not needed, since the finder holds the message.
    Json::sax_parse(bytes, &finder);
    return "not JSON: " + finder.message();
}

// ---- The reader -----------------------------------------------------------

class MovieReader {
public:
    MovieReader(const std::string& bytes, const std::string& name, std::vector<std::string>& problems)
        : m_bytes(bytes), m_name(name), m_prefix("movie " + printable(name, 300, false) + ": "), m_problems(problems) {}

    std::shared_ptr<const MovieData> read();

    // Said when the whole movie cannot be used; always listed.
    std::shared_ptr<const MovieData> refuse(const std::string& why) {
        // The count of unlisted problems goes in first, so the reason for the refusal is the
        // reader's last line. That line bypasses problem(), which could drop it once the list is
        // full.
        flushDropped();
        m_problems.push_back(m_prefix + why + " (not loaded)");
        return nullptr;
    }

private:
    // A problem with one element; the rest of the movie stays usable.
    void problem(const std::string& line) {
        // The limit covers problems of single elements. The list can grow past it by the line of
        // flushDropped and the one of refuse.
        if (m_problems.size() < limits::MaxProblemLines)
            m_problems.push_back(m_prefix + line);
        else
            ++m_dropped;
    }
    void flushDropped() {
        if (m_dropped > 0) m_problems.push_back(m_prefix + std::to_string(m_dropped) + " more problems not listed");
        m_dropped = 0;
    }

    std::optional<std::string> countLimits(const Json& symbols) const;
    void readStage(const Json& doc);
    void readShapes(const Json& doc);
    void readSymbol(const std::string& id, const Json& v, SymbolDef& def);
    // readLayer and readKeyframe list their own problems, as `where` tells them their place. The
    // readers that take a `why` only fill it in, and the caller adds the place and lists the line.
    bool readLayer(const std::string& where, const Json& v, Layer& layer);
    bool readKeyframe(const std::string& where, std::size_t position, const Json& v, Keyframe& key);
    bool readPlacement(const Json& v, Placement& p, std::string& why);
    bool readText(const Json& v, TextDef& t, std::string& why);
    bool readColorTransform(const Json& v, ColorTransform& c, std::string& why);
    bool readGlow(const Json& v, Glow& g, std::string& why);
    void readEffects(const std::string& where, const Json& place, std::vector<Glow>& effects);
    void readLabels(const std::string& where, const Json& v, SymbolDef& def);
    void readActions(const std::string& where, const Json& v, SymbolDef& def);
    bool readAction(const Json& v, const SymbolDef& def, FrameAction& a, std::string& why);
    void readSounds(const std::string& where, const Json& v, SymbolDef& def);
    bool soundPathUsable(const std::string& path, std::string& why) const;

    // The bytes, the name and the problem list belong to the caller and must outlive the reader.
    const std::string& m_bytes;
    const std::string& m_name;
    std::string m_prefix;
    std::vector<std::string>& m_problems;
    std::size_t m_dropped = 0;
    // Null until read() has accepted the version. readStage, readShapes and everything below
    // readSymbol use it without a test, so they may run only after that.
    std::shared_ptr<MovieData> m_movie;
    std::set<std::string> m_symbolIds;     // every symbol that will be defined
    std::set<std::string> m_skippedShapes;  // shapes named in the file but not usable
};

// A refusal can still come late, after problems of single elements were listed. Those lines stay
// in the list, and the half-filled movie is dropped because refuse() returns null.
std::shared_ptr<const MovieData> MovieReader::read() {
    if (m_bytes.empty()) return refuse("empty file");
    if (m_bytes.size() > limits::MaxFileBytes)
        return refuse("file of " + std::to_string(m_bytes.size()) + " bytes is larger than the limit of " +
                      std::to_string(limits::MaxFileBytes));
    // Has to precede the parse: its purpose is to stop a file before memory is spent on its tree.
    if (auto why = precheck(m_bytes)) return refuse("file " + *why);

    // The last argument turns exceptions off. A bad document then comes back as a discarded value,
    // and syntaxError works out the reason.
    Json doc = Json::parse(m_bytes, nullptr, false);
    if (doc.is_discarded()) return refuse(syntaxError(m_bytes));
    if (!doc.is_object()) return refuse("not a movie: the document is " + describe(doc) + ", not an object");

    Fields top(doc);
    const Json* format = top.find("format");
    if (!format) return refuse("no \"format\" version");
    auto version = asInteger(*format);
    // Goes through asInteger, so 1.0 is accepted as version 1, while the string "1" is not.
    if (!version || *version != FormatVersion)
        return refuse("format " + describe(*format) + " is not supported (this program reads format " +
                      std::to_string(FormatVersion) + ")");

    m_movie = std::make_shared<MovieData>();
    m_movie->format = static_cast<int>(FormatVersion);
    m_movie->path = m_name;
    m_movie->dir = folderOf(m_name);

    const Json* root = top.find("root");
    const auto* rootId = root ? root->get_ptr<const std::string*>() : nullptr;
    // Only that a name is given can be checked here. Whether a symbol of that name exists is known
    // at the end of read(), once the unusable ones are left out.
    if (!rootId || rootId->empty()) return refuse("no \"root\" symbol named");
    m_movie->root = *rootId;

    const Json* symbols = top.find("symbols");
    if (!symbols || !symbols->is_object()) return refuse("no \"symbols\" object");
    if (symbols->size() > limits::MaxSymbols)
        return refuse(std::to_string(symbols->size()) + " symbols, more than the limit of " +
                      std::to_string(limits::MaxSymbols));
    const Json* shapes = top.find("shapes");
    // Only a count past the limit refuses the movie. "shapes" of a wrong type passes here, and
    // readShapes then reports it and carries on without shapes.
    if (shapes && shapes->is_object() && shapes->size() > limits::MaxShapes)
        return refuse(std::to_string(shapes->size()) + " shapes, more than the limit of " +
                      std::to_string(limits::MaxShapes));

    if (auto why = countLimits(*symbols)) return refuse(*why);

    // Shapes must be read before symbols: readPlacement looks them up in m_movie->shapes, and with
    // that still empty each shape placement would be skipped as unknown.
    readStage(doc);
    readShapes(doc);

    // Placements may name any symbol of the file, also one defined later or the
    // one they are in: ids are known before any symbol is read.
    for (auto it = symbols->begin(); it != symbols->end(); ++it) {
        if (it.key().empty()) {
            problem("a symbol with an empty id (skipped)");
        } else if (!it.value().is_object()) {
            problem("symbol " + inQuotes(it.key()) + ": " + describe(it.value()) + ", not an object (skipped)");
        } else {
            m_symbolIds.insert(it.key());
        }
    }
    // nlohmann::json keeps the keys of an object sorted, so symbols are read, and their problems
    // listed, in the order of their ids and not of the file.
    for (auto it = symbols->begin(); it != symbols->end(); ++it) {
        // The ids left out were reported in the loop above, so they are passed over without a
        // second line.
        if (!m_symbolIds.count(it.key())) continue;
        SymbolDef def;
        def.id = it.key();
        // readSymbol has no way to reject a symbol; it only leaves parts out. Each id in
        // m_symbolIds therefore gets a definition, and a placement accepted against that set
        // cannot point at nothing.
        readSymbol(it.key(), it.value(), def);
        m_movie->symbols.emplace(it.key(), std::move(def));
    }

    if (!m_movie->symbol(m_movie->root)) return refuse("the root symbol " + inQuotes(m_movie->root) + " is not defined");
    flushDropped();
    return m_movie;
}

// Counts layers and keyframes before anything is read, so that a file past a
// limit is refused with one line and no work spent on its parts.
std::optional<std::string> MovieReader::countLimits(const Json& symbols) const {
    // The sum runs over all symbols of the file, whereas the layer limit below applies to each
    // symbol by itself.
    std::size_t keyframes = 0;
    for (auto it = symbols.begin(); it != symbols.end(); ++it) {
        const Json* layers = Fields(it.value()).find("layers");
        // Parts of a wrong type are passed over without a word, since readSymbol and readLayer
        // report them later.
        if (!layers || !layers->is_array()) continue;
        if (layers->size() > limits::MaxLayers)
            return "symbol " + inQuotes(it.key()) + ": " + std::to_string(layers->size()) +
                   " layers, more than the limit of " + std::to_string(limits::MaxLayers);
        for (const Json& layer : *layers) {
            // A layer is either an object with "keys" or the list of keyframes itself. A layer of
            // two keyframes in the short form and one of three in the long form add 5.
            const Json* keys = layer.is_object() ? Fields(layer).find("keys") : &layer;
            if (keys && keys->is_array()) keyframes += keys->size();
        }
    }
    if (keyframes > limits::MaxKeyframes)
        return std::to_string(keyframes) + " keyframes, more than the limit of " + std::to_string(limits::MaxKeyframes);
    return std::nullopt;
}

void MovieReader::readStage(const Json& doc) {
    Fields top(doc);
    const Json* stageValue = top.find("stage");
    if (!stageValue) return;
    if (!stageValue->is_object()) {
        problem("stage: " + describe(*stageValue) + ", not an object (ignored)");
        return;
    }
    Fields f(*stageValue);
    // Each field is judged by itself: a bad width leaves the default width in place, and height
    // and fps are still read. number() does not touch its target on failure, so the value in the
    // message is the one in use.
    if (!f.number("width", 1, limits::MaxCoordinate, m_movie->width))
        problem("stage: " + f.why() + " (" + numberText(m_movie->width) + " used)");
    if (!f.number("height", 1, limits::MaxCoordinate, m_movie->height))
        problem("stage: " + f.why() + " (" + numberText(m_movie->height) + " used)");
    if (!f.number("fps", 1, limits::MaxFps, m_movie->fps))
        problem("stage: " + f.why() + " (" + numberText(m_movie->fps) + " used)");
}

void MovieReader::readShapes(const Json& doc) {
    Fields top(doc);
    const Json* shapes = top.find("shapes");
    if (!shapes) return;
    if (!shapes->is_object()) {
        problem("shapes: " + describe(*shapes) + ", not an object (ignored)");
        return;
    }
    for (auto it = shapes->begin(); it != shapes->end(); ++it) {
        const std::string& id = it.key();
        if (id.empty()) {
            problem("a shape with an empty id (skipped)");
            continue;
        }
        std::string where = "shape " + inQuotes(id) + ": ";
        // Entered as unusable first and taken out only when the art is built. Each failing branch
        // below thus leaves the id in the set, and readPlacement can tell a shape that failed from
        // one that was never named.
        m_skippedShapes.insert(id);
        Fields f(it.value());
        const Json* svg = f.find("svg");
        // Null both when "svg" is absent and when it is not a string, so the branches test svg
        // before text to give the right reason.
        const auto* text = svg ? svg->get_ptr<const std::string*>() : nullptr;
        if (!it.value().is_object()) {
            problem(where + describe(it.value()) + ", not an object (skipped)");
        } else if (!svg) {
            problem(where + "no \"svg\" (skipped)");
        } else if (!text) {
            problem(where + "svg " + describe(*svg) + " is not a string (skipped)");
        } else if (text->size() > limits::MaxSvgBytes) {
            problem(where + "svg of " + std::to_string(text->size()) + " bytes is larger than the limit of " +
                    std::to_string(limits::MaxSvgBytes) + " (skipped)");
        } else {
            std::string error;
            auto art = ShapeArt::fromSvg(*text, &error);
            if (!art) {
                // The text comes from ShapeArt and may be long or span lines, so it is cut and
                // escaped; an empty one is replaced by a general reason.
                problem(where + printable(error.empty() ? "the SVG document cannot be used" : error, 300, false) +
                        " (skipped)");
            } else {
                m_movie->shapes.emplace(id, std::move(art));
                m_skippedShapes.erase(id);
            }
        }
    }
}

// The order of the steps matters. The layers give the default length, the length decides which
// keyframes, labels, actions and sounds are in range, and the labels must be known before an
// action can name one.
void MovieReader::readSymbol(const std::string& id, const Json& v, SymbolDef& def) {
    const std::string where = "symbol " + inQuotes(id) + ": ";
    Fields f(v);
    if (!f.string("class", MaxIdBytes, def.className)) problem(where + f.why() + " (ignored)");
    if (!f.integer("variant", 0, MaxVariant, def.variant)) problem(where + f.why() + " (0 used)");

    const Json* layers = f.find("layers");
    if (layers && !layers->is_array()) {
        problem(where + "layers " + describe(*layers) + " is not a list (ignored)");
        // From here on a bad list counts as an absent one: the symbol is kept, without layers.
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
    for (const Layer& layer : def.layers)
        if (!layer.keys.empty()) lastKey = std::max(lastKey, layer.keys.back().frame);
    // Set before the read, because integer() leaves it alone when "frames" is absent or bad.
    // Layers that end at frames 10 and 24 make a symbol of 24 frames; one without keyframes has 1
    // frame. back() is the last keyframe because readLayer has sorted the list.
    def.frames = lastKey;
    if (!f.integer("frames", 1, limits::MaxFrames, def.frames))
        problem(where + f.why() + " (" + std::to_string(lastKey) + " used)");

    for (std::size_t i = 0; i < def.layers.size(); ++i) {
        auto& keys = def.layers[i].keys;
        // As the list is sorted, everything from the first hit to the end is out of range. With 10
        // frames and keyframes at 1, 8, 12 and 15, the last two are reported and removed. The
        // layer stays even when no keyframe is left.
        auto beyond = std::find_if(keys.begin(), keys.end(), [&](const Keyframe& k) { return k.frame > def.frames; });
        for (auto k = beyond; k != keys.end(); ++k)
            problem(where + "layer " + std::to_string(i + 1) + ": keyframe " + std::to_string(k->frame) +
                    ": beyond the last frame " + std::to_string(def.frames) + " (skipped)");
        keys.erase(beyond, keys.end());
    }

    // Labels have to come before actions: readAction looks a target up in def.labels and would
    // find none of them otherwise.
    if (const Json* labels = f.find("labels")) readLabels(where, *labels, def);
    if (const Json* actions = f.find("actions")) readActions(where, *actions, def);
    if (const Json* sounds = f.find("sounds")) readSounds(where, *sounds, def);
}

bool MovieReader::readLayer(const std::string& where, const Json& v, Layer& layer) {
    // Points at the value itself for the short form. The error line below compares against &v to
    // see which form was used and word the reason to match.
    const Json* keys = &v;
    if (v.is_object()) {
        Fields f(v);
        // A bad name costs the whole layer, unlike a bad "class" of a symbol, which is only
        // ignored.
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
    for (std::size_t i = 0; i < keys->size(); ++i) {
        Keyframe key;
        // A keyframe that fails has been reported by readKeyframe. The position passed counts all
        // entries of the file's list, so skipped ones do not shift the numbers in later messages.
        if (readKeyframe(where, i + 1, (*keys)[i], key)) layer.keys.push_back(std::move(key));
    }
    // The first keyframe given for a frame wins (stable sort keeps file order).
    std::stable_sort(layer.keys.begin(), layer.keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
    // Closes the gaps in place: out is where the next kept keyframe goes, in runs ahead. With
    // frames 1, 5, 5, 9 the second 5 matches the last one kept and is passed over, 9 moves into
    // the third place, and the erase after the loop removes the leftover fourth.
    auto out = layer.keys.begin();
    for (auto in = layer.keys.begin(); in != layer.keys.end(); ++in) {
        if (out != layer.keys.begin() && std::prev(out)->frame == in->frame) {
            problem(where + "keyframe " + std::to_string(in->frame) + ": a second keyframe at this frame (skipped)");
            continue;
        }
        // Until the first duplicate the two are equal, and moving a keyframe onto itself could
        // lose its strings.
        if (out != in) *out = std::move(*in);
        ++out;
    }
    layer.keys.erase(out, layer.keys.end());
    // True also when no keyframe survived; the layer is then kept with an empty list.
    return true;
}

bool MovieReader::readKeyframe(const std::string& where, std::size_t position, const Json& v, Keyframe& key) {
    const std::string byPosition = where + "keyframe #" + std::to_string(position) + ": ";
    if (!v.is_object()) {
        problem(byPosition + describe(v) + ", not an object (skipped)");
        return false;
    }
    Fields f(v);
    // integer() reports success for an absent field, so a missing "frame" has to be caught
    // separately, or the keyframe would land on the default frame.
    if (!f.find("frame")) {
        problem(byPosition + "no \"frame\" (skipped)");
        return false;
    }
    // Until the number is read, messages name the keyframe by its position, "#3"; after that they
    // name it by its frame.
    if (!f.integer("frame", 1, limits::MaxFrames, key.frame)) {
        problem(byPosition + f.why() + " (skipped)");
        return false;
    }
    const Json* place = f.find("place");
    // No "place", or a null one, is a valid keyframe that is marked empty. A "place" that is
    // present but bad drops the keyframe instead.
    if (!place || place->is_null()) {
        key.empty = true;
        return true;
    }
    std::string why;
    if (!readPlacement(*place, key.place, why)) {
        problem(where + "keyframe " + std::to_string(key.frame) + ": " + why + " (skipped)");
        return false;
    }
    // Read only once the placement is accepted, so a skipped keyframe gives one line and none
    // about its effects.
    readEffects(where + "keyframe " + std::to_string(key.frame) + ": ", *place, key.place.effects);
    return true;
}

// Fills p as it goes and may leave it half filled on failure. That does no harm, because the
// caller skips the whole keyframe on false.
bool MovieReader::readPlacement(const Json& v, Placement& p, std::string& why) {
    if (!v.is_object()) {
        why = "place " + describe(v) + " is not an object";
        return false;
    }
    Fields f(v);
    const Json* symbol = f.find("symbol");
    const Json* shape = f.find("shape");
    const Json* text = f.find("text");
    // Exactly one of the three keys has to be there. Presence alone counts, so "shape": null next
    // to a symbol is already one too many.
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
        // Looks in the set of ids and not in m_movie->symbols, which is still being filled while
        // symbols are read.
        if (symbol && !m_symbolIds.count(*id)) {
            why = "unknown symbol " + inQuotes(*id);
            return false;
        }
        if (shape && !m_movie->shapes.count(*id)) {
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
    // The chain stops at the first bad field, so the reason names that one and later ones go
    // unreported. Rotation has no range of its own and shares the coordinate limit.
    bool ok = f.string("name", limits::MaxTextBytes, p.name) && f.number("x", -C, C, p.x) &&
              f.number("y", -C, C, p.y) && f.number("scaleX", -S, S, p.scaleX) && f.number("scaleY", -S, S, p.scaleY) &&
              f.number("rotation", -C, C, p.rotation) && f.number("alpha", 0, 1, p.alpha) &&
              f.boolean("visible", p.visible) && f.boolean("mouseEnabled", p.mouseEnabled) &&
              f.boolean("mouseChildren", p.mouseChildren);
    if (!ok) {
        why = f.why();
        return false;
    }
    if (const Json* color = f.find("color")) {
        if (!readColorTransform(*color, p.color, why)) return false;
    }
    if (const Json* tween = f.find("tween")) {
        const auto* name = tween->get_ptr<const std::string*>();
        static const std::pair<const char*, Ease> names[] = {
            {"none", Ease::None}, {"linear", Ease::Linear}, {"in", Ease::In}, {"out", Ease::Out}, {"inout", Ease::InOut}};
        // The names must match exactly, in lower case. A tween that is not a string leaves name
        // null, matches none of them and fails with the same message.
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
    bool ok = f.string("text", limits::MaxTextBytes, t.text) && f.string("font", MaxIdBytes, t.font) &&
              f.number("size", MinFontSize, MaxFontSize, t.size) && f.color("color", t.color) &&
              f.boolean("bold", t.bold) && f.boolean("wrap", t.wrap);
    if (!ok) {
        why = "text: " + f.why();
        return false;
    }
    // Tests the result and not the field, so it holds for a font given as "" and for a default
    // alike.
    if (t.font.empty()) {
        why = "text: font is empty";
        return false;
    }
    if (t.text.find('\0') != std::string::npos || t.font.find('\0') != std::string::npos) {
        why = "text: holds a NUL character";
        return false;
    }
    if (const Json* box = f.find("box")) {
        // Collected on the side and passed on only when all four numbers are good, so t.box is
        // never set from part of a list.
        double b[4] = {0, 0, 0, 0};
        bool good = box->is_array() && box->size() == 4;
        for (std::size_t i = 0; good && i < 4; ++i) {
            auto d = asNumber((*box)[i]);
            // x and y may be negative, width and height may not: [-5, 0, 100, 20] passes, while
            // [0, 0, -1, 20] fails at the third number and ends the loop.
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
    return true;
}

bool MovieReader::readColorTransform(const Json& v, ColorTransform& c, std::string& why) {
    if (!v.is_object()) {
        why = "color " + describe(v) + " is not an object";
        return false;
    }
    Fields f(v);
    // "amount" is read only together with a tint; without one it is passed over.
    if (const Json* tint = f.find("tint")) {
        auto rgb = asColor(*tint);
        // A tint without an amount is a full one: the colour multipliers become 0 and the offsets
        // the tint itself.
        double amount = 1;
        if (!rgb) {
            why = "color: tint " + describe(*tint) + " is not a colour (\"#RRGGBB\")";
            return false;
        }
        if (!f.number("amount", 0, 1, amount)) {
            why = "color: " + f.why();
            return false;
        }
        // The tint is turned into multipliers and offsets. "#FF8000" with an amount of 0.25 gives
        // multipliers of 0.75 and offsets of 63.75, 32 and 0. Alpha is not touched.
        c.redMultiplier = c.greenMultiplier = c.blueMultiplier = 1 - amount;
        c.redOffset = amount * static_cast<double>((*rgb >> 16) & 0xFF);
        c.greenOffset = amount * static_cast<double>((*rgb >> 8) & 0xFF);
        c.blueOffset = amount * static_cast<double>(*rgb & 0xFF);
    }
    const double M = MaxColorMultiplier, O = MaxColorOffset;
    // Read after the tint, so a channel given here replaces what the tint set for it, and channels
    // not given keep the tint's value.
    bool ok = f.number("redMultiplier", -M, M, c.redMultiplier) && f.number("greenMultiplier", -M, M, c.greenMultiplier) &&
              f.number("blueMultiplier", -M, M, c.blueMultiplier) &&
              f.number("alphaMultiplier", -M, M, c.alphaMultiplier) && f.number("redOffset", -O, O, c.redOffset) &&
              f.number("greenOffset", -O, O, c.greenOffset) && f.number("blueOffset", -O, O, c.blueOffset) &&
              f.number("alphaOffset", -O, O, c.alphaOffset);
    if (!ok) {
        why = "color: " + f.why();
        return false;
    }
    return true;
}

bool MovieReader::readGlow(const Json& v, Glow& g, std::string& why) {
    if (!v.is_object()) {
        // Does not say "glow", since the two calls in readEffects put their own place in front.
        why = describe(v) + " is not an object";
        return false;
    }
    Fields f(v);
    // integer() writes to an int, so the quality goes through a local that starts from the default
    // and reaches g once every field has passed.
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

// Effects are their own elements: a bad one is skipped and the placement kept.
void MovieReader::readEffects(const std::string& where, const Json& place, std::vector<Glow>& effects) {
    Fields f(place);
    // The single "glow" is taken before the list. It therefore comes first among the effects and
    // uses up one of the MaxEffects places.
    if (const Json* glow = f.find("glow")) {
        Glow g;
        std::string why;
        if (readGlow(*glow, g, why))
            effects.push_back(g);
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
        // Counts the effects accepted so far, so skipped entries take no place. The loop ends
        // here, and one line stands for all the entries that remain.
        if (effects.size() >= limits::MaxEffects) {
            problem(at + "more than " + std::to_string(limits::MaxEffects) + " effects (skipped)");
            break;
        }
        const Json& e = (*list)[i];
        Fields ef(e);
        // An entry without "type" is read as a glow.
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
        Glow g;
        std::string why;
        if (readGlow(e, g, why))
            effects.push_back(g);
        else
            problem(at + why + " (skipped)");
    }
}

void MovieReader::readLabels(const std::string& where, const Json& v, SymbolDef& def) {
    if (!v.is_object()) {
        problem(where + "labels " + describe(v) + " is not an object (ignored)");
        return;
    }
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string at = where + "label " + inQuotes(it.key()) + ": ";
        // A label's frame is a value and not a key, so asInteger reads it and 3.0 counts as frame
        // 3.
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
        // The frame is the key of the object and so arrives as text; frameKey has already ruled
        // out 0 and signs, which leaves only the upper end to compare.
        auto frame = frameKey(it.key());
        if (!frame || *frame > def.frames) {
            problem(where + "actions: frame " + inQuotes(it.key()) + " is not a frame of 1 to " +
                    std::to_string(def.frames) + " (skipped)");
            continue;
        }
        const std::string at = where + "actions of frame " + it.key() + ": ";
        std::vector<FrameAction> list;
        // Shared by both forms: "5": "stop" gives the same result as "5": ["stop"]. A bad action
        // is left out by itself, and the others keep their order.
        auto take = [&](const Json& item, const std::string& itemWhere) {
            FrameAction a;
            std::string why;
            if (readAction(item, def, a, why))
                list.push_back(std::move(a));
            else
                problem(itemWhere + why + " (skipped)");
        };
        if (it.value().is_array()) {
            for (std::size_t i = 0; i < it.value().size(); ++i)
                take(it.value()[i], at + "action " + std::to_string(i + 1) + ": ");
        } else {
            take(it.value(), at);
        }
        // A frame gets an entry only when an action survived, so no list in def.actions is empty.
        // Keys are unique and each frame has one spelling, so no earlier list is replaced.
        if (!list.empty()) def.actions[*frame] = std::move(list);
    }
}

bool MovieReader::readAction(const Json& v, const SymbolDef& def, FrameAction& a, std::string& why) {
    // As plain strings only "stop" and "play" are known; a jump needs the object form because it
    // carries a target.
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
    const Json* stopAt = f.find("gotoAndStop");
    const Json* playAt = f.find("gotoAndPlay");
    // True when both are there or neither is. Inside, stopAt alone tells the two cases apart.
    if (!stopAt == !playAt) {
        why = stopAt ? "names both gotoAndStop and gotoAndPlay" : "an action object needs gotoAndStop or gotoAndPlay";
        return false;
    }
    a.kind = stopAt ? FrameAction::Kind::GotoAndStop : FrameAction::Kind::GotoAndPlay;
    const Json& target = stopAt ? *stopAt : *playAt;
    const char* verb = stopAt ? "gotoAndStop" : "gotoAndPlay";
    // A string is always looked up as a label: "12" means a label of that name, and only the
    // number 12 means the frame.
    if (const auto* label = target.get_ptr<const std::string*>()) {
        // readLabels has left out labels beyond the last frame, so a jump to one of those is
        // reported as unknown here.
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

// The first test that fails gives the reason. The test for an empty path must stay first, because
// front() and back() need at least one character. The last test joins the movie's folder and the
// path and judges the result, not the path alone.
bool MovieReader::soundPathUsable(const std::string& path, std::string& why) const {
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
        // Takes one path, from a list or standing alone. The path is stored as written, without
        // the movie's folder in front.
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
        // As with actions, a frame whose paths were all skipped gets no entry.
        if (!paths.empty()) def.sounds[*frame] = std::move(paths);
    }
}

}  // namespace

// Lets no exception out. The reader writes straight into result.problems, so lines listed before a
// failure are still there for the caller.
ParseResult parseMovie(const std::string& bytes, const std::string& name) {
    ParseResult result;
    try {
        MovieReader reader(bytes, name, result.problems);
        result.movie = reader.read();
    } catch (...) {
        // Only running out of memory is expected here; whatever it was, the
        // movie is not used and the caller still hears why.
        result.movie.reset();
        // Building the line needs memory too and may throw again. The inner try keeps that from
        // leaving the function, and the null movie is then the only sign of the failure.
        try {
            result.problems.push_back("movie " + printable(name, 300, false) +
                                      ": could not be read (out of memory or an internal error) (not loaded)");
        } catch (...) {
        }
    }
    return result;
}

}  // namespace stage
