#pragma once

#include <string>

#include "Tovrane/Requirements.h"

namespace Games {

// How a screen uses one of the free-drag mechanics, for what its movie must hold.
struct FreeDragUse {
    enum class Kind {
        Free,       // Drag_Free_NoCopy: pieces, `btnRotate` when used
        CountArea,  // Drag_Free_NoCopy_CountArea and ...V2: pieces and areas areaName + i
        PinBan,     // Drag_Free_NoCopy_PinBan: pieces, areas "area" + i, `btnRotate` when used
    };
    Kind kind = Kind::Free;
    int btnCount = 0;
    std::string btnName = "btn";
    int areaCount = 0;              // CountArea and PinBan
    std::string areaName = "area";  // CountArea; PinBan always uses "area"
    bool rotate = false;            // Free and PinBan: the screen turns the current piece with `btnRotate`
};

// Adds to `needs` what the mechanic looks up in a movie: the pieces, the areas
// of the counting and landing mechanics, and `btnRotate` when the screen uses
// it. An object already declared is not added twice.
void declareFreeDrag(const FreeDragUse& use, Tovrane::MovieNeeds& needs);

}  // namespace Games
