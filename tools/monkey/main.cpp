// artroom-monkey: random input at the whole application in a headless host,
// for crashes, fault lines in the trace and memory that grows. See the README.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "AppMovies.h"
#include "Codes/Register.h"
#include "MemoryMeter.h"
#include "Monkey.h"
#include "player/ScriptRunner.h"
#include "stage/host/HeadlessHost.h"
#include "stage/render/Fonts.h"

#ifndef ARTROOM_DEFAULT_APP_DIR
// Has to be a string literal, since Usage joins it to its neighbours at compile time. This
// fallback is relative, so it is looked up from the working directory.
#define ARTROOM_DEFAULT_APP_DIR "app"
#endif

#if defined(__SANITIZE_ADDRESS__)
// Tells of the address sanitizer in two ways because compilers do: GCC defines
// __SANITIZE_ADDRESS__, Clang answers through __has_feature. That query sits in an #if of its own,
// because a preprocessor without it could not parse the call.
#define ARTROOM_MONKEY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARTROOM_MONKEY_SANITIZED 1
#endif
#endif

namespace {

constexpr const char* Usage =
    "usage: artroom-monkey [--app DIR] [--seed N] [--actions N | --seconds S] [--record FILE]\n"
    "  --app DIR       the application folder holding main.movie (default: " ARTROOM_DEFAULT_APP_DIR
    ")\n"
    "  --seed N        seed of every random choice, the application's too (default: 1)\n"
    "  --actions N     how many actions to play (default: 20000)\n"
    "  --seconds S     play for S seconds of running time instead; the report says how many\n"
    "                  actions that was, and --actions repeats the same run\n"
    "  --record FILE   write the run as a script for artroom-play (run it with the same seed)\n"
    "  --hang-seconds S  an action that takes longer is a hang (default: 60)\n";

// A run that passes returns 0, as does --help. ExitFailed also covers an exception that reaches
// main, and ExitUsage a record file that cannot be opened or a main movie that does not load.
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitHang = 3;

struct Options {
    std::string appDir = ARTROOM_DEFAULT_APP_DIR;
    std::uint64_t seed = 1;
    long actions = 20000;
    // 0 means that the run is measured in actions; play() looks at this value alone to choose
    // between the two limits.
    double seconds = 0;
    std::string record;
    double hangSeconds = 60;
};

void complain(const std::string& message) { std::cerr << "artroom-monkey: " << message << '\n'; }

// Leaves `out` as it was on failure. The upper bound comes from parseCoordinate, which refuses
// anything beyond 1e6, so 1000001 is as bad here as 0 or "5s".
bool parseSeconds(const std::string& text, double& out) {
    double v = 0;
    if (!player::parseCoordinate(text, v) || v <= 0) return false;
    out = v;
    return true;
}

// Returns -1 when the program may go on, otherwise the exit code.
int parseArgs(int argc, char** argv, Options& options) {
    // Kept apart from the values, because "--actions 20000" equals the default and could not be
    // told from an option that was not given.
    bool haveActions = false, haveSeconds = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return 0;
        }
        // Every option past this check takes a value. A new one must be named here and get its own
        // branch below, before the last, which takes whatever is left as --hang-seconds.
        if (arg != "--app" && arg != "--seed" && arg != "--actions" && arg != "--seconds" &&
            arg != "--record" && arg != "--hang-seconds") {
            complain((arg.size() > 1 && arg[0] == '-' ? "unknown option " : "unexpected argument ") + arg);
            std::cerr << Usage;
            return ExitUsage;
        }
        if (i + 1 >= argc) {
            complain(arg + " needs a value");
            std::cerr << Usage;
            return ExitUsage;
        }
        // The next word is the value whatever it looks like: "--record --seed 5" records to a file
        // called "--seed" and then stops at "5" as an unexpected argument.
        const std::string value = argv[++i];
        long n = 0;
        if (arg == "--app") {
            options.appDir = value;
        } else if (arg == "--record") {
            options.record = value;
        } else if (arg == "--seed") {
            if (!player::parseCount(value, 0, std::numeric_limits<long>::max(), n)) {
                complain("bad seed \"" + value + "\" (a whole number, 0 or more)");
                return ExitUsage;
            }
            options.seed = static_cast<std::uint64_t>(n);
        } else if (arg == "--actions") {
            if (!player::parseCount(value, 1, std::numeric_limits<long>::max(), n)) {
                complain("bad number of actions \"" + value + "\" (a whole number, 1 or more)");
                return ExitUsage;
            }
            options.actions = n;
            haveActions = true;
        } else if (arg == "--seconds") {
            if (!parseSeconds(value, options.seconds)) {
                complain("bad number of seconds \"" + value + "\" (a number above 0)");
                return ExitUsage;
            }
            haveSeconds = true;
        } else if (!parseSeconds(value, options.hangSeconds)) {
            complain("bad number of seconds \"" + value + "\" (a number above 0)");
            return ExitUsage;
        }
    }
    if (haveActions && haveSeconds) {
        complain("--actions or --seconds, not both");
        return ExitUsage;
    }
    return -1;
}

