/*
 * Checks how WindowPointer turns SDL mouse and finger events into one stream of down, move and up
 * actions. Small builders fill in made-up SDL_Event values, the actions() helpers feed them in
 * order to a pointer and write down what comes back, and the tests compare that text with the
 * expected list. A WindowPointer carries state from one event to the next, so the order and
 * timestamps of a list matter as much as its positions. The cancel test keeps its own pointer,
 * because it must look at that state between events.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage/host/WindowPointer.h"

namespace {

using stage::PointerAction;
using stage::WindowPointer;

// The two sides differ so that mixing them up would show: a finger at 0.5, 0.5 must land on
// 500,250.
constexpr int Width = 1000;
constexpr int Height = 500;

// A `which` of 0 plays an ordinary mouse; SDL_TOUCH_MOUSEID would mark the mouse that SDL makes up
// from touches.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 at, Uint8 button = SDL_BUTTON_LEFT,
                      Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.timestamp = at;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event mouseDown(int x, int y, Uint32 at = 0) { return mouseButton(SDL_MOUSEBUTTONDOWN, x, y, at); }
SDL_Event mouseUp(int x, int y, Uint32 at = 0) { return mouseButton(SDL_MOUSEBUTTONUP, x, y, at); }
SDL_Event mouseMove(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// SDL gives finger positions as fractions of the window, not as pixels, which is why take() is
// also handed Width and Height.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, Uint32 at = 0) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.timestamp = at;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The actions a sequence of events gives, written as "down 100,50" and so on.
std::vector<std::string> actions(const std::vector<SDL_Event>& events, WindowPointer& pointer) {
    std::vector<std::string> out;
    for (const auto& e : events) {
        auto a = pointer.take(e, Width, Height);
        // An ignored event leaves no entry, so a test proves that something was not heard by its
        // absence from the list.
        if (!a) continue;
        const char* kind = a->kind == PointerAction::Kind::Down ? "down"
                           : a->kind == PointerAction::Kind::Up ? "up"
                                                                : "move";
        // The cast drops any fraction, so positions are compared by whole pixels only.
        out.push_back(std::string(kind) + " " + std::to_string(int(a->x)) + "," + std::to_string(int(a->y)));
    }
    return out;
}

// Starts from a fresh pointer, so that no press or touch time carries over from one list to the
// next.
std::vector<std::string> actions(const std::vector<SDL_Event>& events) {
    WindowPointer pointer;
    return actions(events, pointer);
}

using Strings = std::vector<std::string>;

TEST(WindowPointer, MouseClicksAndDragsArePassedOn) {
    EXPECT_EQ(actions({mouseMove(10, 20), mouseDown(10, 20), mouseMove(30, 40), mouseUp(30, 40)}),
              (Strings{"move 10,20", "down 10,20", "move 30,40", "up 30,40"}));
    // Only the left button presses; a stray release changes nothing.
    EXPECT_EQ(actions({mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, 0, SDL_BUTTON_RIGHT), mouseUp(5, 5)}),
              Strings{});
}

TEST(WindowPointer, OneFingerIsThePointerInWindowCoordinates) {
    EXPECT_EQ(actions({finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f),
                       finger(SDL_FINGERUP, 7, 0.25f, 0.5f)}),
              (Strings{"down 500,250", "move 250,250", "up 250,250"}));
    // A second finger is not heard while the first is down.
    EXPECT_EQ(actions({finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f), finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f),
                       finger(SDL_FINGERMOTION, 2, 0.8f, 0.8f), finger(SDL_FINGERUP, 2, 0.8f, 0.8f),
                       finger(SDL_FINGERUP, 1, 0.1f, 0.1f)}),
              (Strings{"down 100,50", "up 100,50"}));
}

// A touch that the system also reports as a mouse press, in either order, is one press.
TEST(WindowPointer, AnEmulatedEchoOfATouchIsNotASecondPress) {
    const Strings one{"down 500,250", "up 500,250"};
    // The touch comes first here, so the mouse press 1 ms later and its release add nothing.
    EXPECT_EQ(actions({finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f, 100), mouseDown(500, 250, 101),
                       finger(SDL_FINGERUP, 3, 0.5f, 0.5f, 180), mouseUp(500, 250, 181)}),
              one);
    // With the mouse first, the press belongs to the mouse: the finger's move to 600,250 is not
    // passed on, and the release comes from the mouse at 500,250.
    EXPECT_EQ(actions({mouseDown(500, 250, 100), finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f, 101),
                       finger(SDL_FINGERMOTION, 3, 0.6f, 0.5f, 120), mouseUp(500, 250, 180),
                       finger(SDL_FINGERUP, 3, 0.6f, 0.5f, 181)}),
              one);
    // An echo that arrives after the touch ended.
    EXPECT_EQ(actions({finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f, 100), finger(SDL_FINGERUP, 3, 0.5f, 0.5f, 180),
                       mouseDown(500, 250, 200), mouseUp(500, 250, 260)}),
              one);
    // SDL's own emulated mouse is never heard.
    EXPECT_EQ(actions({mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, 0, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
                       mouseMove(2, 2, SDL_TOUCH_MOUSEID)}),
              Strings{});
}

TEST(WindowPointer, TheMouseIsHeardAgainSoonAfterATouch) {
    // The touch ends at 180, and a mouse press exactly EchoMs later must already count. The test
    // above puts one only 20 ms after the touch, which must still be taken for an echo.
    const Uint32 later = 180 + WindowPointer::EchoMs;
    EXPECT_EQ(actions({finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f, 100), finger(SDL_FINGERUP, 3, 0.5f, 0.5f, 180),
                       mouseDown(20, 30, later), mouseUp(20, 30, later + 50)}),
              (Strings{"down 500,250", "up 500,250", "down 20,30", "up 20,30"}));
}

TEST(WindowPointer, APressThatLosesTheWindowIsReleasedWhereThePointerWas) {
    WindowPointer pointer;
    // With nothing pressed there is nothing to release, so cancel() gives no action.
    EXPECT_FALSE(pointer.cancel());
    // The returned list is dropped on purpose; the call only brings the pointer into a held state.
    actions({mouseDown(10, 10), mouseMove(40, 60)}, pointer);
    EXPECT_TRUE(pointer.held());
    auto up = pointer.cancel();
    // An ASSERT ends the test here when there is no action, before `up` is dereferenced below.
    ASSERT_TRUE(up);
    EXPECT_EQ(up->kind, PointerAction::Kind::Up);
    // The release lies at the last move, 40,60, and not at the press, 10,10.
    EXPECT_EQ(up->x, 40);
    EXPECT_EQ(up->y, 60);
    EXPECT_FALSE(pointer.held());
    // The real release that may follow is not a second one.
    EXPECT_EQ(actions({mouseUp(40, 60)}, pointer), Strings{});
}

}  // namespace
