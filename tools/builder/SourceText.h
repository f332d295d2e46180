#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Diagnostics.h"

namespace builder {

// The text format shared by every content source (volume, lessons, scenes,
// sounds): one statement a line, words separated by spaces, "double quotes"
// around words with spaces, `key=value` pairs, `$name` variables, and comments
// that start with a `#` standing alone ("# like this"; "#E60027" is a colour).

struct Token {
    std::string text;                     // quotes removed
    std::size_t eq = std::string::npos;  // position of the first `=` outside quotes

    bool isPair() const { return eq != std::string::npos; }
    std::string key() const { return isPair() ? text.substr(0, eq) : std::string(); }
    std::string value() const { return isPair() ? text.substr(eq + 1) : text; }
};

struct RawLine {
    int number = 0;
    std::string text;
};

// A source file read into lines. Fails (with `error`) when the file cannot be read.
bool readSourceLines(const std::string& path, std::vector<RawLine>& lines, std::string& error);

// The line without its comment.
std::string stripComment(const std::string& line);

// Replaces `$name` and `${name}` by the variable's value; `$$` is a dollar sign.
// A name is letters, digits and `_`, in parts joined by `.` ("lesson2.icon");
// a `.` that no letter or digit follows ends the name ("$things." is "$things" and ".").
using VariableLookup = std::function<std::optional<std::string>(const std::string&)>;
bool expandVariables(const std::string& text, const VariableLookup& lookup, std::string& out, std::string& why);

// Splits a line into tokens. Fails on an unclosed quote or a bad escape.
bool tokenize(const std::string& text, std::vector<Token>& out, std::string& why);

// The whole processing of one raw line: comment, variables, tokens. Reports to
// `diag` at `at` and returns false when the line cannot be read.
bool readStatement(const RawLine& raw, const SourcePos& at, const VariableLookup& lookup, Diagnostics& diag,
                   std::vector<Token>& tokens);

// Values of the source format.
std::optional<double> parseNumber(const std::string& s);
std::optional<long long> parseWhole(const std::string& s);
std::optional<unsigned> parseColor(const std::string& s);  // #RRGGBB
std::optional<bool> parseFlag(const std::string& s);       // true/false, yes/no, on/off
std::string colorText(unsigned rgb);                       // #RRGGBB, upper case
// Whether the text is well-formed UTF-8 (every text that goes into a movie must be).
bool isUtf8(const std::string& text);
// A name of a symbol, shape, variable or sound: letters, digits, `_`, `-`, `.`.
bool isPlainName(const std::string& s);

}  // namespace builder