// Where the run is, for the lines written when it crashes or hangs.
std::atomic<long> g_action{0};
// Not atomic, because main sets it once, before the signal handlers are installed and the watchdog
// thread starts; after that it is only read.
std::uint64_t g_seed = 1;

#if !defined(ARTROOM_MONKEY_SANITIZED)
// Says which action of which seed crashed, then lets the signal end the
// program as it would have (the sanitizers report a crash on their own).
void onCrash(int signal) {
    char line[160];
    // g_action counts finished actions, so the one running is one more: with 41 finished, the line
    // names action 42. Even the longest numbers stay well under 160 characters, so n is the true
    // length of the text.
    const int n =
        std::snprintf(line, sizeof line, "artroom-monkey: crashed (signal %d) in action %ld of seed %llu\n",
                      signal, g_action.load() + 1, static_cast<unsigned long long>(g_seed));
    // Goes straight to the descriptor, without a stream buffer, so the line is out before the
    // raised signal ends the program.
    if (n > 0) (void)!write(STDERR_FILENO, line, static_cast<std::size_t>(n));
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}
#endif

// Ends the program when one action has taken longer than the limit.
class Watchdog {
public:
    explicit Watchdog(double seconds) : m_seconds(seconds), m_thread([this] { watch(); }) {}
    ~Watchdog() {
        {
            // The flag changes under the mutex so that the thread cannot test it, miss the
            // notification and then sleep on. The join must finish before the members that the
            // thread uses go away.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    void watch() {
        using Clock = std::chrono::steady_clock;
        long last = g_action.load();
        auto since = Clock::now();
        std::unique_lock<std::mutex> lock(m_mutex);
        // wait_for returns the predicate: false after 250 ms without a stop, which leads to one
        // more check, and true once the destructor has set m_stop, which ends the loop.
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_stop; })) {
            const long now = g_action.load();
            if (now != last) {
                last = now;
                // The time counts from the check that noticed the change, not from the start of
                // the action. Both that check and the final one can come up to 250 ms late, so a
                // limit of 60 s reports a hang after 60 to about 60.5 s.
                since = Clock::now();
            } else if (std::chrono::duration<double>(Clock::now() - since).count() > m_seconds) {
                std::fprintf(stderr,
                             "artroom-monkey: hang: action %ld of seed %llu has run for more than %g s\n",
                             now + 1, static_cast<unsigned long long>(g_seed), m_seconds);
                std::fflush(stderr);
                // _exit runs no destructors or exit handlers, which could block on the stuck main
                // thread or pull objects from under it. It flushes no stdio either, hence the
                // fflush before it.
                _exit(ExitHang);
            }
        }
    }

    // The order of the members matters: they are built from top to bottom, and the thread starts
    // as soon as it is built. m_thread must stay last, or watch() could use a mutex, condition or
    // flag that does not exist yet.
    double m_seconds;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

