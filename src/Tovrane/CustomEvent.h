#pragma once

namespace Tovrane {

// The application's own event types. Each value equals its name; all of them
// are dispatched with bubbling on, so that a screen reaches the lesson menu and
// the menu reaches the home screen through the display tree.
struct CustomEvent {
    static constexpr const char* ReturnToIndexEvent = "ReturnToIndexEvent";
    static constexpr const char* LoadMovie = "LoadMovie";
    static constexpr const char* ReturnToHome = "ReturnToHome";
    static constexpr const char* ShowLogo = "ShowLogo";
    static constexpr const char* HideLogo = "HideLogo";
};

}  // namespace Tovrane
