/*
 * Declares the numbered pieces and areas a drag-to-fill screen needs, marks the pieces as touched
 * and turns the answer key into slot rules.
 */
#include "DragFillNeeds.h"

namespace Games {

void declareDragFill(const DragFillUse& use, Tovrane::MovieNeeds& needs) {
    auto declare = [&](const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i) {
            const std::string object = prefix + std::to_string(i);
            needs.need(object);
            if (use.numbers) needs.need(object + "/txt", 0, true);
        }
    };
    declare(use.btnName, use.btnCount);
    declare(use.areaName, use.areaCount);
    for (int i = 0; i < use.btnCount; ++i) needs.touch(use.btnName + std::to_string(i));
    // The index is the area and the value the piece: key {2, -1} gives one slot, btn2 on area0.
    for (std::size_t a = 0; a < use.key.size(); ++a)
        if (use.key[a] >= 0) needs.slot(use.btnName + std::to_string(use.key[a]), use.areaName + std::to_string(a));
}

}  // namespace Games
