#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "stage/host/HeadlessHost.h"

namespace player {

// One line of a script as read, before it runs. Reading it needs no host.
struct ScriptCommand {
    enum class Kind {
        Nothing,
        Tick,
        Press,
        Move,
        Release,
        Click,
        Drag,
        ClickOn,
        Dump,
        Sounds,
        Trace,
        Snapshot
    };
    Kind kind = Kind::Nothing;  // Nothing: a blank line or a comment
    long count = 0;             // ticks of tick, steps of drag
    stage::Point from;          // the point of a pointer command, the start of a drag
    stage::Point to;            // the end of a drag
    std::string text;           // the path of click-on and dump, the file of snapshot
};

// Reads one line; on failure `error` says what is wrong (without the position).
bool parseLine(std::string_view line, ScriptCommand& out, std::string& error);

// Reads the script line by line and hands every command to `use`, up to the
// first line that cannot be read or that `use` fails; `error` then names the
// script and the line ("NAME:LINE: what went wrong").
using CommandUse = std::function<bool(const ScriptCommand&, std::string&)>;
bool readScript(std::istream& in, const std::string& scriptName, const CommandUse& use, std::string& error);

// Runs a player script against a headless host, one command a line; '#'
// starts a comment. What the commands ask for is written to `out`.
class ScriptRunner {
public:
    ScriptRunner(stage::HeadlessHost& host, std::ostream& out) : m_host(host), m_out(out) {}

    // Runs every line up to the first failing one. On failure `error` names
    // the script and the line ("NAME:LINE: what went wrong").
    bool run(std::istream& in, const std::string& scriptName, std::string& error);
    // Runs one line; on failure `error` says what went wrong (without the position).
    bool runLine(std::string_view line, std::string& error);

    // The longest tick count one command may ask for, and the most steps of a drag.
    static constexpr long MaxTicks = 10'000'000;
    static constexpr long MaxDragSteps = 100'000;
    static constexpr long DefaultDragSteps = 10;

    // Runs one command that parseLine has read.
    bool execute(const ScriptCommand& command, std::string& error);

private:
    void printLines(const std::vector<std::string>& lines);

    stage::HeadlessHost& m_host;
    std::ostream& m_out;
};

// Number parsing for scripts and the command line: the whole text must be the number.
bool parseCoordinate(const std::string& text, double& out);
bool parseCount(const std::string& text, long minimum, long maximum, long& out);

}  // namespace player
