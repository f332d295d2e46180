#pragma once

#include <string>
#include <vector>

namespace artroom {

// What the application's command line and environment ask for. The program
// takes one option, --trace, which writes its debug trace (the movies and
// sounds it loads, and every other line of it) to standard error; so does
// ARTROOM_TRACE=1 in the environment. Without either it writes nothing there
// but the reason of a start that fails. Any other argument is refused: the
// program then starts nothing and exits with UsageExit.
struct CommandLine {
    bool trace = false;
    // Empty when the command line is accepted; otherwise the one line to write.
    std::string error;
};

inline constexpr const char* TraceVariable = "ARTROOM_TRACE";
inline constexpr int UsageExit = 2;

// `args` without the program's name; `traceVariable` the value of
// ARTROOM_TRACE, or null when it is not set. Any value but "", "0", "no",
// "off" and "false" turns the trace on ("1" is the documented one).
CommandLine readCommandLine(const std::vector<std::string>& args, const char* traceVariable);

}  // namespace artroom
