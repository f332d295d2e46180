#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "stage/movie/MovieReader.h"

namespace stage::reader {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Keeps a problem line on one line: control bytes are written as \xNN, and a
// long text is cut at a character boundary.
std::string printable(const std::string& s, std::size_t maxBytes, bool asciiOnly, bool escapeQuotes) {
    std::string out;
    std::size_t end = s.size();
    bool cut = false;
    if (end > maxBytes) {
        end = maxBytes;
        while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
        cut = true;
    }
    for (std::size_t i = 0; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F || (asciiOnly && c >= 0x80)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else if (escapeQuotes && (c == '"' || c == '\\')) {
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
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// An integer, also when written with a fraction of zero ("7.0").
std::optional<long long> asInteger(const Json& v) {
    constexpr double Largest = 9.0e15;  // below 2^53: every integer up to here is exact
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
        if (!std::isfinite(d) || std::floor(d) != d || std::abs(d) > Largest) return std::nullopt;
        return static_cast<long long>(d);
    }
    return std::nullopt;
}

// "#RRGGBB", or a number 0 to 0xFFFFFF.
std::optional<unsigned> asColor(const Json& v) {
    if (const auto* s = v.get_ptr<const std::string*>()) {
        if (s->size() != 7 || (*s)[0] != '#') return std::nullopt;
        unsigned value = 0;
        for (std::size_t i = 1; i < 7; ++i) {
            int d = hexDigit((*s)[i]);
            if (d < 0) return std::nullopt;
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
    if (key.empty() || key.size() > 9 || key[0] == '0') return std::nullopt;
    long value = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > limits::MaxFrames) return std::nullopt;
    return static_cast<int>(value);
}

// ---- The file as a whole --------------------------------------------------

// Measures nesting and counts values before any document tree is built, so
// that a hostile file costs one pass over its bytes. Brackets and commas inside
// strings do not count. Returns why the file is refused, or nothing.
std::optional<std::string> precheck(const std::string& bytes) {
    int depth = 0;
    std::size_t values = 1;
    bool inString = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (inString) {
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
                if (++depth > limits::MaxJsonDepth)
                    return "nested deeper than " + std::to_string(limits::MaxJsonDepth) + " levels";
                ++values;
                break;
            case ']':
            case '}':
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

namespace {
// Finds where and why a document is not JSON.
class SyntaxErrorFinder : public nlohmann::json_sax<Json> {
public:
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
        return false;
    }
    std::string message() const {
        // The library's message starts with its own error code in brackets.
        std::string m = m_message;
        auto close = m.find("] ");
        if (!m.empty() && m[0] == '[' && close != std::string::npos) m.erase(0, close + 2);
        if (m.empty()) return "not JSON";
        return printable(m, 300, true);
    }

private:
    std::string m_message;
};
}  // namespace

std::string syntaxError(const std::string& bytes) {
    SyntaxErrorFinder finder;
    Json::sax_parse(bytes, &finder);
    return "not JSON: " + finder.message();
}


}  // namespace stage::reader
