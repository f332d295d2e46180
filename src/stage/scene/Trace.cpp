/*
 * Each line is stored, echoed, both or neither, by two independent switches.
 */
#include "stage/scene/Trace.h"

#include <cstdio>

namespace stage {

void Trace::write(const std::string& line) {
    if (m_capture) m_lines.push_back(line);
    if (m_echo) std::fprintf(stderr, "%s\n", line.c_str());
}

std::vector<std::string> Trace::take() {
    std::vector<std::string> out;
    // The swap leaves the store empty, so no line is taken twice.
    out.swap(m_lines);
    return out;
}

}  // namespace stage
