#pragma once

#include <optional>
#include <vector>

namespace monkey {

// Resident memory of this process in KiB, from the kernel's own count
// (/proc/self/statm), once the allocator has given back the free pages it
// kept; nothing where the kernel does not say.
std::optional<long> residentKiB();

// Samples of resident memory over a run, each at the share of the run done
// (0 to 1). The first fifth of the run warms up and is left out: the program
// takes memory for each kind of screen it meets first, and a run meets most of
// them early. The rest is cut into tenths, and growth is the mean of the last
// tenth's samples against the mean of the first's.
class MemoryMeter {
public:
    static constexpr double WarmUp = 0.2;
    static constexpr double AllowedGrowth = 0.10;

    void sample(double progress, long kib);

    struct Verdict {
        bool judged = false;  // samples in both tenths
        double firstKiB = 0;
        double lastKiB = 0;
        double growth = 0;  // (last - first) / first
        bool grewTooMuch = false;
    };
    Verdict judge() const;
    // The first and the last sample of the whole run, warm-up included.
    std::optional<long> startKiB() const;
    std::optional<long> endKiB() const;

private:
    struct Sample {
        double progress;
        long kib;
    };
    std::vector<Sample> m_samples;
};

}  // namespace monkey
