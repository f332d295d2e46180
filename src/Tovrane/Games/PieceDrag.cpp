/*
 * Supplies the steps that drag mechanics share: binding numbered clips, remembering and restoring
 * positions, testing where a piece landed, and starting and ending the drag. State lives on the
 * pieces' own fields and in the stage's current drag.
 */
#include "PieceDrag.h"

#include <cstdio>

#include "Tovrane/Common.h"
#include "stage/scene/Stage.h"

namespace Games {

std::vector<std::shared_ptr<stage::Clip>> bindNamed(const stage::Node& container, const std::string& prefix,
                                                    int count, const std::function<void(const std::string&)>& trace) {
    std::vector<std::shared_ptr<stage::Clip>> out;
    if (count <= 0) return out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        auto child = container.childByName(name);
        if (!child) {
            trace("no object \"" + name + "\"");
            // The null holds the slot: if item 1 of three is missing, item 2 still sits at index
            // 2.
            out.push_back(nullptr);
        } else if (child->kind() != stage::NodeKind::Clip) {
            trace("object \"" + name + "\" is not a clip");
            out.push_back(nullptr);
        } else {
            out.push_back(std::static_pointer_cast<stage::Clip>(child));
        }
    }
    return out;
}

void storeStartPos(stage::Node& piece) { piece.setField(startPosField, stage::Point{piece.x(), piece.y()}); }

void resetToStart(const std::vector<std::shared_ptr<stage::Clip>>& pieces) {
    std::vector<std::shared_ptr<stage::Clip>> present;
    for (const auto& p : pieces)
        if (p) present.push_back(p);
    Tovrane::Common::getInstance()->ResetBtnPos(present);
}

bool boxHoldsOrigin(const stage::Node& area, const stage::Node& piece) {
    return area.boundsIn(nullptr).contains(stage::Point{piece.x(), piece.y()});
}

int firstAreaHolding(const std::vector<std::shared_ptr<stage::Clip>>& areas, const stage::Node& piece) {
    // Where areas overlap the lower index wins: if areas 1 and 3 both hold the origin, the result
    // is 1.
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (areas[i] && boxHoldsOrigin(*areas[i], piece)) return static_cast<int>(i);
    return -1;
}

namespace detail {

std::string armedReleaseField(const void* owner) {
    char name[48];
    // The owner's address keeps two mechanics on one piece from sharing a field and removing each
    // other's release handler.
    std::snprintf(name, sizeof name, "armedRelease@%p", owner);
    return name;
}

void startPieceDrag(stage::Node& piece, bool toTop) {
    stage::Stage* st = piece.stage();
    if (!st) return;
    if (toTop) Tovrane::Common::getInstance()->SetTop(&piece);
    st->startDrag(piece, false);
}

stage::Node::Ptr endPieceDrag(stage::Node& piece) {
    stage::Stage* st = piece.stage();
    // Another piece's drag is left running. When two mechanics release the same piece, the first
    // ends the drag and the second gets null here.
    if (st && st->dragged() == &piece) return st->stopDrag();
    return nullptr;
}

}  // namespace detail

}  // namespace Games
