/*
 * Reads the resident memory of the process and judges, from samples taken over a run, whether it
 * grew. judge() picks the samples by their progress, while startKiB() and endKiB() go by the order
 * in which they were added.
 */
#include "MemoryMeter.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace monkey {

std::optional<long> residentKiB() {
    // The allocator gives back the free pages it keeps first: what is left is
    // what the program holds, and not how its free memory happens to lie.
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    if (!(statm >> size >> resident)) return std::nullopt;
    // statm counts in pages: with pages of 4096 bytes, 1000 resident pages make 4000 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void MemoryMeter::sample(double progress, long kib) { m_samples.push_back({progress, kib}); }

MemoryMeter::Verdict MemoryMeter::judge() const {
    Verdict v;
    // With a WarmUp of 0.2 this is 0.08, so the first mean covers 0.2 up to 0.28 and the last one
    // 0.92 onwards.
    const double tenth = (1.0 - WarmUp) / 10;
    double firstSum = 0, lastSum = 0;
    int firstCount = 0, lastCount = 0;
    for (const Sample& s : m_samples) {
        if (s.progress >= WarmUp && s.progress < WarmUp + tenth) {
            firstSum += static_cast<double>(s.kib);
            ++firstCount;
        } else if (s.progress >= 1.0 - tenth) {
            lastSum += static_cast<double>(s.kib);
            ++lastCount;
        }
    }
    // Without samples at both ends judged stays false, and neither mean divides by zero.
    if (firstCount == 0 || lastCount == 0) return v;
    v.judged = true;
    v.firstKiB = firstSum / firstCount;
    v.lastKiB = lastSum / lastCount;
    v.growth = (v.lastKiB - v.firstKiB) / v.firstKiB;
    v.grewTooMuch = v.growth > AllowedGrowth;
    return v;
}

std::optional<long> MemoryMeter::startKiB() const {
    if (m_samples.empty()) return std::nullopt;
    return m_samples.front().kib;
}

std::optional<long> MemoryMeter::endKiB() const {
    if (m_samples.empty()) return std::nullopt;
    return m_samples.back().kib;
}

}  // namespace monkey
