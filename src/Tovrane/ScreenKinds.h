#pragma once

#include <string>
#include <vector>

namespace Tovrane {

// The standard buttons of a screen, in the order in which a screen wires them.
inline constexpr const char* btnIntro = "btnIntro";
inline constexpr const char* btnReturn = "btnReturn";
inline constexpr const char* btnRestart = "btnRestart";
inline constexpr const char* btnCheck = "btnCheck";
inline constexpr const char* btnPrev = "btnPrev";
inline constexpr const char* btnNext = "btnNext";
inline constexpr const char* standardButtons[] = {btnIntro, btnReturn, btnRestart, btnCheck, btnPrev, btnNext};

// One kind of lesson screen: its movie, its label, whether it starts with its
// title sound, the standard buttons it wires and where its previous and next
// buttons lead (screen labels; empty when the button is not wired).
struct ScreenKind {
    std::string movie;  // base name of the screen movie, which is also its controller's class name
    std::string label;  // crtLes
    bool title = false;
    std::vector<std::string> buttons;   // wired on every screen of the kind
    std::vector<std::string> optional;  // wired by some variants only (btnRestart of a scenario, btnCheck)
    std::string prev;
    std::string next;
};

// The eight screen kinds of a lesson: qingjing, tanmi1, tanmi2, game1 to
// game4, baobao.
const std::vector<ScreenKind>& screenKinds();
// The kind of a screen movie base name, or null.
const ScreenKind* screenKindOf(const std::string& movie);

}  // namespace Tovrane
