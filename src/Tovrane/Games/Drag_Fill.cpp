/*
 * Binds numbered pieces and areas, lets the pieces be dragged, snaps a dropped piece onto the area
 * that holds its origin and judges the result against a key. A derived class's Init calls bind,
 * which must succeed before Restart or Check does any work; after that a release arrives in drop,
 * which moves the piece and calls the snapped or missed hook. No record is kept of which piece
 * fills which area: Drag_Fill::Check reads it off the positions.
 */
#include "Drag_Fill.h"

#include <algorithm>

#include "PieceDrag.h"
#include "Tovrane/Common.h"
#include "stage/scene/Stage.h"

namespace Games {

// The pointer itself is kept, not a copy of the text, so className must outlive the object; the
// derived classes pass string literals.
DragFillCore::DragFillCore(const char* className) : m_class(className), m_who(className) {}

DragFillCore::~DragFillCore() = default;

void DragFillCore::trace(const std::string& line) const {
    Tovrane::Common::getInstance()->trace(m_who + ": " + line);
}

bool DragFillCore::bind(const std::string& btnName, const std::string& areaName, int pieceCount,
                        int areaCount, const stage::Node::Ptr& contaienr,
                        const std::function<void(int, stage::Clip&)>& preparePiece) {
    if (contaienr) m_who = mechanicWho(m_class, contaienr.get());
    if (!beginBuild(*this, m_built, contaienr, [this](const std::string& line) { trace(line); }, "Init")) return false;

    m_btnName = btnName;
    m_areaName = areaName;
    auto say = [this](const std::string& line) { trace(line); };
    btns = bindNamed(*contaienr, btnName, pieceCount, say);
    for (std::size_t i = 0; i < btns.size(); ++i) {
        const auto& piece = btns[i];
        if (!piece) continue;
        preparePiece(static_cast<int>(i), *piece);
        // Stored after preparePiece and before the piece can be dragged, so a restart returns to
        // the prepared state and not to a dragged one.
        storeStartPos(*piece);
        // Never brought to top: the piece keeps its place in the stacking order.
        makeDraggable<DragFillCore>(
            *piece, *this, false,
            [](DragFillCore& self, stage::Node& dropped, const stage::Node::Ptr&) { self.drop(dropped); });
    }
    areas = bindNamed(*contaienr, areaName, areaCount, say);
    reportPast(*contaienr, btnName, static_cast<int>(btns.size()), "pieces bound; it is not dragged");
    reportPast(*contaienr, areaName, static_cast<int>(areas.size()), "areas of the key; nothing lands on it");
    return true;
}

void DragFillCore::reportPast(const stage::Node& container, const std::string& prefix, int count,
                              const char* what) const {
    // Indices start at 0, so with 3 pieces bound (btn0 to btn2) the first name past them is btn3.
    const std::string name = prefix + std::to_string(count);
    if (container.childByName(name))
        trace("the movie holds " + name + " past the " + std::to_string(count) + " " + what);
}

// Runs before resetToStart in a restart, since a piece still attached to the pointer would be
// carried off again. The piece is remembered in m_letGo because its release still reaches drop,
// which must not snap it.
void DragFillCore::letGoOfHeldPiece() {
    for (const auto& piece : btns) {
        stage::Stage* st = piece ? piece->stage() : nullptr;
        if (!st || st->dragged() != piece.get()) continue;
        st->stopDrag();
        m_letGo = piece;
    }
}

void DragFillCore::drop(stage::Node& piece) {
    // An expired m_letGo locks to null and matches no piece. The mark is cleared at this first
    // release, so the next drag of the same piece drops as usual.
    if (m_letGo.lock().get() == &piece) {
        m_letGo.reset();
        return;
    }
    // The handler sits on bound pieces only; find which one, for the typed hooks.
    for (const auto& p : btns) {
        if (p.get() != &piece) continue;
        const int at = firstAreaHolding(areas, piece);
        if (at < 0) {
            missed(*p);
        } else {
            const auto& area = *areas[static_cast<std::size_t>(at)];
            // The position is set before the hook runs, so an override of snapped finds the piece
            // already on the area.
            p->setPosition(area.x(), area.y());
            snapped(*p, area);
        }
        return;
    }
}

void DragFillCore::snapped(stage::Clip&, const stage::Clip&) {}

void DragFillCore::missed(stage::Clip&) {}

bool DragFillCore::ready(const char* call) const {
    if (m_built) return true;
    trace(std::string(call) + " before Init; nothing is done");
    return false;
}

bool DragFillCore::keyFits(std::size_t keyLength) const {
    if (keyLength == areas.size()) return true;
    trace("a key of length " + std::to_string(keyLength) + " for " + std::to_string(areas.size()) +
          " areas; the check fails");
    return false;
}

std::shared_ptr<stage::Clip> DragFillCore::keyedPiece(std::size_t area, int index) const {
    const std::string asker = m_areaName + std::to_string(area);
    if (index < 0 || static_cast<std::size_t>(index) >= btns.size()) {
        trace("the key asks " + asker + " for piece " + std::to_string(index) + ", past the " +
              std::to_string(btns.size()) + " pieces; the check fails");
        return nullptr;
    }
    const auto& piece = btns[static_cast<std::size_t>(index)];
    if (!piece)
        trace("the key asks " + asker + " for " + m_btnName + std::to_string(index) +
              ", which the movie lacks; the check fails");
    return piece;
}

// The index is not checked here: i must be below areas.size(), which callers ensure by passing
// keyFits first.
std::shared_ptr<stage::Clip> DragFillCore::judgedArea(std::size_t i) const {
    const auto& area = areas[i];
    if (!area)
        trace("the key judges " + m_areaName + std::to_string(i) +
              ", which the movie lacks; the check fails");
    return area;
}

// ---- Drag_Fill ----

Drag_Fill::Drag_Fill() : DragFillCore("Drag_Fill") {}

void Drag_Fill::Init(const std::string& btnName, const std::string& areaName, const std::vector<int>& _ans,
                     const stage::Node::Ptr& contaienr, int _btnCount) {
    // 1. The key (kept only by the build that goes ahead).
    const int areaCount = static_cast<int>(_ans.size());
    int pieceCount = areaCount;
    // Held back until bind has succeeded, so a refused build says nothing about the count.
    std::string countFault;
    if (_btnCount < -1) {
        countFault = "; as many pieces as areas (" + std::to_string(areaCount) + ") are bound";
    } else if (_btnCount >= 0) {
        pieceCount = _btnCount;
        // A count past everything the container holds names objects that cannot all be there.
        const int most = contaienr ? std::max(areaCount, static_cast<int>(contaienr->childCount())) : 0;
        // With a key of 3 entries, 8 children in the container and _btnCount 50, most is 8 and 8
        // pieces are looked up instead of 50.
        if (pieceCount > most) {
            pieceCount = most;
            countFault =
                ", more than the " + std::to_string(most) + " objects of the movie; as many are bound";
        }
    }
    // 2. and 3. Pieces and areas.
    if (!bind(btnName, areaName, pieceCount, areaCount, contaienr, [](int, stage::Clip&) {})) return;
    ans = _ans;
    if (!countFault.empty()) trace("a piece count of " + std::to_string(_btnCount) + countFault);
    for (std::size_t i = 0; i < ans.size(); ++i)
        if (ans[i] >= pieceCount)
            trace("the key asks " + areaName + std::to_string(i) + " for piece " + std::to_string(ans[i]) +
                  ", past the " + std::to_string(pieceCount) + " pieces; a check fails");
    // 4.
    Restart();
}

void Drag_Fill::Restart() {
    if (!ready("Restart")) return;
    letGoOfHeldPiece();
    resetToStart(btns);
}

bool Drag_Fill::Check() const { return Check(ans); }

bool Drag_Fill::Check(const std::vector<int>& key) const {
    if (!ready("Check") || !keyFits(key.size())) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key[i] < 0) continue;  // unjudged
        const auto area = judgedArea(i);
        const auto piece = area ? keyedPiece(i, key[i]) : nullptr;
        if (!piece) return false;
        // Exact comparison works because drop copies the area's own x and y onto a snapped piece.
        // A piece at 120.5 for an area at 120 fails, even if it seems to lie on it.
        if (piece->x() != area->x() || piece->y() != area->y()) return false;
    }
    return true;
}

}  // namespace Games
