#pragma once

#include <string>
#include <vector>

#include "Tovrane/Requirements.h"

namespace Games {

// How a screen uses line matching, for what its movie must hold.
struct LinkUse {
    std::string btnName = "btn";
    std::vector<int> ansArray;  // the answer key: one item for each entry
};

// Adds to `needs` what line matching finds in a movie: the items btnName + i,
// children of the container, one for each entry of the key. An object already
// declared is not added twice.
void declareLink(const LinkUse& use, Tovrane::MovieNeeds& needs);

}  // namespace Games
