#pragma once

// What the frame benchmarks count: CPU time of this thread (without the time
// the machine gives to others) and percentiles of the frames' costs.

#include <algorithm>
#include <ctime>
#include <vector>

namespace benchtiming {

inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace benchtiming
