/*
 * Turns the text of a player script into commands and carries them out on a headless host.
 * readScript takes one line at a time, parseLine strips it and fills a ScriptCommand, and a
 * callback receives the result; for ScriptRunner::run that callback is execute, which calls the
 * host. Parsing needs no host, so a script can also be read through readScript for another use.
 * Ranges are checked while parsing, and execute relies on them without a second check. Errors
 * travel as a false return with a message, to which readScript adds the script's name and the
 * position.
 */
#include "ScriptRunner.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace player {

namespace {

// '\r' counts as white space, so scripts with Windows line endings read the same. '\n' is absent
// because getline has already removed it.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The line without its comment: '#' at the start or after white space.
std::string_view stripComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A '#' inside a word belongs to the word: "click-on a#b" keeps its whole path, while
        // "tick 5 # wait" is cut to "tick 5 ".
        if (line[i] == '#' && (i == 0 || isSpace(line[i - 1]))) return line.substr(0, i);
    }
    return line;
}

// Returns a view into the caller's text, not a copy, so it lasts only as long as that text.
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
        // White space at the end leaves start equal to i; without this test it would add an empty
        // word and upset the argument counts.
        if (i > start) words.emplace_back(s.substr(start, i - start));
    }
    return words;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// `usage` completes the sentence of the error, as in "press takes two numbers, X and Y".
bool wantArgs(const std::string& command, const std::vector<std::string>& args, std::size_t minimum,
              std::size_t maximum, const char* usage, std::string& error) {
    if (args.size() < minimum || args.size() > maximum) {
        error = command + " takes " + usage;
        return false;
    }
    return true;
}

// Reads args[at] and args[at + 1] unchecked, so wantArgs must have accepted the count first. If
// only Y is bad, p.x has already been changed.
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
    // The size test comes first because the subtraction is unsigned and would wrap around for a
    // text shorter than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool parseCoordinate(const std::string& text, double& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a minus but no leading plus, so the plus is skipped here to let "+5" be
    // read as 5.
    if (first != last && *first == '+') ++first;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // ptr must reach the end, which refuses "12px". isfinite is needed because from_chars also
    // reads "inf" and "nan" as numbers.
    if (ec != std::errc() || ptr != last || first == last || !std::isfinite(v)) return false;
    // Far outside any stage: a typing mistake, not a position.
    if (std::abs(v) > 1e6) return false;
    out = v;
    return true;
}

// Accepts whole decimal numbers only: "+5", "5.0" and " 5" all fail, as does a number too large
// for long. `out` changes only on success.
bool parseCount(const std::string& text, long minimum, long maximum, long& out) {
    long v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return false;
    if (v < minimum || v > maximum) return false;
    out = v;
    return true;
}

bool parseLine(std::string_view rawLine, ScriptCommand& out, std::string& error) {
    using Kind = ScriptCommand::Kind;
    // Starts from a fresh command, because readScript reuses one object and a text or point from
    // the line before would otherwise remain. A blank line thus succeeds as Nothing.
    out = ScriptCommand();
    std::string_view line = trim(stripComment(rawLine));
    if (line.empty()) return true;
    std::size_t end = 0;
    while (end < line.size() && !isSpace(line[end])) ++end;
    const std::string command(line.substr(0, end));
    // Keeps the blanks inside, where args splits at them. Paths and file names come from here, so
    // "snapshot my file.png" writes "my file.png".
    const std::string rest(trim(line.substr(end)));
    const std::vector<std::string> args = splitWords(rest);

    if (command == "tick") {
        if (!wantArgs(command, args, 0, 1, "at most one count", error)) return false;
        long n = 1;
        if (!args.empty() && !parseCount(args[0], 0, ScriptRunner::MaxTicks, n)) {
            error = "bad tick count " + quoted(args[0]) + " (a whole number from 0 to " +
                    std::to_string(ScriptRunner::MaxTicks) + ")";
            return false;
        }
        out.kind = Kind::Tick;
        out.count = n;
        return true;
    }
    if (command == "press" || command == "move" || command == "release" || command == "click") {
        if (!wantArgs(command, args, 2, 2, "two numbers, X and Y", error)) return false;
        if (!coordinates(args, 0, out.from, error)) return false;
        out.kind = command == "press"     ? Kind::Press
                   : command == "move"    ? Kind::Move
                   : command == "release" ? Kind::Release
                                          : Kind::Click;
        return true;
    }
    if (command == "drag") {
        if (!wantArgs("drag", args, 4, 5, "X1 Y1 X2 Y2 and optionally a number of steps", error))
            return false;
        if (!coordinates(args, 0, out.from, error) || !coordinates(args, 2, out.to, error)) return false;
        long steps = ScriptRunner::DefaultDragSteps;
        // At least 1 step is required, since execute divides by the number of steps.
        if (args.size() == 5 && !parseCount(args[4], 1, ScriptRunner::MaxDragSteps, steps)) {
            error = "bad number of steps " + quoted(args[4]) + " (a whole number from 1 to " +
                    std::to_string(ScriptRunner::MaxDragSteps) + ")";
            return false;
        }
        out.kind = Kind::Drag;
        out.count = steps;
        return true;
    }
    if (command == "click-on") {
        if (rest.empty()) {
            error = "click-on takes a node path";
            return false;
        }
        out.kind = Kind::ClickOn;
        out.text = rest;
        return true;
    }
    if (command == "dump") {
        out.kind = Kind::Dump;
        // Without an argument the text stays empty, and execute passes that empty path on to the
        // host's dump.
        if (!args.empty()) out.text = rest;
        return true;
    }
    if (command == "sounds" || command == "trace") {
        if (!wantArgs(command, args, 0, 0, "nothing", error)) return false;
        out.kind = command == "sounds" ? Kind::Sounds : Kind::Trace;
        return true;
    }
    if (command == "snapshot") {
        if (rest.empty() || !endsWith(rest, ".png")) {
            error = "snapshot takes a file name ending in .png";
            return false;
        }
        out.kind = Kind::Snapshot;
        out.text = rest;
        return true;
    }
    error = "unknown command " + quoted(command);
    return false;
}

