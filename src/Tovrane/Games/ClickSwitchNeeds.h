#pragma once

#include <string>
#include <vector>

#include "Tovrane/Requirements.h"

namespace Games {

// How a screen uses one of the click-to-switch mechanics, for what its movie must hold.
struct ClickSwitchUse {
    enum class Kind {
        OnePaint,  // Click_SwitchV2: one swatch, items switch between two frames
        Paints,    // Click_SwitchColorV2: swatches color0, color1, ..., items painted by colour
    };
    Kind kind = Kind::OnePaint;
    std::string btnName = "btn";
    int btnCount = 0;
    // One paint: the swatch's path and the two looks of an item.
    std::string swatch = "color0";
    int btnDefaultFrame = 1;
    int btnJumpFrame = 2;
    // Paints: the colour (the frame) each swatch offers, by index.
    std::vector<int> colorIndexs;
    // The swatch (every swatch, with paints) carries the pressed look: a
    // btn_Color0_2 whose child `bg` shows the press on its frame 2.
    bool pressedLook = false;
};

// Adds to `needs` what the mechanic finds in a movie: the items btnName + i,
// each with the frames the mechanic shows (one paint: the larger of the two
// looks; paints: the largest colour offered, plus one), and the swatches: with
// one paint the swatch, with paints "color" + i with colorIndexs[i] frames and
// its child `light`; with the pressed look each swatch's `bg` with 2 frames.
// An object already declared is not added twice; one declared with fewer
// frames is raised to what the mechanic needs.
void declareClickSwitch(const ClickSwitchUse& use, Tovrane::MovieNeeds& needs);

}  // namespace Games
