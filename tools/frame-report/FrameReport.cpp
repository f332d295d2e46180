// artroom-frame-report: the figures of the frame budget from one run. It starts
// Xvfb displays of its own, runs the application and the bench build of it on
// movies of its own, drives the pointer with xdotool, and reads CPU time and
// memory from /proc. See the README for what each figure means.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchMovies.h"
#include "XSession.h"

#ifdef ARTROOM_HAVE_CODES
#include "Codes/Register.h"
#include "stage/host/HeadlessHost.h"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using framereport::BenchMovie;
using xsession::Child;
using xsession::Display;

constexpr const char* Usage =
    "usage: artroom-frame-report [--seconds N] [--frame-seconds N] [--runs N] [--keep]\n"
    "  --seconds N  how long each steady measure lasts (default 5)\n"
    "  --frame-seconds N\n"
    "               how long the frames of each screen are recorded (default 15:\n"
    "               some 900 frames, so that the 99th percentile is not the third worst)\n"
    "  --runs N     start-ups timed (default 5)\n"
    "  --tap-seconds N\n"
    "               how long random taps go over the whole application, for its\n"
    "               memory (default 60; 600 is the ten minutes of a long play)\n"
    "  --keep       keep the work folder (movies, logs, frame records)\n";

// The values used when the command line is silent; main accepts only 1 to 600 for the numbers.
struct Options {
    int seconds = 5;
    int frameSeconds = 15;
    int runs = 5;
    int tapSeconds = 60;
    bool keep = false;
};

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Takes the nearest rank and does not interpolate: of 5 values the median is ceil(2.5) = 3, the
// third smallest; of 900 values the 99th percentile is the 891st, with nine above it. With an even
// count the median is the lower of the two middle values. The vector is taken by value because it
// is sorted here, and an empty one gives NAN.
double percentile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const auto k = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::min(v.size() - 1, k == 0 ? 0 : k - 1)];
}

// Prints the NAN of an empty percentile or an unset time as "n/a".
std::string fixed(double v, int decimals) {
    if (std::isnan(v)) return "n/a";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// One line of the report: what, the figure, the budget, and whether it holds.
struct Row {
    std::string measure;
    std::string figure;
    std::string budget;
    // Left empty for a figure without a budget; print then shows neither "ok" nor "OVER".
    std::optional<bool> met;
};

class Report {
public:
    void add(Row row) { m_rows.push_back(std::move(row)); }
    void note(const std::string& line) { m_notes.push_back(line); }
    void print(std::ostream& out) const {
        // The widths start at the lengths of the three headings and only grow, so the subtraction
        // in pad cannot go below zero.
        std::size_t w0 = 7, w1 = 6, w2 = 6;
        for (const auto& r : m_rows) {
            w0 = std::max(w0, r.measure.size());
            w1 = std::max(w1, r.figure.size());
            w2 = std::max(w2, r.budget.size());
        }
        auto pad = [](const std::string& s, std::size_t w) { return s + std::string(w - s.size(), ' '); };
        out << pad("measure", w0) << "  " << pad("figure", w1) << "  " << pad("budget", w2) << "\n";
        // The 10 extra dashes cover three gaps of two spaces and the four letters of "OVER".
        out << std::string(w0 + w1 + w2 + 10, '-') << "\n";
        for (const auto& r : m_rows)
            out << pad(r.measure, w0) << "  " << pad(r.figure, w1) << "  " << pad(r.budget, w2) << "  "
                << (r.met ? (*r.met ? "ok" : "OVER") : "") << "\n";
        for (const auto& n : m_notes) out << n << "\n";
    }

private:
    std::vector<Row> m_rows;
    std::vector<std::string> m_notes;
};

// The frame record that artroom-bench-app writes at its end.
struct FrameRecord {
    double firstPresentMs = NAN;
    std::vector<double> cpuMs;       // every tick
    // Filled together with drawnShare, so the same index in both means the same tick.
    std::vector<double> drawnCpuMs;  // the ticks that drew and presented
    std::vector<double> drawnShare;  // of those, the share of the stage drawn
    std::vector<double> latencyMs;
    std::vector<int> latencyTicks;  // 1: shown by the first tick after the event
};

// Reads what writeStats of the bench app wrote, choosing by the first word of each line; lines
// with other keys, such as "presents", are passed over. Only "frame" lines count towards
// skipTicks: with 5, the first five are dropped and the sixth is kept, while the inputs are all
// kept. A file that cannot be opened gives nullopt, whereas an empty one gives a record without
// values.
std::optional<FrameRecord> readRecord(const fs::path& file, std::size_t skipTicks) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    FrameRecord record;
    std::string line;
    std::size_t tick = 0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "first-present-ms") {
            s >> record.firstPresentMs;
        } else if (key == "frame") {
            double cpu = 0, wall = 0, share = 0;
            int drew = 0;
            s >> cpu >> wall >> drew >> share;
            if (tick++ < skipTicks) continue;
            record.cpuMs.push_back(cpu);
            if (drew) {
                record.drawnCpuMs.push_back(cpu);
                record.drawnShare.push_back(share);
            }
        } else if (key == "input") {
            double ms = 0;
            int ticks = 0;
            s >> ms >> ticks;
            record.latencyMs.push_back(ms);
            record.latencyTicks.push_back(ticks);
        }
    }
    return record;
}

