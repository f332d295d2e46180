#pragma once

#include <string>
#include <vector>

#include "Tovrane/Requirements.h"

namespace stage {
class Clip;
}

namespace checker {

// What a game screen must never do to a child, judged on the screen shown at
// rest with its controller built: an object the child taps or drags that is
// too small for a finger, a piece that starts in its slot, a slot that no
// finger can bring a piece to, a piece that cannot be pressed, and a screen
// whose check passes before the child has done anything.
struct GameFault {
    std::string object;  // "-" for the screen as a whole
    std::string what;
};

std::vector<GameFault> checkGameRules(stage::Clip& shown, const Tovrane::MovieNeeds& needs);

}  // namespace checker
