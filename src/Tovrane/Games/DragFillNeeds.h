#pragma once

#include <string>
#include <vector>

#include "Tovrane/Requirements.h"

namespace Games {

// How a screen uses drag to fill, for what its movie must hold.
struct DragFillUse {
    std::string btnName = "btn";
    std::string areaName = "area";
    int btnCount = 0;      // Drag_Fill: _btnCount, or the key's length; Drag_FillNum: the numbers given
    int areaCount = 0;     // the key's length
    bool numbers = false;  // Drag_FillNum: every piece and area holds a text field `txt`
    // Drag_Fill's key when the screen knows it: area i takes piece key[i]
    // (negative: unjudged), for the checker's slot rules.
    std::vector<int> key;
};

// Adds to `needs` what drag to fill finds in a movie: the pieces
// btnName + 0 .. and the areas areaName + 0 .., and with numbers the text
// field `txt` of each. An object already declared is not added twice.
void declareDragFill(const DragFillUse& use, Tovrane::MovieNeeds& needs);

}  // namespace Games
