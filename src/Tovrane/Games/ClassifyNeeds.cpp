#include "ClassifyNeeds.h"

namespace Games {

void declareClassify(const ClassifyUse& use, Tovrane::MovieNeeds& needs) {
    for (int i = 0; i < use.btnCount; ++i) needs.need(use.btnName + std::to_string(i));
    for (int i = 0; i < use.areaCount; ++i) needs.need(use.areaName + std::to_string(i));
    if (use.rotate) needs.need("btnRotate");
}

}  // namespace Games
