// How late the first sound after the output rested starts, against a sound
// started while the output is awake, through the audio output there is:
//
//   build/bench/artroom-sound-wake APP_DIR SOUND [--trials N] [--play-ms MS] [--starts]
//
// SOUND is an MP3 relative to APP_DIR. Each trial plays the sound once with
// the output awake (another sound ended a moment before) and once after two
// seconds of quiet (the output has rested and been closed). For each it times
// start(), the main thread's part (with the output's opening, after a rest),
// and the delay from start() to the mixing of the sound's first samples into
// what goes to the output. Nothing here is a pass or fail: it prints figures.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "stage/scene/Trace.h"
#include "stage/sound/MixerBackend.h"
#include "stage/sound/Sound.h"

using namespace stage;
using Clock = std::chrono::steady_clock;

namespace {

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Figures {
    std::vector<double> startMs, firstSamplesMs;
};

void print(const char* name, Figures f) {
    auto row = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        char buf[96];
        if (v.empty()) return std::string("no samples");
        std::snprintf(buf, sizeof buf, "median %6.2f  max %6.2f ms", v[v.size() / 2], v.back());
        return std::string(buf);
    };
    std::printf("%-28s start(): %s   first samples mixed: %s   (%zu trials)\n", name, row(f.startMs).c_str(),
                row(f.firstSamplesMs).c_str(), f.startMs.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: artroom-sound-wake APP_DIR SOUND [--trials N] [--play-ms MS] [--starts]\n");
        return 2;
    }
    int trials = 10;
    double playMs = 0;
    bool printStarts = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--trials" && i + 1 < argc) trials = std::max(1, std::atoi(argv[++i]));
        else if (a == "--play-ms" && i + 1 < argc) playMs = std::max(0.0, std::atof(argv[++i]));
        else if (a == "--starts") printStarts = true;
        else {
            std::fprintf(stderr, "artroom-sound-wake: unknown argument %s\n", a.c_str());
            return 2;
        }
    }

    std::atomic<std::int64_t> heardAt{0};  // steady-clock nanoseconds of the watched playback's first samples
    MixerOptions options;
    options.firstSamples = [&](std::uint64_t) {
        heardAt.store(Clock::now().time_since_epoch().count());
    };
    Trace trace;
    trace.setEcho(true);
    SoundSystem sound(argv[1], makeMixerBackend(trace, options), trace);
    if (!trace.lines().empty()) return 1;
    auto clip = sound.load(argv[2]);
    if (!clip->ok()) return 1;
    const auto began = Clock::now();
    auto tick = [&] { sound.update(msBetween(began, Clock::now())); };
    // Ticks as the window's idle loop does (every 100 ms) until `ms` have passed.
    auto idleFor = [&](double ms) {
        const auto until = Clock::now() + std::chrono::microseconds(long(ms * 1000));
        while (Clock::now() < until) {
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long>(
                100, std::max<long>(1, long(msBetween(Clock::now(), until))))));
        }
    };
    // One timed start: the sound plays on for `playMs` after its first
    // samples were mixed, then stops. With --starts each start is printed as
    // "start KIND MS" on the steady clock, to be matched with a recording of
    // the output (bench/sound-wake/onsets.py).
    auto timedStart = [&](Figures& into, const char* kind) {
        heardAt.store(0);
        const auto t0 = Clock::now();
        auto playback = clip->play();
        const auto t1 = Clock::now();
        while (heardAt.load() == 0 && msBetween(t0, Clock::now()) < 2000) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            tick();
        }
        const std::int64_t at = heardAt.load();
        into.startMs.push_back(msBetween(t0, t1));
        if (at != 0) into.firstSamplesMs.push_back(msBetween(t0, Clock::time_point(Clock::duration(at))));
        if (printStarts)
            std::printf("start %s %.3f\n", kind, std::chrono::duration<double, std::milli>(t0.time_since_epoch()).count());
        idleFor(playMs);
        playback->stop();
    };

    // The first play decodes the sound; it is not counted.
    Figures ignored;
    timedStart(ignored, "first");
    Figures awake, afterRest;
    for (int i = 0; i < trials; ++i) {
        idleFor(2000 + 37 * i);  // the output rests after 1 s of quiet; the phase of its buffers varies
        timedStart(afterRest, "after-rest");
        idleFor(300 + 7 * i);  // awake: the last sound stopped 0.3 s ago
        timedStart(awake, "awake");
    }
    print("output awake", awake);
    print("after a rest (reopened)", afterRest);
    return 0;
}
