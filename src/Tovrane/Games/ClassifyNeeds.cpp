/*
 * Turns a screen's use of the sorting mechanic into requirements on its movie.
 */
#include "ClassifyNeeds.h"

namespace Games {

void declareClassify(const ClassifyUse& use, Tovrane::MovieNeeds& needs) {
    for (int i = 0; i < use.btnCount; ++i) needs.need(use.btnName + std::to_string(i));
    for (int i = 0; i < use.areaCount; ++i) needs.need(use.areaName + std::to_string(i));
    if (use.rotate) needs.need("btnRotate");
    for (int i = 0; i < use.btnCount; ++i) needs.touch(use.btnName + std::to_string(i));
    // A key of {1, -1} gives btn0 a slot in area1 and btn1 none.
    for (std::size_t i = 0; i < use.key.size(); ++i)
        if (use.key[i] >= 0) needs.slot(use.btnName + std::to_string(i), use.areaName + std::to_string(use.key[i]));
}

}  // namespace Games
