#include "stage/host/WindowPacer.h"

#include <algorithm>
#include <cmath>

namespace stage {

void WindowPacer::setFps(double fps) {
    if (std::isfinite(fps) && fps > 0 && fps <= 1000) m_frameMs = 1000.0 / fps;
}

double WindowPacer::deadline(bool busy) const {
    if (!m_started) return 0;
    return busy ? m_nextMs : m_lastMs + IdleTickMs;
}

double WindowPacer::waitMs(double nowMs, bool busy) const { return std::max(0.0, deadline(busy) - nowMs); }

double WindowPacer::ticked(double nowMs) {
    if (!m_started) {
        m_started = true;
        m_lastMs = nowMs;
        m_nextMs = nowMs + m_frameMs;
        return m_frameMs;
    }
    const double elapsed = std::clamp(nowMs - m_lastMs, 0.0, MaxTickMs);
    m_lastMs = nowMs;
    // Keeping to the schedule evens out late wake-ups; more than a frame late,
    // the schedule starts again from now.
    m_nextMs += m_frameMs;
    if (m_nextMs <= nowMs) m_nextMs = nowMs + m_frameMs;
    return elapsed;
}

}  // namespace stage
