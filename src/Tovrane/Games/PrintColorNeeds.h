#pragma once

#include <string>

#include "Tovrane/Requirements.h"

namespace Games {

// How a screen uses the colouring-in mechanic, for what its movie must hold.
struct PrintColorUse {
    std::string btnName = "btnA";  // the region name prefix
    int btnCount = 0;              // regions btnName + 0 .. btnName + (btnCount - 1)
    int colorCount = 0;            // palette colours, one swatch "btnC" + i each
};

// Adds to `needs` what Print_Color2 finds in a movie: the regions and the
// swatches, each swatch with its two looks (not picked, picked). An object
// already declared is not added twice.
void declarePrintColor(const PrintColorUse& use, Tovrane::MovieNeeds& needs);

}  // namespace Games
