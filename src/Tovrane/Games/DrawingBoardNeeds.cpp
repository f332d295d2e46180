#include "DrawingBoardNeeds.h"

#include <algorithm>
#include <string>

#include "DrawingBoard.h"

namespace Games {

namespace {

void need(Tovrane::MovieNeeds& needs, const std::string& path, int minFrames = 0) {
    auto same = [&](const Tovrane::NeededObject& o) { return o.path == path; };
    auto it = std::find_if(needs.objects.begin(), needs.objects.end(), same);
    if (it != needs.objects.end()) {
        it->minFrames = std::max(it->minFrames, minFrames);
        return;
    }
    Tovrane::NeededObject o;
    o.path = path;
    o.minFrames = minFrames;
    needs.objects.push_back(o);
}

}  // namespace

void declareDrawingBoard(Tovrane::MovieNeeds& needs) {
    constexpr int toolLooks = 2;  // normal, selected
    need(needs, "mcBoard");
    need(needs, "mcColorBoard");
    for (int i = 0; i < DrawingBoard::ToolCount; ++i)
        need(needs, "mcColorBoard/btnC" + std::to_string(i), toolLooks);
    need(needs, "region");
    for (int i = 0; i < DrawingBoard::ToolCount; ++i)
        need(needs, "region/btnL" + std::to_string(i + 1), toolLooks);
    need(needs, "mcPen", DrawingBoard::penFrameOf(DrawingBoard::ToolCount - 1));
}

}  // namespace Games
