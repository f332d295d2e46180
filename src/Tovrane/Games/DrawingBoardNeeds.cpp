/*
 * Declares the objects and frame counts the drawing board needs from a movie, numbering the tool
 * buttons by the board's own ToolCount.
 */
#include "DrawingBoardNeeds.h"

#include <string>

#include "DrawingBoard.h"

namespace Games {

void declareDrawingBoard(Tovrane::MovieNeeds& needs) {
    constexpr int toolLooks = 2;  // normal, selected
    needs.need("mcBoard");
    needs.need("mcColorBoard");
    for (int i = 0; i < DrawingBoard::ToolCount; ++i)
        needs.need("mcColorBoard/btnC" + std::to_string(i), toolLooks);
    needs.need("region");
    for (int i = 0; i < DrawingBoard::ToolCount; ++i)
        needs.need("region/btnL" + std::to_string(i + 1), toolLooks);
    // The highest colour index is 3, so penFrameOf gives 5, the last frame the pen must have.
    needs.need("mcPen", DrawingBoard::penFrameOf(DrawingBoard::ToolCount - 1));
}

}  // namespace Games
