/*
 * Keeps freely dragged pieces turnable: each drop makes its piece crtBtn, which onRotate then
 * turns by perRotateValue until another drop or a Restart replaces or clears it.
 */
#include "Drag_Free_NoCopy.h"

namespace Games {

Drag_Free_NoCopy::Drag_Free_NoCopy() : FreeDragPieces("Drag_Free_NoCopy") {}

void Drag_Free_NoCopy::InitGame(int btnCount, const std::string& btnName, const stage::Node::Ptr& _container,
                                const std::vector<double>& _scales, double rotateTri, bool _isResetRotation) {
    if (!beginFreeDrag(_container)) return;
    container = _container;
    scales = scalesOf(_scales);
    perRotateValue = stepOf(rotateTri);
    isResetRotation = _isResetRotation;
    btns = bindPieces(*_container, btnName, countOf(btnCount, "pieces"), false);
    bindRotateButton(*_container);
    // Comes last because Restart reads btns, scales and isResetRotation, and gives up unless
    // built() holds.
    Restart();
}

void Drag_Free_NoCopy::Restart() {
    if (!built()) {
        trace("Restart before InitGame; nothing to restart");
        return;
    }
    dropHeldPiece(btns);
    // From here until the next drop, onRotate hands turn a null piece.
    crtBtn.reset();
    restorePieces(btns, scales, isResetRotation);
}

void Drag_Free_NoCopy::onDrop(stage::Clip& piece, const stage::Node::Ptr&) {
    crtBtn = std::static_pointer_cast<stage::Clip>(piece.shared_from_this());
}

void Drag_Free_NoCopy::onRotate() { turn(crtBtn, perRotateValue); }

}  // namespace Games
