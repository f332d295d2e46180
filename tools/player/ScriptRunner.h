#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "stage/host/HeadlessHost.h"

namespace player {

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

private:
    bool pointerCommand(const std::string& command, const std::vector<std::string>& args, std::string& error);
    bool drag(const std::vector<std::string>& args, std::string& error);
    bool dump(const std::vector<std::string>& args, std::string& error);
    void printLines(const std::vector<std::string>& lines);

    stage::HeadlessHost& m_host;
    std::ostream& m_out;
};

// Number parsing for scripts and the command line: the whole text must be the number.
bool parseCoordinate(const std::string& text, double& out);
bool parseCount(const std::string& text, long minimum, long maximum, long& out);

}  // namespace player