bool readScript(std::istream& in, const std::string& scriptName, const CommandUse& use, std::string& error) {
    std::string line;
    long number = 0;
    ScriptCommand command;
    while (std::getline(in, line)) {
        ++number;
        std::string why;
        // `use` sees only commands that could be read, blank lines among them as Nothing.
        // Whichever of the two fails fills `why`.
        if (!parseLine(line, command, why) || !use(command, why)) {
            error = scriptName + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    // getline stops both at the end of the script and at a read error; only bad() tells them
    // apart, so that a script cut short does not pass as complete.
    if (in.bad()) {
        error = scriptName + ": reading the script failed after line " + std::to_string(number);
        return false;
    }
    return true;
}

bool ScriptRunner::run(std::istream& in, const std::string& scriptName, std::string& error) {
    return readScript(
        in, scriptName,
        [this](const ScriptCommand& command, std::string& why) { return execute(command, why); }, error);
}

bool ScriptRunner::runLine(std::string_view line, std::string& error) {
    ScriptCommand command;
    return parseLine(line, command, error) && execute(command, error);
}

bool ScriptRunner::execute(const ScriptCommand& command, std::string& error) {
    using Kind = ScriptCommand::Kind;
    switch (command.kind) {
        case Kind::Nothing: return true;
        // The cast fits because parseLine allows at most MaxTicks, 10,000,000. A command built by
        // hand has to keep that limit itself.
        case Kind::Tick: m_host.step(static_cast<int>(command.count)); return true;
        case Kind::Press: m_host.press(command.from); return true;
        case Kind::Move: m_host.move(command.from); return true;
        case Kind::Release: m_host.release(command.from); return true;
        case Kind::Click: m_host.click(command.from); return true;
        case Kind::Drag: {
            const stage::Point from = command.from, to = command.to;
            const long steps = command.count;
            std::vector<stage::Point> path;
            path.reserve(static_cast<std::size_t>(steps) + 1);
            path.push_back(from);
            for (long i = 1; i <= steps; ++i) {
                // Each point is worked out from the start, so rounding does not add up. From (0,0)
                // to (100,50) in 10 steps, i = 1 gives (10,5) and i = 10 gives t = 1, the end;
                // with the start, that makes 11 points.
                double t = static_cast<double>(i) / static_cast<double>(steps);
                path.push_back({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            }
            m_host.drag(path);
            return true;
        }
        case Kind::ClickOn: return m_host.clickOn(command.text, error);
        case Kind::Dump: {
            // Asked first, so that a missing main movie is not reported as a wrong path by the
            // empty listing below.
            if (!m_host.mainRoot()) {
                error = "no main movie is loaded";
                return false;
            }
            auto lines = m_host.dump(command.text);
            if (lines.empty()) {
                error = "no node at " + command.text;
                return false;
            }
            printLines(lines);
            return true;
        }
        case Kind::Sounds: printLines(m_host.takeSoundLog()); return true;
        case Kind::Trace: printLines(m_host.takeTrace()); return true;
        case Kind::Snapshot:
            if (!m_host.snapshot(command.text, error)) {
                // The host's own message is still in `error` here and becomes the end of the new
                // one.
                error = "snapshot " + command.text + " failed: " + error;
                return false;
            }
            return true;
    }
    return true;
}

void ScriptRunner::printLines(const std::vector<std::string>& lines) {
    for (const auto& line : lines) m_out << line << '\n';
    // Flushed after each listing, so what earlier commands printed is out even if a later one ends
    // the program.
    m_out.flush();
}

}  // namespace player
