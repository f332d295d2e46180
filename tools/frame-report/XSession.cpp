/*
 * Runs programs as child processes with their output in files, and on top of that gives a private
 * X display to drive and measure. Display starts the server as a Child, learns its number through
 * a pipe, and hands it as DISPLAY to each tool it runs. Screenshots, clicks and window queries all
 * go through Display::tool, which reuses the same output files in the work folder, so calls on one
 * folder must not overlap. The last two functions read /proc and need only a process id.
 */
#include "XSession.h"

#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace xsession {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::optional<fs::path> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry, as in "/a::/b", is skipped rather than taken as the current folder.
        if (dir.empty()) continue;
        const fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> environment(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Names are compared whole, up to the '=', so changing DISPLAY drops "DISPLAY=:0" but
        // keeps "DISPLAY2=x". Dropping the old entry first keeps a changed name from appearing
        // twice.
        if (!changes.count(entry.substr(0, entry.find('=')))) out.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) out.push_back(name + "=" + value);
    return out;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds every) {
    const auto deadline = Clock::now() + timeout;
    do {
        if (condition()) return true;
        std::this_thread::sleep_for(every);
    } while (Clock::now() < deadline);
    // One last check, since the condition may have come true during the final sleep. Even with a
    // zero timeout it is tried, slept on once and tried again.
    return condition();
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& out,
             const fs::path& err, int passFd) {
    // With no program to run, m_pid stays -1 and started() is false.
    if (argv.empty()) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child performs these actions in order, so descriptors 0 to 2 are already in place when
    // passFd is copied to 3.
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    // These arrays only point into argv and env, which must stay unchanged until the spawn
    // returns. Both have to end in a null pointer.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // posix_spawn does not search PATH, so args[0] should be a path such as findProgram returns.
    // After a failure the pid is unspecified, hence the reset.
    if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

Child::~Child() {
    if (running()) {
        ::kill(m_pid, SIGKILL);
        // Waiting after the kill collects the exit status, so no zombie is left behind.
        wait(5s);
    }
}

// Also collects the child once it has ended. The system gives the status out only once, so it is
// kept in m_status, and later calls return early without touching a pid that may since belong to
// another process.
bool Child::running() {
    if (m_pid <= 0 || m_status) return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
    return !m_status;
}

std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
    if (!m_status) return std::nullopt;
    // The stored status is the raw one: exit code 3 comes out as 3, an end by SIGKILL as -1.
    return WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : -1;
}

void Child::signal(int sig) {
    // Asking running() first avoids signalling a pid that has already been collected.
    if (running()) ::kill(m_pid, sig);
}

Display::Display(const fs::path& work, int width, int height) : m_work(work) {
    const auto xvfb = findProgram("Xvfb");
    int fds[2];
    if (!xvfb || ::pipe(fds) != 0) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Xvfb picks a free display number and writes it to the descriptor given.
    m_server = std::make_unique<Child>(std::vector<std::string>{xvfb->string(), "-displayfd", "3", "-screen",
                                                                "0", screen, "-nolisten", "tcp", "-noreset"},
                                       environment({}), work / "xvfb.out", work / "xvfb.err", fds[1]);
    ::close(fds[1]);
    // The parent's write end has to be closed before this read: if the server dies early, the read
    // then sees end of file instead of blocking, and m_name stays empty. A reply of "99" and a
    // newline gives ":99".
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) m_name = ":" + number;
}

std::string Display::problem() const {
    if (!findProgram("Xvfb")) return "Xvfb is not installed";
    return "Xvfb did not start: " + readText(m_work / "xvfb.err");
}

std::optional<std::string> Display::tool(const std::vector<std::string>& argv) {
    const fs::path out = m_work / "tool.out";
    Child child(argv, environment({{"DISPLAY", m_name}}), out, m_work / "tool.err");
    // An empty result also differs from 0, so a timeout or a failed start counts as failure, and
    // Child's destructor kills a tool that is still running.
    if (child.wait(20s) != 0) return std::nullopt;
    return readText(out);
}

std::optional<Screenshot> Display::screenshot() {
    const auto import = findProgram("import");
    const fs::path png = m_work / "screen.png";
    // Only the presence of a result is tested, so a tool that succeeds and prints nothing passes.
    if (!import || !tool({import->string(), "-window", "root", png.string()})) return std::nullopt;
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    // Cairo returns an error surface, not null, for a missing or unreadable file, so the status
    // has to be asked.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return std::nullopt;
    }
    Screenshot shot;
    shot.width = cairo_image_surface_get_width(image);
    shot.height = cairo_image_surface_get_height(image);
    // The stride is in bytes and may exceed the width times four, so each row is found by bytes
    // and then indexed by pixel.
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    shot.pixels.reserve(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
    // Rows go in top to bottom, the order Screenshot::at relies on. The mask clears the top byte:
    // 0xFF336699 becomes 0x336699.
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            shot.pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFFu);
    cairo_surface_destroy(image);
    return shot;
}

bool Display::click(int x, int y) {
    const auto xdotool = findProgram("xdotool");
    return xdotool &&
           tool({xdotool->string(), "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

std::optional<std::string> Display::windowGeometry(const std::string& title) {
    const auto xdotool = findProgram("xdotool");
    if (!xdotool) return std::nullopt;
    auto found = tool({xdotool->string(), "search", "--name", title});
    if (!found || linesOf(*found).empty()) return std::nullopt;
    // When several windows match, the first one listed is used.
    auto shell = tool({xdotool->string(), "getwindowgeometry", "--shell", linesOf(*found).front()});
    if (!shell) return std::nullopt;
    std::map<std::string, std::string> v;
    // Lines X=10, Y=20, WIDTH=300 and HEIGHT=200 give "10,20 300x200".
    for (const auto& line : linesOf(*shell)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return v["X"] + "," + v["Y"] + " " + v["WIDTH"] + "x" + v["HEIGHT"];
}

double cpuSeconds(pid_t pid) {
    // Each thread's time on a CPU, in nanoseconds, is the first field of its schedstat.
    double total = 0;
    // With the error code, a process whose task folder cannot be opened gives a total of 0 instead
    // of an exception.
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double ns = 0;
        // A thread that ended after being listed fails to read and adds nothing. 1500000000 ns
        // adds 1.5.
        if (in >> ns) total += ns / 1e9;
    }
    return total;
}

long statusKb(pid_t pid, const std::string& field) {
    std::ifstream in(fs::path("/proc") / std::to_string(pid) / "status");
    std::string line;
    // The colon makes the name match in full at the start of the line. strtol skips the padding
    // and stops before the unit, so "VmRSS:   5120 kB" gives 5120.
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

}  // namespace xsession
