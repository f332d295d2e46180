/*
 * Holds the table of explore screens and answers questions about its rows. tanmi1Variant finds a
 * row by number; the row's clipNames and targetOf then turn its compact fields into clip names and
 * into the target for a button. The table is built once, on first use, and is constant afterwards,
 * so pointers to a row or a target may be kept for as long as the program runs.
 */
#include "tanmi1Variants.h"

namespace Codes {

namespace {

using A = Tanmi1Action;
using R = Tanmi1Reset;

// Builds a target that goTo reaches by name; the null label made by frame() below is what marks a
// target as a frame number.
Tanmi1Target label(const char* name) { return Tanmi1Target{name, 0}; }
Tanmi1Target frame(int number) { return Tanmi1Target{nullptr, number}; }

// Fields a row leaves out take the defaults of Tanmi1Variant, so a changed default reaches all
// those rows. Variant 1, for example, gives no reset and so gets FrameOne. Designated initializers
// must follow the order in which the struct declares its fields.
const std::vector<Tanmi1Variant>& variants() {
    // clang-format off
    static const std::vector<Tanmi1Variant> table = {
        {.number = 1, .buttonPrefix = "btnT", .buttonCount = 2, .action = A::Play, .targets = {label("lb1"), label("lb2")}},
        {.number = 2, .buttonPrefix = "btnT", .buttonCount = 2, .clipCount = 2, .action = A::Exclusive,
         .gameSound = true, .resetSilences = true},
        {.number = 3, .buttonPrefix = "btnT", .buttonCount = 1, .action = A::Play, .targets = {frame(2)}, .reveal = true,
         .gameSound = true, .reset = R::HiddenFrameOne, .resetSilences = true, .finish = Tanmi1Finish::RestartAndTitle},
        {.number = 4, .buttonPrefix = "btn", .buttonCount = 3, .action = A::Play,
         .targets = {label("lb1"), label("lb2"), label("lb3")}, .gameSound = true, .resetSilences = true},
        {.number = 5, .buttonPrefix = "btnT", .buttonCount = 4, .clipCount = 4, .action = A::Exclusive,
         .chosenOnlyVisible = true, .gameSound = true, .reset = R::ShownFrameOne, .finish = Tanmi1Finish::Restart},
        {.number = 6, .buttonPrefix = "btnT", .buttonCount = 1, .action = A::Play, .targets = {frame(2)}},
        {.number = 7, .buttonPrefix = "btnT", .buttonCount = 2, .clip = "mc0", .action = A::Show,
         .targets = {frame(2), frame(3)}, .gameSound = true, .resetSilences = true},
        {.number = 8, .buttonPrefix = "btnT", .buttonCount = 2, .action = A::Show, .targets = {frame(2), frame(3)},
         .gameSound = true, .resetSilences = true},
        {.number = 9, .buttonPrefix = "btn", .buttonCount = 3, .clipCount = 3, .action = A::Play, .targets = {frame(2)},
         .reveal = true, .gameSound = true, .reset = R::Hidden, .resetSilences = true, .prepare = Tanmi1Prepare::HideClips},
        {.number = 10, .buttonPrefix = "btn", .buttonCount = 2, .clipCount = 2, .action = A::Play, .targets = {label("lb0")},
         .gameSound = true, .resetSilences = true},
        {.number = 11, .buttonPrefix = "btnT", .buttonCount = 2, .action = A::Play, .targets = {label("lb_0"), label("lb_1")},
         .gameSound = true, .resetSilences = true, .prepare = Tanmi1Prepare::FrameOne},
        {.number = 12, .buttonPrefix = "btnT", .buttonCount = 3, .clipCount = 3, .action = A::Exclusive, .chosenOnTop = true,
         .gameSound = true, .resetSilences = true},
        {.number = 13, .buttonPrefix = "btnT", .buttonCount = 2, .action = A::Show, .targets = {frame(2), frame(3)}},
        {.number = 14, .buttonPrefix = "btn", .buttonCount = 3, .action = A::SoundOnly, .gameSound = true,
         .reset = R::Nothing, .resetSilences = true},
        {.number = 15, .buttonPrefix = "btn", .buttonCount = 4, .clipCount = 4, .action = A::Play, .targets = {frame(2)},
         .finish = Tanmi1Finish::Restart},
        {.number = 16, .buttonPrefix = "btnT", .buttonCount = 2, .clipCount = 2, .action = A::Exclusive,
         .gameSound = true, .resetSilences = true},
        {.number = 17, .buttonPrefix = "btnT", .buttonCount = 3, .clip = "btn", .clipCount = 3, .action = A::Play,
         .targets = {frame(2)}, .gameSound = true, .resetSilences = true},
        {.number = 18, .buttonPrefix = "btn", .buttonCount = 3, .action = A::Play,
         .targets = {label("lb1"), label("lb2"), label("lb3")}},
        {.number = 19, .buttonPrefix = "btnT", .buttonCount = 3, .clipCount = 3, .action = A::Exclusive,
         .gameSound = true, .resetSilences = true},
        {.number = 20, .buttonPrefix = "btn", .buttonCount = 1, .action = A::Play, .targets = {label("lb1")}},
    };
    // clang-format on
    return table;
}

}  // namespace

std::vector<std::string> Tanmi1Variant::clipNames() const {
    // This test has to come first: variant 14 also has clipCount 0 and would otherwise name a clip
    // "mc" that its buttons never use.
    if (action == Tanmi1Action::SoundOnly) return {};
    // The name is taken whole, without a number: variant 7 yields just "mc0".
    if (clipCount == 0) return {clip};
    std::vector<std::string> names;
    // Variant 17 yields btn0, btn1 and btn2, which are its clips; its buttons are btnT0 to btnT2.
    for (int k = 0; k < clipCount; ++k) names.push_back(clip + std::to_string(k));
    return names;
}

// The result points into the row itself and is null when there is no target, which makes act leave
// the clip alone.
const Tanmi1Target* Tanmi1Variant::targetOf(int button) const {
    if (targets.empty() || button < 0) return nullptr;
    if (targets.size() == 1) return &targets.front();
    // Variant 4 gives lb1, lb2 and lb3 for buttons 0 to 2 and null for button 3.
    return button < static_cast<int>(targets.size()) ? &targets[static_cast<std::size_t>(button)] : nullptr;
}

// Rows are matched by their number field and not by position, so their order is free, but numbers
// must stay unique, as the first match wins. Numbers 0 and 21 give null.
const Tanmi1Variant* tanmi1Variant(int number) {
    for (const auto& v : variants())
        if (v.number == number) return &v;
    return nullptr;
}

}  // namespace Codes
