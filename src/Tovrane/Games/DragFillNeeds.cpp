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
}

}  // namespace Games