// Runs the measures one after another, each on processes it starts itself, and gathers their rows
// in m_report. A missing tool, an unwritable movie or a display that does not come up ends the run
// with false before anything is printed. A measure that fails on its own only leaves its row out
// or adds a note, and the others go on.
class FrameReport {
public:
    FrameReport(Options options, fs::path work) : m_options(options), m_work(std::move(work)) {}

    bool run() {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!xsession::findProgram(tool)) {
                std::cerr << "artroom-frame-report: " << tool << " is not installed\n";
                return false;
            }
        for (BenchMovie m :
             {BenchMovie::Idle, BenchMovie::Static, BenchMovie::Animated, BenchMovie::Drawing}) {
            std::string error;
            if (!framereport::writeBenchApp(m, appOf(m), error)) {
                std::cerr << "artroom-frame-report: " << error << "\n";
                return false;
            }
        }
        {
            // The inner block destroys this display before the larger one is made. Start-up, idle
            // and drawing are measured at 1280 x 720, the stage's own size, so pointer positions
            // on the screen are stage points too.
            Display display(m_work / "display-720", 1280, 720);
            if (!prepare(display)) return false;
            startUp(display);
#ifdef ARTROOM_HAVE_CODES
            screenTour(display);
            randomTaps(display);
#endif
            idle(display);
            drawing(display);
        }
        {
            Display display(m_work / "display-1080", 1920, 1080);
            if (!prepare(display)) return false;
            frames(display, BenchMovie::Static, "(a) 150 SVG nodes, static", "");
            frames(display, BenchMovie::Animated, "(b) + 40 tweening, 10 nested", "");
            // The same movie through the other presenter, for comparison; frames sets no budget
            // when a presenter is named.
            frames(display, BenchMovie::Animated, "(b) through the texture way", "texture");
        }
        m_report.print(std::cout);
        return true;
    }

