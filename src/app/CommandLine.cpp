/*
 * Reads the trace switch from the environment value first and the arguments after it, so --trace
 * can turn the trace on but nothing turns it off again.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace artroom {

namespace {

constexpr std::array<std::string_view, 5> Off{"", "0", "no", "off", "false"};

// The comparison is exact: "OFF" is not in the list and turns the trace on.
bool among(std::string_view value, const auto& words) {
    return std::find(words.begin(), words.end(), value) != words.end();
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& args, const char* traceVariable) {
    CommandLine line;
    if (traceVariable && !among(std::string_view(traceVariable), Off)) line.trace = true;
    for (const auto& arg : args) {
        if (arg == "--trace") {
            line.trace = true;
        } else {
            line.error = "unknown argument '" + arg +
                         "': the only option is --trace (the debug trace on standard error)";
            return line;
        }
    }
    return line;
}

}  // namespace artroom
