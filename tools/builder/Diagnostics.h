#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace builder {

// Where a statement of a content source lies: the file as it is shown to
// people (a path they can open) and the line, counting from 1. Line 0 means the
// file as a whole.
struct SourcePos {
    std::string file;
    int line = 0;

    std::string text() const { return line > 0 ? file + ":" + std::to_string(line) : file; }
};

// Collects the errors and warnings of one build. Every message names the source
// file and line it is about, so that a person can go straight to it. Jobs that
// run in parallel report here too.
class Diagnostics {
public:
    void error(const SourcePos& at, const std::string& what);
    void warning(const SourcePos& at, const std::string& what);

    bool hasErrors() const;
    std::vector<std::string> errors() const;
    std::vector<std::string> warnings() const;
    // Errors reported since the given count of errors, to tell whether one step failed.
    std::size_t errorCount() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_warnings;
};

}  // namespace builder
