#pragma once

#include <optional>

namespace stage {

// When the sound output may rest. An open audio output is fed all the time,
// silence included, and the sound server beside the program mixes it; closed,
// neither does any work. The output rests once nothing has sounded for
// RestAfterMs, and wakes when the next sound starts, before its first samples
// are mixed. "Sounding" is a playback that plays, or one that waits for its
// sound to be decoded: neither lets the output rest. Times are milliseconds of
// a steady clock, given by the caller.
class OutputRest {
public:
    static constexpr double RestAfterMs = 1000;

    enum class Step { Keep, Rest };

    // The output starts awake at nowMs, with nothing sounding.
    explicit OutputRest(double nowMs) : m_quietSinceMs(nowMs) {}

    bool resting() const { return m_resting; }

    // Called often (every tick): whether the output should rest now.
    Step update(bool sounding, double nowMs);

    // A sound is about to start; true when the output must wake for it.
    bool wake();

private:
    bool m_resting = false;
    std::optional<double> m_quietSinceMs;  // empty while something sounds
};

}  // namespace stage
