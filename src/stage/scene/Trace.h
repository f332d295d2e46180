#pragma once

#include <string>
#include <vector>

namespace stage {

// The debug trace: one sink for the whole program. Lines go to standard error
// unless captured (tests and the headless player read them back).
class Trace {
public:
    void write(const std::string& line);
    void setCapture(bool capture) { m_capture = capture; }
    void setEcho(bool echo) { m_echo = echo; }
    const std::vector<std::string>& lines() const { return m_lines; }
    std::vector<std::string> take();

private:
    bool m_capture = false;
    bool m_echo = true;
    std::vector<std::string> m_lines;
};

}  // namespace stage