private:
    fs::path appOf(BenchMovie m) const { return m_work / "apps" / framereport::benchMovieName(m); }

    bool prepare(Display& display) {
        if (!display.ready()) {
            std::cerr << "artroom-frame-report: " << display.problem() << "\n";
            return false;
        }
        return true;
    }

    std::vector<std::string> env(const Display& display) const {
        // The drivers put the window on the given X display and keep sound off any real device.
        // The trace has to be on, because the measures take the "first frame" line in the error
        // log as the sign that a program is up.
        return xsession::environment({{"DISPLAY", display.name()},
                                      {"SDL_VIDEODRIVER", "x11"},
                                      {"SDL_AUDIODRIVER", "dummy"},
                                      {"WAYLAND_DISPLAY", ""},
                                      // The application's trace (its "first frame" line) is quiet unless asked for.
                                      {"ARTROOM_TRACE", "1"}});
    }

    std::unique_ptr<Child> startBench(const Display& display, BenchMovie movie, const std::string& name,
                                      const std::string& presenter = "") {
        // The name becomes the stem of the .frames, .out and .err files, so each bench run needs
        // one of its own. The caller gets the child only after its first frame has been logged;
        // after ten seconds without one it gets null and skips its measure.
        std::vector<std::string> argv{ARTROOM_BENCH_APP, "--app", appOf(movie).string(), "--stats",
                                      (m_work / (name + ".frames")).string()};
        if (!presenter.empty()) {
            argv.push_back("--presenter");
            argv.push_back(presenter);
        }
        auto child =
            std::make_unique<Child>(argv, env(display), m_work / (name + ".out"), m_work / (name + ".err"));
        const fs::path err = m_work / (name + ".err");
        if (!xsession::eventually(
                [&] { return xsession::readText(err).find("first frame") != std::string::npos; }, 10s, 2ms)) {
            std::cerr << "artroom-frame-report: " << name << " did not show a frame:\n"
                      << xsession::readText(err);
            return nullptr;
        }
        return child;
    }

    // Stops a bench app and reads its frame record.
    std::optional<FrameRecord> stopBench(Child& child, const std::string& name, std::size_t skipTicks) {
        // The bench app writes its record after its host has stopped, so the file may be read only
        // once the process has ended. Any other result of the wait than 0 drops the record.
        child.signal(SIGTERM);
        if (child.wait(10s) != 0) {
            std::cerr << "artroom-frame-report: " << name << " did not end well:\n"
                      << xsession::readText(m_work / (name + ".err"));
            return std::nullopt;
        }
        return readRecord(m_work / (name + ".frames"), skipTicks);
    }

