/*
 * Reduces SDL's mouse and finger events to one stream of Down, Move and Up actions. m_source ties
 * the calls together: an accepted press sets it, and only the matching release or cancel() clears
 * it. take() sends what it accepts through act(), which remembers the position that cancel() later
 * releases at.
 */
#include "stage/host/WindowPointer.h"

#include <SDL.h>

namespace stage {

std::optional<PointerAction> WindowPointer::act(PointerAction::Kind kind, double x, double y) {
    m_lastX = x;
    m_lastY = y;
    return PointerAction{kind, x, y};
}

std::optional<PointerAction> WindowPointer::take(const SDL_Event& event, int windowWidth, int windowHeight) {
    using Kind = PointerAction::Kind;
    switch (event.type) {
        case SDL_MOUSEMOTION:
            // Mouse moves pass with no button held, so hovering works; only a finger's press
            // silences them.
            if (event.motion.which == SDL_TOUCH_MOUSEID || m_source == Source::Finger) return std::nullopt;
            return act(Kind::Move, event.motion.x, event.motion.y);
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                m_source != Source::None)
                return std::nullopt;
            // Unsigned subtraction stays right when the millisecond counter wraps. A touch ended
            // at 1000 drops a mouse press at 1499 and lets one at 1500 through.
            if (m_touchEnded && event.button.timestamp - m_touchEndedAt < EchoMs) return std::nullopt;
            m_source = Source::Mouse;
            return act(Kind::Down, event.button.x, event.button.y);
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                m_source != Source::Mouse)
                return std::nullopt;
            m_source = Source::None;
            return act(Kind::Up, event.button.x, event.button.y);
        case SDL_FINGERDOWN:
            if (m_source != Source::None) return std::nullopt;
            m_source = Source::Finger;
            m_finger = event.tfinger.fingerId;
            // Finger positions run from 0 to 1: 0.5 in a window 1280 wide gives x 640.
            return act(Kind::Down, event.tfinger.x * windowWidth, event.tfinger.y * windowHeight);
        case SDL_FINGERMOTION:
            if (m_source != Source::Finger || event.tfinger.fingerId != m_finger) return std::nullopt;
            return act(Kind::Move, event.tfinger.x * windowWidth, event.tfinger.y * windowHeight);
        case SDL_FINGERUP:
            if (m_source != Source::Finger || event.tfinger.fingerId != m_finger) return std::nullopt;
            m_source = Source::None;
            m_touchEnded = true;
            m_touchEndedAt = event.tfinger.timestamp;
            return act(Kind::Up, event.tfinger.x * windowWidth, event.tfinger.y * windowHeight);
        default: return std::nullopt;
    }
}

std::optional<PointerAction> WindowPointer::cancel() {
    if (m_source == Source::None) return std::nullopt;
    // With the source cleared, a release that arrives late after all is dropped, so the stage
    // never gets a second Up.
    m_source = Source::None;
    return PointerAction{PointerAction::Kind::Up, m_lastX, m_lastY};
}

}  // namespace stage