// User and system time of the whole process, so the watchdog's thread counts too, though it sleeps
// nearly all the time.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Takes KiB, not bytes: 1536 gives "1.5 MiB".
std::string mib(double kib) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f MiB", kib / 1024);
    return buffer;
}

// Lists the kinds in the order of the map's keys, so equal runs print equal text: click 3 and drag
// 1 become "click 3, drag 1".
std::string counts(const std::map<std::string, long>& byKind) {
    std::string out;
    for (const auto& [kind, n] : byKind) out += (out.empty() ? "" : ", ") + kind + " " + std::to_string(n);
    return out.empty() ? "none" : out;
}

// Holds its own copies of the results, because the host and the monkey are gone when report()
// reads them.
struct Run {
    monkey::Tally tally;
    monkey::MemoryMeter memory;
    std::uint64_t ticks = 0;
    double stageSeconds = 0;
    double cpu = 0;
    double wall = 0;
    // Actions done and CPU seconds spent by the end of the first tenth, and
    // before the last tenth.
    std::pair<long, double> firstTenth, beforeLastTenth;
};

// Gathers the whole text before printing it in one go, and sets `failed`. Only fault lines and
// memory growth fail a run; screens not visited, exit requests and a slowing pace are just told.
void report(const Options& options, const Run& run, bool& failed) {
    const auto& t = run.tally;
    std::ostringstream out;
    out << "artroom-monkey: seed " << options.seed << ", " << t.actions << " actions, " << run.ticks
        << " ticks (" << static_cast<long>(run.stageSeconds) << " s of the stage clock)\n";
    out << "  actions: " << counts(t.actionsByKind) << "\n";

    // Screens: every movie file of the application folder, by what it is, and
    // those that were on display.
    std::map<monkey::MovieRole, std::pair<int, int>> byRole;  // seen, known
    std::vector<std::string> missed, unknown;
    const auto known = monkey::appMovies(options.appDir);
    for (const auto& movie : known) {
        // The first movie of a role creates its pair with both counts at 0, so a role without a
        // movie in the folder does not appear at all.
        auto& [seen, all] = byRole[monkey::movieRole(movie)];
        ++all;
        if (t.moviesSeen.count(movie))
            ++seen;
        else
            missed.push_back(movie);
    }
    // The binary search needs `known` in ascending order; in any other order, movies of the folder
    // could be listed here as unknown.
    for (const auto& [movie, times] : t.moviesSeen)
        if (!std::binary_search(known.begin(), known.end(), movie)) unknown.push_back(movie);
    out << "  screens visited:";
    const char* sep = " ";
    for (const auto& [role, c] : byRole) {
        out << sep << monkey::roleName(role) << " " << c.first << "/" << c.second;
        sep = ", ";
    }
    out << " (" << t.screenChanges << " changes of screen, steered on " << t.steered << " times)\n";
    if (!missed.empty()) {
        out << "  not visited:";
        // At most 12 names are printed: with 15 missed, 12 names and then "and 3 more".
        for (std::size_t i = 0; i < missed.size() && i < 12; ++i) out << " " << missed[i];
        if (missed.size() > 12) out << " and " << missed.size() - 12 << " more";
        out << "\n";
    }
    for (const auto& movie : unknown) out << "  visited, not in the folder: " << movie << "\n";

    long expected = 0;
    for (const auto& [kind, n] : t.expectedByKind) expected += n;
    out << "  trace: " << expected << " expected lines (" << counts(t.expectedByKind) << "), " << t.faultLines
        << " fault lines" << (t.faultLines ? " (" + counts(t.faultsByKind) + ")" : std::string()) << "\n";
    for (const auto& f : t.firstFaults)
        out << "    action " << f.action << ", tick " << f.tick << ", " << f.kind << ": " << f.line << "\n";
    // firstFaults may hold fewer lines than were counted, so the remainder comes from the full
    // count: 50 fault lines with 20 kept print "and 30 more".
    if (t.faultLines > static_cast<long>(t.firstFaults.size()))
        out << "    and " << t.faultLines - static_cast<long>(t.firstFaults.size()) << " more\n";
    out << "  sounds started: " << t.soundsStarted << "; exit requests: " << t.exitRequests
        << " (the window would close; the run goes on)\n";

    const auto verdict = run.memory.judge();
    out << "  memory: resident " << (run.memory.startKiB() ? mib(*run.memory.startKiB()) : "unknown")
        << " at the start, " << (run.memory.endKiB() ? mib(*run.memory.endKiB()) : "unknown")
        << " at the end";
    // Stays false when the run was too short to judge or the address sanitizer is on, so memory
    // cannot fail such a run.
    bool memoryFailed = false;
    if (verdict.judged) {
        char growth[32];
        // The growth is a fraction, and the sign is always shown: 0.034 prints as "+3.4 %".
        std::snprintf(growth, sizeof growth, "%+.1f %%", verdict.growth * 100);
        out << "; after warm-up " << mib(verdict.firstKiB) << " in the first tenth, " << mib(verdict.lastKiB)
            << " in the last (" << growth << ", at most +"
            << static_cast<int>(monkey::MemoryMeter::AllowedGrowth * 100) << " %)";
#if defined(ARTROOM_MONKEY_SANITIZED)
        // The address sanitizer holds freed memory back on purpose, so its
        // resident size says nothing of leaks (its leak check at exit does).
        out << ", not judged under the address sanitizer";
#else
        memoryFailed = verdict.grewTooMuch;
#endif
    } else {
        out << "; too short a run to judge its growth";
    }
    out << "\n";

    char speed[160];
    std::snprintf(speed, sizeof speed,
                  "  speed: %.2f s of CPU, %.2f s of running time, %.0f actions per CPU second\n", run.cpu,
                  run.wall, run.cpu > 0 ? t.actions / run.cpu : 0.0);
    out << speed;
    // The last tenth is what remains after the last sample before 90 %. With 900 actions in 8.1 s
    // at that sample and 1000 in 9.0 s at the end, it is 100 actions in 0.9 s, about 111 a second.
    const double firstCpu = run.firstTenth.second, lastCpu = run.cpu - run.beforeLastTenth.second;
    // Both times are divisors below, and a very short run can leave either at 0.
    if (firstCpu > 0 && lastCpu > 0) {
        std::snprintf(speed, sizeof speed,
                      "         %.0f actions per CPU second in the first tenth, %.0f in the last\n",
                      run.firstTenth.first / firstCpu, (t.actions - run.beforeLastTenth.first) / lastCpu);
        out << speed;
    }

    std::string why;
    if (t.faultLines) why += " fault lines in the trace;";
    if (memoryFailed) why += " memory grew;";
    failed = !why.empty();
    if (failed) {
        // Each reason ends in a semicolon; this drops the last one, giving "FAILED: fault lines in
        // the trace; memory grew".
        why.pop_back();
        out << "FAILED:" << why << " (repeat with --seed " << options.seed << " --actions " << t.actions
            << ")\n";
    } else {
        out << "passed\n";
    }
    std::cout << out.str() << std::flush;
}