#ifdef ARTROOM_HAVE_CODES
    // The first node of a name below `from`, depth first, or null.
    static std::shared_ptr<stage::Node> findByName(const std::shared_ptr<stage::Node>& from,
                                                   const std::string& name) {
        if (!from) return nullptr;
        // A child is tested before its own children, and a whole branch before the next sibling.
        // The starting node itself is not tested.
        for (const auto& child : from->children()) {
            if (child->name() == name) return child;
            if (auto found = findByName(child, name)) return found;
        }
        return nullptr;
    }

    // The lesson whose movies are the largest, by the bytes of its folder.
    static int heaviestLesson() {
        int best = 1;
        std::uintmax_t most = 0;
        // With the error code, a folder that cannot be opened gives an empty iteration and counts
        // as 0 bytes. Equal sizes keep the lower lesson number, and lesson 1 is the answer when
        // nothing is found.
        std::error_code ec;
        for (int lesson = 1; lesson <= Lessons; ++lesson) {
            std::uintmax_t bytes = 0;
            const fs::path folder =
                fs::path(ARTROOM_VOLUME_DIR) / "Volume1" / ("lession" + std::to_string(lesson));
            for (const auto& f : fs::directory_iterator(folder, ec))
                if (f.path().extension() == ".movie") bytes += f.file_size(ec);
            if (bytes > most) most = bytes, best = lesson;
        }
        return best;
    }

    // Where to click to open screen `k` of a lesson's menu: found in a
    // headless host of the same volume, which is clicked along. The
    // application runs full screen at 1280 x 720, where stage and screen
    // points are the same. Empty when the menu has no such screen.
    static std::vector<stage::Point> planScreen(int lesson, int k, std::string& error) {
        stage::HeadlessHost host(ARTROOM_VOLUME_DIR);
        registerAllClasses(host.stage().classes());
        if (!host.loadMain(error)) return {};
        host.step(WaitTicks);
        const int perPage = Lessons / 2;
        // Each pair is a node to search within, empty for the root, and the button to find there.
        // With 20 lessons at 10 a page, screen 4 of lesson 13 gives mcIntro/btn, btnPage1, btn2 as
        // (13 - 1) % 10 = 2, and a4; lesson 10 needs no page change and uses btn9.
        std::vector<std::pair<std::string, std::string>> path{{"mcIntro", "btn"}};
        if (lesson > perPage) path.push_back({"", "btnPage1"});
        path.push_back({"", "btn" + std::to_string((lesson - 1) % perPage)});
        path.push_back({"", "a" + std::to_string(k)});
        std::vector<stage::Point> clicks;
        for (const auto& [within, name] : path) {
            auto scope = within.empty() ? std::static_pointer_cast<stage::Node>(host.stage().root())
                                        : findByName(host.stage().root(), within);
            auto node = findByName(scope, name);
            auto point = node ? host.clickablePoint(*node) : std::nullopt;
            if (!point) {
                error = "no clickable " + (within.empty() ? name : within + "/" + name);
                return {};
            }
            // The click is carried out here as well, because the next button is looked up on the
            // screen that this click opens.
            host.click(*point);
            host.step(WaitTicks);
            clicks.push_back(*point);
        }
        return clicks;
    }

    // Starts the application afresh for each menu screen, since the planned clicks begin at the
    // home screen and the memory should be that of one screen, not of those visited before it.
    // Screens that the menu lacks, or whose application shows no frame in time, are skipped and
    // not counted as visited.
    void screenTour(Display& display) {
        const int lesson = heaviestLesson();
        // Stays at -1 until a screen has given a reading, which is how the end tells that there is
        // nothing to report.
        long heaviest = -1;
        int which = 0, visited = 0;
        for (int k = 1; k <= MenuScreens; ++k) {
            std::string error;
            const auto clicks = planScreen(lesson, k, error);
            if (clicks.empty()) continue;
            Child app({ARTROOM_APP_BINARY}, env(display), m_work / "tour.out", m_work / "tour.err");
            if (!xsession::eventually(
                    [&] {
                        return xsession::readText(m_work / "tour.err").find("first frame") !=
                               std::string::npos;
                    },
                    10s, 5ms))
                continue;
            // Lets the home screen play before the first click, as planScreen does with its first
            // step.
            std::this_thread::sleep_for(WaitReal);
            for (const auto& p : clicks) {
                display.click(static_cast<int>(p.x), static_cast<int>(p.y));
                std::this_thread::sleep_for(WaitReal);
            }
            const long rss = xsession::statusKb(app.pid(), "VmRSS");
            // What was on the screen, for a look afterwards (--keep).
            if (display.screenshot())
                fs::copy_file(m_work / "display-720" / "screen.png",
                              m_work / ("tour-" + std::to_string(k) + ".png"),
                              fs::copy_options::overwrite_existing);
            ++visited;
            if (rss > heaviest) heaviest = rss, which = k;
            app.signal(SIGTERM);
            app.wait(10s);
        }
        if (heaviest < 0) {
            m_report.note("  screen tour: no screen of lesson " + std::to_string(lesson) +
                          " could be opened");
            return;
        }
        m_report.add({"resident memory, heaviest screen (lesson " + std::to_string(lesson) + ", screen " +
                          std::to_string(which) + " of " + std::to_string(visited) + ")",
                      fixed(heaviest / 1024.0, 1) + " MiB", "< 80 MiB", heaviest < 80 * 1024});
    }

    // Random taps over the whole application (one after another, with 50 ms
    // between them and what the tap itself takes), for its
    // resident memory as screens come and go: at the start, the most, and at
    // the end. The exit button is left alone.
    void randomTaps(Display& display) {
        std::optional<stage::Rect> exit;
        {
            // The headless host is used only to learn where the exit button lies, and is gone
            // before the application starts. The area is widened by 8 points on each side; if no
            // button is found, no taps are left out.
            stage::HeadlessHost host(ARTROOM_VOLUME_DIR);
            registerAllClasses(host.stage().classes());
            std::string error;
            if (host.loadMain(error))
                if (auto button = findByName(host.stage().root(), "btnExit"))
                    exit = button->boundsIn(nullptr).expanded(8);
        }
        Child app({ARTROOM_APP_BINARY}, env(display), m_work / "taps.out", m_work / "taps.err");
        if (!xsession::eventually(
                [&] { return xsession::readText(m_work / "taps.err").find("first frame") != std::string::npos; },
                10s, 5ms)) {
            m_report.note("  random taps: the application showed no frame");
            return;
        }
        // A fixed seed gives the same sequence of points on every run; how many of them are used
        // depends on the time, as the loop ends by the clock.
        std::mt19937 rng(7);
        const long first = xsession::statusKb(app.pid(), "VmRSS");
        long most = first, last = first;
        const auto began = Clock::now();
        int taps = 0;
        while (msSince(began) < m_options.tapSeconds * 1000.0) {
            const stage::Point p{double(rng() % 1280), double(rng() % 720)};
            // A point on the exit button is dropped without a pause and is not counted as a tap.
            if (exit && exit->contains(p)) continue;
            display.click(static_cast<int>(p.x), static_cast<int>(p.y));
            ++taps;
            std::this_thread::sleep_for(50ms);
            const long rss = xsession::statusKb(app.pid(), "VmRSS");
            // Leaves `most` and `last` at their earlier values, so the missing reading does not
            // enter the figures.
            if (rss <= 0) break;  // it stopped
            most = std::max(most, rss);
            last = rss;
        }
        app.signal(SIGTERM);
        app.wait(10s);
        m_report.add({"resident memory over " + std::to_string(m_options.tapSeconds) +
                          " s of random taps (start, most, end)",
                      fixed(first / 1024.0, 1) + ", " + fixed(most / 1024.0, 1) + ", " + fixed(last / 1024.0, 1) +
                          " MiB",
                      "< 80 MiB", most < 80 * 1024});
        m_report.note("  random taps: " + std::to_string(taps) + " taps");
    }

    static constexpr int Lessons = 20;
    static constexpr int MenuScreens = 9;
    // 90 ticks are 1.5 seconds at 60 a second, the same as WaitReal, so the real application gets
    // as long to settle after a click as the headless plan gave it. Change the two together.
    static constexpr int WaitTicks = 90;
    static constexpr auto WaitReal = 1500ms;
