#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xsession {

// Programs run by the real-window test and the frame report: children with
// their output in files, an Xvfb display of their own, the tools that drive it.

std::optional<std::filesystem::path> findProgram(const std::string& name);
// This process's environment with some variables changed; an empty value removes one.
std::vector<std::string> environment(const std::map<std::string, std::string>& changes);
std::string readText(const std::filesystem::path& file);
std::vector<std::string> linesOf(const std::string& text);
// Polls the condition every few milliseconds until it holds or the time is up.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds every = std::chrono::milliseconds(50));

// A child process whose standard output and error go to files; killed when dropped.
class Child {
public:
    // `passFd`, when given, becomes the child's descriptor 3.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::filesystem::path& out, const std::filesystem::path& err, int passFd = -1);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    bool running();
    // The exit code, -1 when a signal ended it, or nothing while it still runs at the deadline.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    void signal(int sig);

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// A screenshot, as 0xRRGGBB pixels.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// An Xvfb server on a display number it picks itself, ended when dropped.
class Display {
public:
    Display(const std::filesystem::path& work, int width, int height);

    bool ready() const { return !m_name.empty(); }
    const std::string& name() const { return m_name; }
    // What went wrong when it is not ready.
    std::string problem() const;

    // Runs a tool against this display: its standard output, or nothing when it failed.
    std::optional<std::string> tool(const std::vector<std::string>& argv);
    std::optional<Screenshot> screenshot();
    bool click(int x, int y);
    // "X,Y WxH" of the window with this title.
    std::optional<std::string> windowGeometry(const std::string& title);

private:
    std::filesystem::path m_work;
    std::unique_ptr<Child> m_server;
    std::string m_name;
};

// What /proc says of a process: CPU time of all its threads, and memory.
double cpuSeconds(pid_t pid);
// A "kB" field of /proc/PID/status (VmRSS, VmHWM), in kibibytes; -1 when unknown.
long statusKb(pid_t pid, const std::string& field);

}  // namespace xsession
