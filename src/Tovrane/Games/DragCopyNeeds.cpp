#include "DragCopyNeeds.h"

#include <algorithm>

namespace Games {

namespace {

void need(Tovrane::MovieNeeds& needs, const std::string& path, bool textField = false) {
    auto same = [&](const Tovrane::NeededObject& o) { return o.path == path; };
    if (std::find_if(needs.objects.begin(), needs.objects.end(), same) != needs.objects.end()) return;
    Tovrane::NeededObject o;
    o.path = path;
    o.textField = textField;
    needs.objects.push_back(o);
}

}  // namespace

void declareDragCopy(const DragCopyUse& use, Tovrane::MovieNeeds& needs) {
    const bool inPanel = use.inPanel || use.wrapper;
    need(needs, "host");
    if (inPanel) need(needs, "panelHost");
    const std::string holder = inPanel ? "panelHost/" : "";
    for (int i = 0; i < use.btnCount; ++i) {
        const std::string piece = holder + use.btnName + std::to_string(i);
        need(needs, piece);
        if (i < use.labelCount) need(needs, piece + "/txt", true);
    }
    if (use.rotate) need(needs, "btnRotate");
    if (use.wrapper) {
        // Without its menu button the palette of the wrapper would never come into view.
        need(needs, "btnMenu");
        need(needs, "menu");
        need(needs, "mcCover");
        need(needs, "panelHost/bg");
    }
}

}  // namespace Games
