/*
 * Times how long nothing has sounded and reports Rest once, then Keep until wake() clears both the
 * resting flag and the timer.
 */
#include "stage/sound/OutputRest.h"

namespace stage {

OutputRest::Step OutputRest::update(bool sounding, double nowMs) {
    if (sounding) {
        m_quietSinceMs.reset();
        return Step::Keep;
    }
    // A clock that steps back restarts the quiet span.
    if (!m_quietSinceMs || nowMs < *m_quietSinceMs) m_quietSinceMs = nowMs;
    if (m_resting || nowMs - *m_quietSinceMs < RestAfterMs) return Step::Keep;
    m_resting = true;
    return Step::Rest;
}

bool OutputRest::wake() {
    m_quietSinceMs.reset();
    if (!m_resting) return false;
    m_resting = false;
    return true;
}

}  // namespace stage
