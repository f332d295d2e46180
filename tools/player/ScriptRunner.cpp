#include "ScriptRunner.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace player {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The line without its comment: '#' at the start or after white space.
std::string_view stripComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || isSpace(line[i - 1]))) return line.substr(0, i);
    }
    return line;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string> splitWords(std::string_view s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i])) ++i;
        std::size_t start = i;
        while (i < s.size() && !isSpace(s[i])) ++i;
        if (i > start) words.emplace_back(s.substr(start, i - start));
    }
    return words;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

bool wantArgs(const std::string& command, const std::vector<std::string>& args, std::size_t minimum,
              std::size_t maximum, const char* usage, std::string& error) {
    if (args.size() < minimum || args.size() > maximum) {
        error = command + " takes " + usage;
        return false;
    }
    return true;
}

bool coordinates(const std::vector<std::string>& args, std::size_t at, stage::Point& p, std::string& error) {
    if (!parseCoordinate(args[at], p.x)) {
        error = "bad number " + quoted(args[at]);
        return false;
    }
    if (!parseCoordinate(args[at + 1], p.y)) {
        error = "bad number " + quoted(args[at + 1]);
        return false;
    }
    return true;
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool parseCoordinate(const std::string& text, double& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || first == last || !std::isfinite(v)) return false;
    // Far outside any stage: a typing mistake, not a position.
    if (std::abs(v) > 1e6) return false;
    out = v;
    return true;
}

bool parseCount(const std::string& text, long minimum, long maximum, long& out) {
    long v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return false;
    if (v < minimum || v > maximum) return false;
    out = v;
    return true;
}

bool ScriptRunner::run(std::istream& in, const std::string& scriptName, std::string& error) {
    std::string line;
    long number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string why;
        if (!runLine(line, why)) {
            error = scriptName + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    if (in.bad()) {
        error = scriptName + ": reading the script failed after line " + std::to_string(number);
        return false;
    }
    return true;
}

bool ScriptRunner::runLine(std::string_view rawLine, std::string& error) {
    std::string_view line = trim(stripComment(rawLine));
    if (line.empty()) return true;
    std::size_t end = 0;
    while (end < line.size() && !isSpace(line[end])) ++end;
    const std::string command(line.substr(0, end));
    const std::string rest(trim(line.substr(end)));
    const std::vector<std::string> args = splitWords(rest);

    if (command == "tick") {
        if (!wantArgs(command, args, 0, 1, "at most one count", error)) return false;
        long n = 1;
        if (!args.empty() && !parseCount(args[0], 0, MaxTicks, n)) {
            error = "bad tick count " + quoted(args[0]) + " (a whole number from 0 to " +
                    std::to_string(MaxTicks) + ")";
            return false;
        }
        m_host.step(static_cast<int>(n));
        return true;
    }
    if (command == "press" || command == "move" || command == "release" || command == "click")
        return pointerCommand(command, args, error);
    if (command == "drag") return drag(args, error);
    if (command == "click-on") {
        if (rest.empty()) {
            error = "click-on takes a node path";
            return false;
        }
        return m_host.clickOn(rest, error);
    }
    if (command == "dump") return dump(args.empty() ? std::vector<std::string>{} : std::vector{rest}, error);
    if (command == "sounds") {
        if (!wantArgs(command, args, 0, 0, "nothing", error)) return false;
        printLines(m_host.takeSoundLog());
        return true;
    }
    if (command == "trace") {
        if (!wantArgs(command, args, 0, 0, "nothing", error)) return false;
        printLines(m_host.takeTrace());
        return true;
    }
    if (command == "snapshot") {
        if (rest.empty() || !endsWith(rest, ".png")) {
            error = "snapshot takes a file name ending in .png";
            return false;
        }
        if (!m_host.snapshot(rest, error)) {
            error = "snapshot " + rest + " failed: " + error;
            return false;
        }
        return true;
    }
    error = "unknown command " + quoted(command);
    return false;
}

bool ScriptRunner::pointerCommand(const std::string& command, const std::vector<std::string>& args,
                                  std::string& error) {
    if (!wantArgs(command, args, 2, 2, "two numbers, X and Y", error)) return false;
    stage::Point p;
    if (!coordinates(args, 0, p, error)) return false;
    if (command == "press")
        m_host.press(p);
    else if (command == "move")
        m_host.move(p);
    else if (command == "release")
        m_host.release(p);
    else
        m_host.click(p);
    return true;
}

bool ScriptRunner::drag(const std::vector<std::string>& args, std::string& error) {
    if (!wantArgs("drag", args, 4, 5, "X1 Y1 X2 Y2 and optionally a number of steps", error)) return false;
    stage::Point from, to;
    if (!coordinates(args, 0, from, error) || !coordinates(args, 2, to, error)) return false;
    long steps = DefaultDragSteps;
    if (args.size() == 5 && !parseCount(args[4], 1, MaxDragSteps, steps)) {
        error = "bad number of steps " + quoted(args[4]) + " (a whole number from 1 to " +
                std::to_string(MaxDragSteps) + ")";
        return false;
    }
    std::vector<stage::Point> path;
    path.reserve(static_cast<std::size_t>(steps) + 1);
    path.push_back(from);
    for (long i = 1; i <= steps; ++i) {
        double t = static_cast<double>(i) / static_cast<double>(steps);
        path.push_back({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    m_host.drag(path);
    return true;
}

bool ScriptRunner::dump(const std::vector<std::string>& args, std::string& error) {
    if (!m_host.mainRoot()) {
        error = "no main movie is loaded";
        return false;
    }
    const std::string path = args.empty() ? std::string() : args[0];
    auto lines = m_host.dump(path);
    if (lines.empty()) {
        error = "no node at " + path;
        return false;
    }
    printLines(lines);
    return true;
}

void ScriptRunner::printLines(const std::vector<std::string>& lines) {
    for (const auto& line : lines) m_out << line << '\n';
    m_out.flush();
}

}  // namespace player
