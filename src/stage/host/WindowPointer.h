#pragma once

#include <cstdint>
#include <optional>

union SDL_Event;

namespace stage {

// What the stage is told of the pointer, in window coordinates.
struct PointerAction {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Move;
    double x = 0;
    double y = 0;
};

// Turns mouse and touch events into one pointer. A mouse and a touch screen
// each report a press; systems that emulate one from the other report it
// twice. So a press belongs to the source that began it: until it ends, the
// other source is not heard, and after a touch ends, mouse presses are ignored
// for a moment (the emulated ones arrive late). Only the first finger counts;
// SDL's own emulated mouse events are dropped whatever the hints say.
class WindowPointer {
public:
    // How long after a touch ends a mouse press is taken for its emulated echo.
    static constexpr std::uint32_t EchoMs = 500;

    // The action an event stands for, if any. Finger events are fractions of
    // the window, whose size in window coordinates is given.
    std::optional<PointerAction> take(const SDL_Event& event, int windowWidth, int windowHeight);
    // Ends a press that will never see its release (the window lost the
    // focus): a release where the pointer was last.
    std::optional<PointerAction> cancel();
    bool held() const { return m_source != Source::None; }

private:
    enum class Source { None, Mouse, Finger };

    std::optional<PointerAction> act(PointerAction::Kind kind, double x, double y);

    Source m_source = Source::None;
    std::int64_t m_finger = 0;
    bool m_touchEnded = false;
    std::uint32_t m_touchEndedAt = 0;
    double m_lastX = 0;
    double m_lastY = 0;
};

}  // namespace stage
