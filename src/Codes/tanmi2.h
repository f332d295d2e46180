#pragma once

#include <memory>
#include <vector>

#include "Tovrane/Base.h"

namespace Games {
class Drag_Free_Copy_Tanmi3;
class DrawingBoard;
}  // namespace Games

namespace Codes {

// One variant of the explore-and-build screen: its palette's pieces and their
// copy limits, the copy scales, the rotate step, whether a pressed copy comes
// to the front, and whether the screen also has the drawing board.
struct Tanmi2Variant {
    int number;
    int pieces;
    std::vector<int> limits;
    double labelledScale;
    double scale;
    double rotateStep = -1;
    bool setTop = false;
    bool board = false;
};

// The second explore screen of a lesson: the child opens a palette of picture
// pieces with btnMenu and builds a picture on the screen from copies of them;
// in variant 1 the child can also draw on a board. Nothing is judged; the
// previous button leads back to the first explore screen. The movie's variant
// (1 to 19) is one row of the table of palettes; a movie without a variant is
// the screen frame, its standard buttons only.
class tanmi2 : public Tovrane::Base {
public:
    explicit tanmi2(const stage::ClipInit& init);
    ~tanmi2() override;

    static const Tanmi2Variant* variantOf(int number);
    // What a screen of the variant needs of its movie.
    static void declare(int variant, Tovrane::MovieNeeds& needs);

protected:
    void InitGame() override;
    void Restart() override;

private:
    // Variant 1's drawing board: built on the screen root after the palette,
    // restarted after it.
    void buildBoard();
    void restartBoard();
    static void declareBoard(Tovrane::MovieNeeds& needs);

    const Tanmi2Variant* m_variant = nullptr;
    std::shared_ptr<Games::Drag_Free_Copy_Tanmi3> game;
    std::shared_ptr<Games::DrawingBoard> draw;
};

}  // namespace Codes
