#pragma once

#include "Tovrane/Requirements.h"

namespace Games {

// Adds to `needs` what the drawing board finds in a movie: the board picture
// `mcBoard`, the colour panel `mcColorBoard` with btnC0 .. btnC3, the thickness
// panel `region` with btnL1 .. btnL4 (every tool button with its two looks) and
// the pen `mcPen` with its five frames (no colour, then one per colour). An
// object already declared is not added twice; one declared with fewer frames
// is raised to what the board needs.
void declareDrawingBoard(Tovrane::MovieNeeds& needs);

}  // namespace Games