// Opens the record, loads the application, plays until the limit is reached and reports. The
// return value is the program's exit code.
int play(const Options& options) {
    std::FILE* record = nullptr;
    if (!options.record.empty()) {
        record = std::fopen(options.record.c_str(), "w");
        if (!record) {
            complain("cannot write " + options.record + ": " + std::strerror(errno));
            return ExitUsage;
        }
        std::fprintf(record, "# artroom-monkey --seed %llu: run it with artroom-play --seed %llu\n",
                     static_cast<unsigned long long>(options.seed),
                     static_cast<unsigned long long>(options.seed));
    }
    Run run;
    bool failed = false;
    {
        // The inner block ends the monkey and the host before the record is closed, since the
        // monkey was handed that file, and before the report is made.
        stage::HeadlessHost host(options.appDir);
        // The classes and the seed go in before loadMain, so whatever the load does already finds
        // both.
        registerAllClasses(host.stage().classes());
        // The application's own random source gets the seed, as the player gives it.
        host.stage().random().seed(options.seed);
        std::string error;
        if (!host.loadMain(error)) {
            complain(error);
            if (record) std::fclose(record);
            return ExitUsage;
        }
        monkey::Monkey monkey(host, options.seed, record);
        // Comes before the clocks start, so its cost is in neither the CPU time nor the running
        // time.
        monkey.collect();

        using Clock = std::chrono::steady_clock;
        const auto started = Clock::now();
        const double cpuStarted = cpuSeconds();
        // The share of the run that is done, 0 at the start. It may pass 1 in a timed run, as the
        // last action is not cut short. parseArgs keeps both divisors above 0.
        auto progress = [&] {
            if (options.seconds > 0)
                return std::chrono::duration<double>(Clock::now() - started).count() / options.seconds;
            return static_cast<double>(monkey.tally().actions) / static_cast<double>(options.actions);
        };
        constexpr int Samples = 200;
        int nextSample = 0;
        auto sampleMemory = [&](double p) {
            if (auto kib = monkey::residentKiB()) run.memory.sample(p, *kib);
            // The pace of the first and the last tenth: a run that slows down
            // as it goes keeps something it should have let go.
            const double cpu = cpuSeconds();
            // Each sample up to 10 % overwrites the one before, so the last one stays; the same
            // goes for the samples below 90 %. With 20000 actions, these end near action 2000 and
            // action 17900.
            if (p <= 0.1) run.firstTenth = {monkey.tally().actions, cpu - cpuStarted};
            if (p < 0.9) run.beforeLastTenth = {monkey.tally().actions, cpu - cpuStarted};
        };
        // Built after the load and destroyed before the monkey and the host, so neither loading
        // nor tearing down counts as a hang.
        Watchdog watchdog(options.hangSeconds);
        sampleMemory(0);
        // p starts at 0 without asking progress(), so at least one action is played however short
        // the time given.
        for (double p = 0; p < 1; p = progress()) {
            // Samples about every half percent: every 100 actions in a run of 20000. In a run of
            // 50, each action moves p * Samples by 4, so there is one sample per action, and steps
            // that were jumped over are not made up.
            if (p * Samples >= nextSample) {
                sampleMemory(p);
                nextSample = static_cast<int>(p * Samples) + 1;
            }
            monkey.act();
            // Stored only after the action has returned. This change is what the watchdog waits
            // for, and the crash lines count from it.
            g_action.store(monkey.tally().actions);
            // The record ends at the last action finished, should the next one crash.
            if (record) std::fflush(record);
        }
        // Taken while the host is still alive, so the end figure shows what the running
        // application holds. Neither tenth changes, as 1 lies outside both ranges.
        sampleMemory(1);
        run.cpu = cpuSeconds() - cpuStarted;
        run.wall = std::chrono::duration<double>(Clock::now() - started).count();
        run.tally = monkey.tally();
        run.ticks = host.stage().tickCount();
        run.stageSeconds = host.stage().timeMs() / 1000;
    }
    // fclose writes out what is still buffered, so a full disk may show only here. That is told
    // but does not change the exit code.
    if (record && std::fclose(record) != 0) complain("writing " + options.record + " failed");
    report(options, run, failed);
    return failed ? ExitFailed : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options;
        int code = parseArgs(argc, argv, options);
        // 0 after --help ends the program as well; only -1 goes on.
        if (code >= 0) return code;
        g_seed = options.seed;
#if !defined(ARTROOM_MONKEY_SANITIZED)
        // SIGABRT is in the list so that a failed assert or std::terminate also names its action.
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(s, onCrash);
#endif
        code = play(options);
        // Every host and renderer is gone by now.
        stage::Fonts::resetAtExit();
        return code;
    } catch (const std::exception& e) {
        // An error during loading names action 1 too, because the count is still 0 then.
        complain("stopped in action " + std::to_string(g_action.load() + 1) + ": " + e.what());
    } catch (...) {
        complain("stopped in action " + std::to_string(g_action.load() + 1) + " by an unknown error");
    }
    return ExitFailed;
}