#endif

    // Times several starts, then uses the process of the last one for the memory and CPU of the
    // home screen. Runs without a frame within ten seconds are left out of the median, and the row
    // names how many were counted.
    void startUp(Display& display) {
        const fs::path err = m_work / "startup.err";
        std::vector<double> times;
        std::unique_ptr<Child> last;
        for (int i = 0; i < m_options.runs; ++i) {
            // Lets go of the previous process before the clock starts, so its ending is not part
            // of the next time.
            last.reset();
            const auto t0 = Clock::now();
            last = std::make_unique<Child>(std::vector<std::string>{ARTROOM_APP_BINARY}, env(display),
                                           m_work / "startup.out", err);
            double ms = NAN;
            if (xsession::eventually(
                    [&] {
                        if (xsession::readText(err).find("first frame") == std::string::npos) return false;
                        // Taken inside the check, at the moment the line is found. The log is
                        // looked at about every millisecond, so the figure can be late by roughly
                        // that much.
                        ms = msSince(t0);
                        return true;
                    },
                    10s, 1ms))
                times.push_back(ms);
            // The last process is left running for the measures that follow the loop.
            if (i + 1 < m_options.runs) {
                last->signal(SIGTERM);
                last->wait(10s);
            }
        }
        if (times.empty()) {
            m_report.note("start-up: the application showed no frame: " + xsession::readText(err));
            return;
        }
        const double median = percentile(times, 0.5);
        m_report.add({"start-up, exec to first frame of the home screen (median of " +
                          std::to_string(times.size()) + ")",
                      fixed(median, 0) + " ms (" + fixed(*std::min_element(times.begin(), times.end()), 0) +
                          " - " + fixed(*std::max_element(times.begin(), times.end()), 0) + ")",
                      "< 150 ms", median < 150});
        // The home screen, once its opening has played.
        std::this_thread::sleep_for(3s);
        const pid_t pid = last->pid();
        const long rss = xsession::statusKb(pid, "VmRSS");
        m_report.add(
            {"resident memory, home screen", fixed(rss / 1024.0, 1) + " MiB", "< 80 MiB", rss < 80 * 1024});
        const double cpu = cpuOver(pid, m_options.seconds);
        m_report.add({"CPU on the home screen (its own animations, if any)",
                      fixed(cpu * 100, 2) + " % of a core", "", std::nullopt});
        // VmHWM is the kernel's high-water mark of resident memory, so it also covers the opening
        // that the reading of VmRSS came too late for.
        const long peak = xsession::statusKb(pid, "VmHWM");
        m_report.add({"resident memory, peak since start (home screen)", fixed(peak / 1024.0, 1) + " MiB",
                      "< 80 MiB", peak < 80 * 1024});
        last->signal(SIGTERM);
        last->wait(10s);
    }

    // Gives the share of one core: 0.05 CPU seconds over 5 seconds are 0.01, shown as 1 %. It
    // divides by the time that really passed, since a sleep may last longer than asked.
    static double cpuOver(pid_t pid, int seconds) {
        const double before = xsession::cpuSeconds(pid);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        return (xsession::cpuSeconds(pid) - before) / (msSince(t0) / 1000);
    }

    void idle(Display& display) {
        auto child = startBench(display, BenchMovie::Idle, "idle");
        if (!child) return;
        std::this_thread::sleep_for(1s);
        // This field is a plain count, not kilobytes, and Linux gives it for the main thread
        // alone. The difference of two readings around the CPU measure yields the wakeups a
        // second.
        const long switches = xsession::statusKb(child->pid(), "voluntary_ctxt_switches");
        const auto t0 = Clock::now();
        const double cpu = cpuOver(child->pid(), m_options.seconds);
        const double wakeups =
            (xsession::statusKb(child->pid(), "voluntary_ctxt_switches") - switches) / (msSince(t0) / 1000);
        m_report.add(
            {"idle CPU, nothing animating", fixed(cpu * 100, 3) + " % of a core", "< 0.5 %", cpu < 0.005});
        m_report.note("  idle: the main thread sleeps between ticks; " + fixed(wakeups, 0) +
                      " voluntary context switches a second");
        // Only ends the process in the ordinary way; the record it returns is not used.
        stopBench(*child, "idle", 0);
    }

    void drawing(Display& display) {
        auto child = startBench(display, BenchMovie::Drawing, "drawing");
        if (!child) return;
        std::this_thread::sleep_for(1500ms);
        // One stroke: a press, then a move every sixtieth of a second, in loops
        // over the middle of the board.
        const int moves = m_options.seconds * 60;
        // The whole stroke becomes the arguments of a single xdotool process, so no process is
        // started for each move. Five seconds make 300 moves of five arguments each. The program's
        // path can be taken without a check because run has already found it.
        std::vector<std::string> argv{
            xsession::findProgram("xdotool")->string(), "mousemove", "640", "360", "mousedown", "1"};
        for (int i = 0; i < moves; ++i) {
            // Seconds into the stroke. The loops stay between 340 and 940 across and 160 and 560
            // down, well inside the board.
            const double t = i / 60.0;
            argv.push_back("mousemove");
            argv.push_back(std::to_string(static_cast<int>(640 + 300 * std::cos(t * 2.1))));
            argv.push_back(std::to_string(static_cast<int>(360 + 200 * std::sin(t * 3.3))));
            argv.push_back("sleep");
            argv.push_back("0.0166");
        }
        argv.push_back("mouseup");
        argv.push_back("1");
        const double before = xsession::cpuSeconds(child->pid());
        const auto t0 = Clock::now();
        Child driver(argv, xsession::environment({{"DISPLAY", display.name()}}), m_work / "xdotool.out",
                     m_work / "xdotool.err");
        // Allows for sleeps and moves that take longer than planned: for a stroke of 5 seconds the
        // limit is 30.
        driver.wait(std::chrono::seconds(m_options.seconds * 4 + 10));
        // CPU and moves are both divided by the time the stroke really took: 300 moves in 6
        // seconds are reported as 50 moves/s.
        const double seconds = msSince(t0) / 1000;
        const double cpu = (xsession::cpuSeconds(child->pid()) - before) / seconds;
        auto record = stopBench(*child, "drawing", 0);
        m_report.add({"CPU while drawing, " + std::to_string(framereport::DrawingSegments) + " segments, " +
                          fixed(moves / seconds, 0) + " moves/s",
                      fixed(cpu, 3) + " CPU-s/s", "< 0.15", cpu < 0.15});
        if (record && !record->latencyTicks.empty()) {
            // A latency of 1 tick means that the first tick after the event showed it. The budget
            // holds only if this is so for each recorded input; a share that merely rounds to
            // 100.0 % is still over.
            const auto inFirst = std::count(record->latencyTicks.begin(), record->latencyTicks.end(), 1);
            const double share =
                100.0 * static_cast<double>(inFirst) / static_cast<double>(record->latencyTicks.size());
            m_report.add({"moves whose ink the first frame after them showed", fixed(share, 1) + " %",
                          "100 %", inFirst == static_cast<long>(record->latencyTicks.size())});
            m_report.add({"  from the move to that frame on screen (median, p99)",
                          fixed(percentile(record->latencyMs, 0.5), 0) + " ms, " +
                              fixed(percentile(record->latencyMs, 0.99), 0) + " ms",
                          "", std::nullopt});
        }
    }

    // The presenter is part of the name, so the two runs of the animated movie write to files of
    // their own. The p99 budget applies only to the run without a named presenter; the other row
    // is for comparison and gets no verdict.
    void frames(Display& display, BenchMovie movie, const std::string& label, const std::string& presenter) {
        const std::string name =
            std::string(framereport::benchMovieName(movie)) + (presenter.empty() ? "" : "-" + presenter);
        auto child = startBench(display, movie, name, presenter);
        if (!child) return;
        std::this_thread::sleep_for(std::chrono::seconds(m_options.frameSeconds));
        // The first ticks draw the screen whole and settle it; what is left is the steady state.
        auto record = stopBench(*child, name, 5);
        if (!record || record->cpuMs.empty()) return;
        const double p99 = percentile(record->cpuMs, 0.99);
        m_report.add({"per-frame CPU at 1920x1080, " + label + " (median, p99)",
                      fixed(percentile(record->cpuMs, 0.5), 2) + " ms, " + fixed(p99, 2) + " ms",
                      presenter.empty() ? "p99 < 4 ms" : "",
                      presenter.empty() ? std::optional<bool>(p99 < 4) : std::nullopt});
        // A movie that stands still may draw nothing once the first ticks are dropped. Its list of
        // shares is then empty, and the part about the median is left out.
        m_report.note("  " + name + ": " + std::to_string(record->cpuMs.size()) + " ticks, " +
                      std::to_string(record->drawnCpuMs.size()) + " drew" +
                      (record->drawnShare.empty()
                           ? std::string()
                           : " (a median " + fixed(100 * percentile(record->drawnShare, 0.5), 0) +
                                 " % of the stage each)") +
                      "; first frame shown " + fixed(record->firstPresentMs, 0) +
                      " ms after the window host opened");
    }

    Options m_options;
    fs::path m_work;
    Report m_report;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--seconds" || arg == "--frame-seconds" || arg == "--runs" || arg == "--tap-seconds") &&
            i + 1 < argc) {
            // A word that is not a number comes out of atoi as 0 and is refused with the other
            // values out of range. An option without its value does not enter this branch and ends
            // in the usage text.
            const int v = std::atoi(argv[++i]);
            if (v <= 0 || v > 600) {
                std::cerr << Usage;
                return 2;
            }
            (arg == "--seconds"       ? options.seconds
             : arg == "--runs"        ? options.runs
             : arg == "--tap-seconds" ? options.tapSeconds
                                      : options.frameSeconds) = v;
        } else if (arg == "--keep") {
            options.keep = true;
        } else {
            std::cerr << Usage;
            return 2;
        }
    }
    // The process id keeps the folders of reports running at the same time apart.
    const fs::path work = fs::temp_directory_path() / ("artroom-frame-report-" + std::to_string(::getpid()));
    std::error_code ec;
    // The display folders have to exist before run hands them to its displays; creating them also
    // makes the work folder, where the logs and records go.
    fs::create_directories(work / "display-720", ec);
    fs::create_directories(work / "display-1080", ec);
    FrameReport report(options, work);
    const bool ok = report.run();
    if (options.keep)
        std::cerr << "artroom-frame-report: the work folder is " << work << "\n";
    else
        fs::remove_all(work, ec);
    // Tells whether the report could be made, not whether the budgets hold: a table with "OVER" in
    // it still ends with 0.
    return ok ? 0 : 1;
}
