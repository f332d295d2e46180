/*
 * Turns a screen's use of a free-drag mechanic into movie needs, numbering pieces and areas from
 * 0.
 */
#include "FreeDragNeeds.h"

#include "Drag_Free_NoCopy_PinBan.h"

namespace Games {

void declareFreeDrag(const FreeDragUse& use, Tovrane::MovieNeeds& needs) {
    using Kind = FreeDragUse::Kind;
    for (int i = 0; i < use.btnCount; ++i) {
        needs.need(use.btnName + std::to_string(i));
        needs.touch(use.btnName + std::to_string(i));
    }
    // The Free kind ignores areaCount; with PinBan and a count of 3, area0 to area2 are declared.
    if (use.kind != Kind::Free) {
        const std::string prefix =
            use.kind == Kind::PinBan ? std::string(Drag_Free_NoCopy_PinBan::areaWord) : use.areaName;
        for (int i = 0; i < use.areaCount; ++i) needs.need(prefix + std::to_string(i));
    }
    if (use.rotate && use.kind != Kind::CountArea) needs.need("btnRotate");
}

}  // namespace Games
