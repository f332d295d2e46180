#include "TraceKinds.h"

#include <algorithm>
#include <array>

namespace monkey {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// The shell writes the paths it uses as it uses them: sounds, movies, and the
// entry screens a menu opens (without their suffix). A path has no blank and
// no colon, which every report line has.
bool isPathLine(std::string_view line) {
    return !line.empty() && contains(line, "/") && line.find_first_of(" \t:") == std::string_view::npos;
}

// The shell's helpers note a call that handed them nothing to work on; the
// caller meant no harm (a button without a target, a clip that a screen does
// not have in this variant), and nothing is broken.
bool isCallerNote(std::string_view line) {
    if (line == "url is empty" || line == "mc in setmcenable is null") return true;
    static constexpr std::array<std::string_view, 8> helpers = {
        "CopyItem: ",    "SetMcsFrame: ", "ResetBtnPos: ", "creatFilter: ",
        "removFilter: ", "SetColor: ",    "SetTop: ",      "ClearMcChildren: ",
    };
    return endsWith(line, "(skipped)") &&
           std::any_of(helpers.begin(), helpers.end(),
                       [&](std::string_view h) { return startsWith(line, h); });
}

// The activity mechanics tell how they judge and restart: a colouring
// check that passes ("cheer") or names the region that fails it, a line
// check's "link N" for each item, a count check's counts and key, a number
// check's first difference, a sorting game's "restart".
bool isJudgingLine(std::string_view line) {
    if (line == "cheer" || line == "restart") return true;
    if (startsWith(line, "link ")) {
        const std::string_view rest = line.substr(5);
        return rest == "null" || (!rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos);
    }
    return contains(line, ": counts ") || contains(line, ", the key asks ") ||
           contains(line, " where the key asks for ");
}

struct Rule {
    TraceKind kind;
    bool (*matches)(std::string_view line);
};

// In order: the first rule that matches names the line. The faults come first
// where a report line could also look like an expected one (a report names a
// path too). To classify a new line, add a rule here.
constexpr Rule Rules[] = {
    // Runtime and content: a movie that did not load or has a bad element, a
    // sound that cannot be read, timelines that point nowhere.
    {{"out of memory", true}, [](std::string_view l) { return contains(l, "out of memory"); }},
    {{"movie problem", true},
     [](std::string_view l) { return startsWith(l, "movie ") && contains(l, ": "); }},
    {{"sound cannot be read", true}, [](std::string_view l) { return startsWith(l, "sound: cannot play "); }},
    {{"jump too deep", true}, [](std::string_view l) { return contains(l, "frame actions jump too deep"); }},
    {{"jump to a missing frame", true},
     [](std::string_view l) { return contains(l, "jumps to a missing frame"); }},
    {{"no such frame or label", true},
     [](std::string_view l) {
         return startsWith(l, "clip ") && (contains(l, ": no frame ") || contains(l, ": no label "));
     }},
    {{"main movie stage size", true}, [](std::string_view l) { return startsWith(l, "main.movie: stage "); }},
    // The shell against its content: objects a screen needs, wiring, loads.
    {{"no object", true}, [](std::string_view l) { return contains(l, ": no object \""); }},
    {{"object of the wrong kind", true},
     [](std::string_view l) {
         return contains(l, "\" is not a clip") || contains(l, "\" is not a text field");
     }},
    {{"button wiring", true}, [](std::string_view l) { return contains(l, "AddBtnEvent"); }},
    {{"screen without a way back", true},
     [](std::string_view l) { return contains(l, ".movie: no btnReturn"); }},
    {{"menu", true}, [](std::string_view l) { return startsWith(l, "MenuBase: "); }},
    {{"load without a stage or container", true},
     [](std::string_view l) { return startsWith(l, "LoadMovie: "); }},
    {{"feedback clip did not load", true}, [](std::string_view l) { return startsWith(l, "ShowCheer: "); }},
    {{"request without a clip", true},
     [](std::string_view l) { return startsWith(l, "Back: ") || startsWith(l, "LoadGameOrTanmi: "); }},
    {{"content class placed wrong", true}, [](std::string_view l) { return startsWith(l, "wrong: "); }},
    {{"no such variant", true}, [](std::string_view l) { return contains(l, ": there is no variant "); }},
    {{"sound without a stage", true},
     [](std::string_view l) { return startsWith(l, "sound ") && contains(l, "no stage"); }},
    {{"no font", true}, [](std::string_view l) { return startsWith(l, "text: "); }},
    // Expected: what the application writes as it goes.
    {{"path", false}, isPathLine},
    {{"judging", false}, isJudgingLine},
    {{"caller note", false}, isCallerNote},
    {{"running silent", false}, [](std::string_view l) { return startsWith(l, "sound: no audio output"); }},
    {{"window", false}, [](std::string_view l) { return startsWith(l, "window: "); }},
};

constexpr TraceKind Unclassified{"unclassified", true};

}  // namespace

const TraceKind& classifyTraceLine(std::string_view line) {
    for (const Rule& rule : Rules)
        if (rule.matches(line)) return rule.kind;
    return Unclassified;
}

}  // namespace monkey
