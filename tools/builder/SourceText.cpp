/*
 * Turns the text of a content file into checked lines, then each line into tokens, and tokens into
 * typed values. A file is accepted or refused as a whole before it is split; after that a
 * statement passes through comment removal, variable expansion and tokenising, in that order, and
 * each stage relies on the one before. The functions keep no state between calls and hand a
 * failure back as a reason in words, which the statement reader turns into a diagnostic with a
 * position.
 */
#include "SourceText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace builder {

namespace {

// No newline here: lines are already split when this is asked.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The offset of the first byte that does not belong to a well-formed UTF-8
// sequence, or npos.
std::size_t firstBadUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte tell how many bytes follow: 0x41 has none, 0xC3 one, 0xE2
        // two. A stray continuation byte such as 0x80 matches no pattern and gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // 0xC0 and 0xC1 could only start overlong forms of ASCII, and lead bytes above 0xF4 lie
        // beyond U+10FFFF.
        if (extra < 0 || (extra == 1 && c < 0xC2) || (extra == 3 && c > 0xF4)) return i;
        // The last continuation byte must still lie inside the text, which keeps the reads below
        // within bounds.
        if (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size()) return i;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return i;
        if (extra == 2) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            // After 0xE0 a low second byte is an overlong form; after 0xED a high one is a UTF-16
            // surrogate.
            if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) return i;
        } else if (extra == 3) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            // The same for four bytes: 0xF0 0x80 is overlong, 0xF4 0x90 is already past U+10FFFF.
            if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90)) return i;
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return std::string::npos;
}

}  // namespace

bool readSourceLines(const std::string& path, std::vector<RawLine>& lines, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    // A byte order mark would otherwise stick to the first word of the first line.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    if (text.find('\0') != std::string::npos) {
        error = "holds a NUL byte: not a text file";
        return false;
    }
    lines.clear();
    std::size_t start = 0;
    int number = 1;
    // Checked over the whole text, so a bad byte anywhere leaves `lines` empty. Its line is one
    // more than the number of newlines before it.
    if (std::size_t bad = firstBadUtf8(text); bad != std::string::npos) {
        error = "line " + std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<long>(bad), '\n')) +
                " is not UTF-8 text";
        return false;
    }
    // The `<=` yields a last line even when nothing follows the final newline: "a\n" gives "a" and
    // "", and an empty file gives one empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back({number++, line});
        start = end + 1;
    }
    return true;
}

std::string stripComment(const std::string& line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            // Skips the escaped character, so that \" does not end the quoted part.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"') {
            // A `#` counts only with a blank or the line's edge on both sides, so fill=#E60027 and
            // "##" stay.
            quoted = true;
        } else if (c == '#' && (i == 0 || isSpace(line[i - 1])) && (i + 1 == line.size() || isSpace(line[i + 1]))) {
            return line.substr(0, i);
        }
    }
    return line;
}

bool expandVariables(const std::string& text, const VariableLookup& lookup, std::string& out, std::string& why) {
    out.clear();
    // Works on the raw line, inside quotes too. A value is copied in without being scanned again,
    // so a `$` in it stays; but blanks in it split the word later unless the `$name` stood in
    // quotes.
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '$') {
            out += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '$') {
            out += '$';
            ++i;
            continue;
        }
        std::string name;
        std::size_t next = i + 1;
        if (next < text.size() && text[next] == '{') {
            std::size_t close = text.find('}', next);
            if (close == std::string::npos) {
                why = "a \"${\" without its closing \"}\"";
                return false;
            }
            // Between braces any character is taken as part of the name; the lookup decides
            // whether it exists.
            name = text.substr(next + 1, close - next - 1);
            next = close + 1;
        } else {
            std::size_t j = next;
            while (j < text.size()) {
                if (isNameChar(text[j])) {
                    ++j;
                } else if (text[j] == '.' && j > next && j + 1 < text.size() && isNameChar(text[j + 1])) {
                    ++j;
                } else {
                    break;
                }
            }
            name = text.substr(next, j - next);
            next = j;
        }
        if (name.empty()) {
            why = "a \"$\" without a variable name (write \"$$\" for a dollar sign)";
            return false;
        }
        // Without a lookup function every name is unknown.
        auto value = lookup ? lookup(name) : std::nullopt;
        if (!value) {
            why = "unknown variable $" + name;
            return false;
        }
        out += *value;
        // The loop's own increment then lands on the first character after the name.
        i = next - 1;
    }
    return true;
}

