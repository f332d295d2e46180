#pragma once

#include <string>

#include "Tovrane/Requirements.h"

namespace Games {

// How a screen uses the copy-and-drag palette, for what its movie must hold.
struct DragCopyUse {
    int btnCount = 0;
    std::string btnName = "btn";
    bool inPanel = true;  // the palette pieces lie in `panelHost` (Drag_Free_CopyInHost); else in the root
    bool wrapper =
        false;  // Drag_Free_Copy_Tanmi3: the menu button and picture, the cover, the panel's background
    bool rotate = false;  // the screen turns the current piece with `btnRotate`
    int labelCount = 0;   // the first pieces that get a label in their text field `txt`
};

// Adds to `needs` what the palette finds in a movie: `host`, the palette
// pieces (and the `txt` of the labelled ones), and by the use `panelHost`,
// `btnRotate`, and for the wrapper `btnMenu`, `menu`, `mcCover` and
// `panelHost/bg`. An object already declared is not added twice.
void declareDragCopy(const DragCopyUse& use, Tovrane::MovieNeeds& needs);

}  // namespace Games
