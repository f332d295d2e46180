#pragma once

#include <string>
#include <vector>

namespace builder {

struct ProcessResult {
    bool started = false;  // false when the program could not be run at all
    int exitCode = -1;     // the exit status, or -1 when it ended by a signal
    std::string output;    // what it wrote to standard output and error, cut to its end
};

// Runs a program with an argument vector (never through a shell), standard
// input from /dev/null and its output into `logFile`, and waits for it.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& logFile);

// Whether a program of that name is found on the PATH.
bool programExists(const std::string& name);

}  // namespace builder
