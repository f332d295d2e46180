/*
 * Declares the regions and swatches that colouring in looks up by name; a count of zero or less
 * adds none.
 */
#include "PrintColorNeeds.h"

#include "Print_Color2.h"

namespace Games {

void declarePrintColor(const PrintColorUse& use, Tovrane::MovieNeeds& needs) {
    for (int i = 0; i < use.btnCount; ++i) {
        needs.need(use.btnName + std::to_string(i));
        needs.touch(use.btnName + std::to_string(i));
    }
    for (int i = 0; i < use.colorCount; ++i) {
        // PickedFrame goes along because a picked swatch is shown on that frame.
        needs.need(Print_Color2::swatchPrefix + std::to_string(i), Print_Color2::PickedFrame);
        needs.touch(Print_Color2::swatchPrefix + std::to_string(i));
    }
}

}  // namespace Games
