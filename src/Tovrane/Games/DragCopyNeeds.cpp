#include "DragCopyNeeds.h"


namespace Games {

void declareDragCopy(const DragCopyUse& use, Tovrane::MovieNeeds& needs) {
    const bool inPanel = use.inPanel || use.wrapper;
    needs.need("host");
    if (inPanel) needs.need("panelHost");
    const std::string holder = inPanel ? "panelHost/" : "";
    for (int i = 0; i < use.btnCount; ++i) {
        const std::string piece = holder + use.btnName + std::to_string(i);
        needs.need(piece);
        if (i < use.labelCount) needs.need(piece + "/txt", 0, true);
    }
    if (use.rotate) needs.need("btnRotate");
    if (use.wrapper) {
        // Without its menu button the palette of the wrapper would never come into view.
        needs.need("btnMenu");
        needs.need("menu");
        needs.need("mcCover");
        needs.need("panelHost/bg");
    }
}

}  // namespace Games