bool tokenize(const std::string& text, std::vector<Token>& out, std::string& why) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i >= text.size()) break;
        Token token;
        // One word may mix bare and quoted parts: text="a b" becomes the single token text=a b,
        // with `eq` at 4. A lone "" gives an empty token, not none.
        while (i < text.size() && !isSpace(text[i])) {
            char c = text[i];
            if (c == '"') {
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    char q = text[i];
                    if (q == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    if (q == '\\') {
                        // A backslash at the very end leaves the quote open, which is reported
                        // below.
                        if (i + 1 >= text.size()) break;
                        char e = text[i + 1];
                        if (e == '"' || e == '\\') {
                            token.text += e;
                        } else if (e == 'n') {
                            token.text += '\n';
                        } else {
                            why = std::string("unknown escape \"\\") + e + "\" in a quoted text (use \\\", \\\\ or \\n)";
                            return false;
                        }
                        i += 2;
                        continue;
                    }
                    token.text += q;
                    ++i;
                }
                if (!closed) {
                    why = "a quoted text is not closed";
                    return false;
                }
                continue;
            }
            // An offset into the unquoted text, not into the line. An `=` inside quotes never sets
            // it, so "a=b" in quotes is no pair.
            if (c == '=' && token.eq == std::string::npos) token.eq = token.text.size();
            token.text += c;
            ++i;
        }
        out.push_back(std::move(token));
    }
    return true;
}

bool readStatement(const RawLine& raw, const SourcePos& at, const VariableLookup& lookup, Diagnostics& diag,
                   std::vector<Token>& tokens) {
    std::string expanded, why;
    // The comment goes first, so a `#` that comes from a variable's value cannot cut the line. A
    // blank line succeeds with no tokens.
    if (!expandVariables(stripComment(raw.text), lookup, expanded, why) || !tokenize(expanded, tokens, why)) {
        diag.error(at, why);
        tokens.clear();
        return false;
    }
    return true;
}

std::optional<double> parseNumber(const std::string& s) {
    if (s.empty() || s.size() > 40) return std::nullopt;
    // strtod alone would also take leading blanks, "inf", "nan" and hexadecimal; this filter shuts
    // them out.
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
            return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // Refuses leftovers, as in "1-2", and overflow, as in "1e999".
    if (end != s.c_str() + s.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<long long> parseWhole(const std::string& s) {
    auto d = parseNumber(s);
    // The value decides, not the spelling: "2.0" and "1e3" are whole. Up to 1e15 a double holds
    // whole numbers exactly and the cast cannot overflow.
    if (!d || std::floor(*d) != *d || std::abs(*d) > 1e15) return std::nullopt;
    return static_cast<long long>(*d);
}

std::optional<unsigned> parseColor(const std::string& s) {
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    unsigned v = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        char c = s[i];
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                            : -1;
        if (d < 0) return std::nullopt;
        // Each digit moves the earlier ones up four bits, so red ends in the top byte: "#E60027"
        // gives 0xE60027.
        v = v * 16 + static_cast<unsigned>(d);
    }
    return v;
}

std::optional<bool> parseFlag(const std::string& s) {
    if (s == "true" || s == "yes" || s == "on") return true;
    if (s == "false" || s == "no" || s == "off") return false;
    return std::nullopt;
}

std::string colorText(unsigned rgb) {
    char buf[8];
    // The mask keeps the result to six digits, which with `#` and the ending NUL fill the buffer
    // exactly.
    std::snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFFu);
    return buf;
}

bool isUtf8(const std::string& text) { return firstBadUtf8(text) == std::string::npos; }

bool isPlainName(const std::string& s) {
    if (s.empty() || s.size() > 200) return false;
    for (char c : s)
        if (!(isNameChar(c) || c == '-' || c == '.')) return false;
    return true;
}

}  // namespace builder
