#pragma once

namespace stage {

// When the window host ticks. While the scene is busy, ticks follow the movie
// frame rate; a host that falls more than a frame behind drops the lost frames
// rather than rushing to catch up. While it is idle, ticks come only every
// IdleTickMs, so that loads and sound completions keep flowing while the
// process sleeps. Times are milliseconds of a steady clock.
class WindowPacer {
public:
    static constexpr double IdleTickMs = 100;
    // The most stage time one tick may carry, so that a long stall (the
    // machine suspended) is not replayed as one giant step.
    static constexpr double MaxTickMs = 250;

    explicit WindowPacer(double fps = 60) { setFps(fps); }

    // Ignored unless it is a usable rate.
    void setFps(double fps);
    double frameMs() const { return m_frameMs; }

    // Whether a tick is due.
    bool due(double nowMs, bool busy) const { return nowMs >= deadline(busy); }
    // How long the host may wait for events before the next tick is due.
    double waitMs(double nowMs, bool busy) const;
    // Notes a tick at nowMs; returns the stage time it carries: the real time
    // since the last tick (one frame for the first), capped at MaxTickMs.
    double ticked(double nowMs);

private:
    double deadline(bool busy) const;

    double m_frameMs = 1000.0 / 60;
    bool m_started = false;
    double m_lastMs = 0;
    double m_nextMs = 0;
};

}  // namespace stage
