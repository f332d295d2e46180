#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MechanicListen.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Geometry.h"
#include "stage/scene/Node.h"

namespace Games {

// What the mechanics that drag the content's own pieces share: binding the
// numbered objects, the start position, the drag itself and the box test by
// which a piece lands on an area.

// The direct children of `container` named prefix + i for i in 0 .. count - 1,
// by index. A missing one (or one that is not a clip) is one line through
// `trace` naming the object, and null in its place, so that indices keep
// meaning what the names say.
std::vector<std::shared_ptr<stage::Clip>> bindNamed(const stage::Node& container, const std::string& prefix,
                                                    int count, const std::function<void(const std::string&)>& trace);

// The per-object field "pos" of a piece: its position when it was bound, to
// which every restart returns it (Common::ResetBtnPos).
inline constexpr const char* startPosField = "pos";
void storeStartPos(stage::Node& piece);
// Every piece of the list back at its "pos"; null entries are skipped quietly
// (they were reported when bound).
void resetToStart(const std::vector<std::shared_ptr<stage::Clip>>& pieces);

// The landing test of every drag mechanic: whether the area's bounding box in
// stage coordinates holds the piece's own position values (x, y) taken as a
// stage point. The pointer plays no part.
bool boxHoldsOrigin(const stage::Node& area, const stage::Node& piece);
// The first area of the list, in index order, whose box holds the piece's
// origin; -1 when none does.
int firstAreaHolding(const std::vector<std::shared_ptr<stage::Clip>>& areas, const stage::Node& piece);

// Makes a piece draggable: a press drags it with the pointer keeping its
// offset, without bounds (brought to the top of its parent when `toTop`), and
// arms a one-shot release handler. The release drops the piece and then calls
// `onDrop` with the drop target (the innermost drawn node under the pointer
// other than the piece and its contents; null when there is none). The runtime gives a held pointer's release to the pressed piece
// wherever the finger lifts (also over a clip that lies above the piece), so
// every press ends in exactly one drop. Handlers hold `owner` weakly. Two
// mechanics may make the same piece draggable (a screen that snaps a piece by
// two rules): each arms its own release, in the order they were made so, and
// the first to drop gets the drop target (the later ones get null).
template <class Owner>
void makeDraggable(stage::Node& piece, Owner& owner, bool toTop,
                   std::function<void(Owner&, stage::Node& piece, const stage::Node::Ptr& dropTarget)> onDrop);

namespace detail {
void startPieceDrag(stage::Node& piece, bool toTop);
// Stops the drag of the piece, if it is the one dragged, and gives the drop target.
stage::Node::Ptr endPieceDrag(stage::Node& piece);
// The name of the field that keeps one owner's armed release handler on the
// piece, so that a second press never arms a second one for that owner.
std::string armedReleaseField(const void* owner);
}  // namespace detail

template <class Owner>
void makeDraggable(stage::Node& piece, Owner& owner, bool toTop,
                   std::function<void(Owner&, stage::Node& piece, const stage::Node::Ptr& dropTarget)> onDrop) {
    const std::string field = detail::armedReleaseField(&owner);
    listenWhileAlive(piece, stage::events::Press, owner, [toTop, onDrop, field](Owner& self, stage::Event& e) {
        stage::Node* node = e.currentNode();
        if (!node) return;
        detail::startPieceDrag(*node, toTop);
        if (auto* armed = node->fieldAs<stage::ListenerToken>(field)) node->removeListener(*armed);
        auto token = listenWhileAlive(*node, stage::events::Release, self,
                                      [onDrop, field](Owner& me, stage::Event& r) {
                                          stage::Node* dropped = r.currentNode();
                                          if (!dropped) return;
                                          if (auto* t = dropped->fieldAs<stage::ListenerToken>(field)) {
                                              dropped->removeListener(*t);
                                              dropped->setField(field, stage::ListenerToken{});
                                          }
                                          const auto target = detail::endPieceDrag(*dropped);
                                          onDrop(me, *dropped, target);
                                      });
        node->setField(field, token);
    });
}

}  // namespace Games
