#include "Drag_Free_NoCopy_PinBan.h"

namespace Games {

Drag_Free_NoCopy_PinBan::Drag_Free_NoCopy_PinBan() : FreeDragPieces("Drag_Free_NoCopy_PinBan") {}

void Drag_Free_NoCopy_PinBan::InitGame(int btnCount, const std::string& btnName, int areaCount,
                                       const stage::Node::Ptr& _container, const std::vector<double>& _scales,
                                       double rotateTri, bool isClose) {
    if (!beginFreeDrag(_container)) return;
    btns = bindPieces(*_container, btnName, countOf(btnCount, "pieces"), false);
    // The landing goes by name alone; the areas are bound so that the screen
    // hears of a missing one.
    areas = bindAreas(*_container, areaWord, countOf(areaCount, "areas"));
    container = _container;
    scales = scalesOf(_scales);
    perRotateValue = stepOf(rotateTri);
    m_isClose = isClose;
    bindRotateButton(*_container);
    Restart();
}

void Drag_Free_NoCopy_PinBan::Restart() {
    if (!built()) {
        trace("Restart before InitGame; nothing to restart");
        return;
    }
    dropHeldPiece(btns);
    crtBtn.reset();
    restorePieces(btns, scales, true);
}

void Drag_Free_NoCopy_PinBan::onDrop(stage::Clip& piece, const stage::Node::Ptr& dropTarget) {
    crtBtn = std::static_pointer_cast<stage::Clip>(piece.shared_from_this());
    if (!m_isClose || !dropTarget) return;
    const stage::Node* holder = dropTarget->parent();
    if (!holder || holder->name().find(areaWord) == std::string::npos) return;
    // Our choice: a clip that holds the piece itself (the screen root, say,
    // when its name has the word) is no area to land on: the piece would fly
    // to its own parent's origin.
    if (holder->contains(&piece)) return;
    const stage::Node* parent = piece.parent();
    if (!parent || holder->parent() == parent) {
        piece.setPosition(holder->x(), holder->y());
        return;
    }
    // Our choice: an area that lies in another clip than the piece still takes
    // it onto its registration point, that point brought into the piece's
    // parent; taking its x and y as they stand would put the piece elsewhere.
    const stage::Point onStage = holder->localToStage(stage::Point{0, 0});
    const stage::Point local = parent->stageToLocal(onStage);
    piece.setPosition(local.x, local.y);
}

void Drag_Free_NoCopy_PinBan::onRotate() { turn(crtBtn, perRotateValue); }

}  // namespace Games
