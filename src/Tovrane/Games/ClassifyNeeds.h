#pragma once

#include <string>
#include <vector>

#include "Tovrane/Requirements.h"

namespace Games {

// How a screen uses the sorting mechanic (Drag_Classify), for what its movie must hold.
struct ClassifyUse {
    int btnCount = 0;  // the pieces: the length of the answer key
    std::string btnName = "btn";
    int areaCount = 0;
    std::string areaName = "area";
    bool rotate = false;  // the screen turns the current piece with `btnRotate`
    // The key when the screen knows it: piece i belongs in area key[i]
    // (negative: anywhere), for the checker's slot rules.
    std::vector<int> key;
};

// Adds to `needs` what the sorting mechanic finds among the children of its
// container: the pieces and the areas by name and, when the screen turns
// pieces, `btnRotate`. An object already declared is not added twice.
void declareClassify(const ClassifyUse& use, Tovrane::MovieNeeds& needs);

}  // namespace Games
