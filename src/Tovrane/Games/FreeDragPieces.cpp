/*
 * Binds numbered pieces to dragging and routes each drop through one filter before the derived
 * mechanic hears of it. Binding stores a piece's start position, which a later restore returns it
 * to. A restart calls dropHeldPiece before restorePieces; the two halves of that step share
 * m_putDownByRestart, which lets the filter swallow the release still to come. Bad parameters are
 * traced and replaced by harmless values rather than stopping the build.
 */
#include "FreeDragPieces.h"

#include <cmath>
#include <sstream>

#include "MechanicListen.h"
#include "PieceDrag.h"
#include "Tovrane/Common.h"
#include "stage/scene/Stage.h"

namespace Games {

FreeDragPieces::FreeDragPieces(const char* className) : m_className(className), m_who(className) {}

FreeDragPieces::~FreeDragPieces() = default;

void FreeDragPieces::trace(const std::string& line) const {
    Tovrane::Common::getInstance()->trace(m_who + ": " + line);
}

bool FreeDragPieces::beginFreeDrag(const stage::Node::Ptr& container) {
    // Renamed before the build checks so that their trace lines carry the movie; once built, a
    // repeated call keeps the first name.
    if (!m_built && container) m_who = mechanicWho(m_className, container.get());
    return beginBuild(*this, m_built, container, [this](const std::string& line) { trace(line); });
}

int FreeDragPieces::countOf(int count, const std::string& what) {
    if (count >= 0) return count;
    trace("a count of " + std::to_string(count) + " " + what + "; none is bound");
    return 0;
}

FreeDragPieces::Pieces FreeDragPieces::bindPieces(const stage::Node& container, const std::string& prefix,
                                                  int count, bool toTop) {
    Pieces pieces = bindNamed(container, prefix, count, [this](const std::string& line) { trace(line); });
    for (const auto& piece : pieces) {
        // Missing pieces stay as null entries, so an index in the list still matches the number in
        // the name.
        if (!piece) continue;
        storeStartPos(*piece);
        makeDraggable<FreeDragPieces>(*piece, *this, toTop,
                                      [](FreeDragPieces& self, stage::Node& dropped,
                                         const stage::Node::Ptr& target) { self.dropped(dropped, target); });
    }
    return pieces;
}

FreeDragPieces::Pieces FreeDragPieces::bindAreas(const stage::Node& container, const std::string& prefix,
                                                 int count) {
    return bindNamed(container, prefix, count, [this](const std::string& line) { trace(line); });
}

double FreeDragPieces::stepOf(double rotateTri) {
    // Infinity is refused as well as NaN.
    if (std::isfinite(rotateTri)) return rotateTri;
    trace("the rotation step is not a number; it is -1");
    return -1;
}

std::vector<double> FreeDragPieces::scalesOf(const std::vector<double>& scales) {
    // Only the first entry is checked and later used: {0.5, -2} passes whole and scales both axes
    // by 0.5.
    if (scales.empty()) return {};
    // Our choice: a scale of 0 would leave a piece that can be neither seen nor
    // pressed, a negative one a mirrored piece; neither is a size, so the
    // pieces keep the scale they have.
    if (!std::isfinite(scales.front()) || scales.front() <= 0) {
        std::ostringstream v;
        v << scales.front();
        trace("the piece scale " + v.str() + " is not a positive number; the pieces keep their own scales");
        return {};
    }
    return scales;
}

void FreeDragPieces::bindRotateButton(const stage::Node& container) {
    auto rotate = container.childByName("btnRotate");
    if (!rotate) return;  // a screen without the button turns nothing: no line
    if (rotate->kind() != stage::NodeKind::Clip) {
        trace(std::string("btnRotate is a ") + rotate->kindName() + ", not a clip; nothing is turned");
        return;
    }
    listenWhileAlive(*rotate, stage::events::Click, *this,
                     [](FreeDragPieces& self, stage::Event&) { self.onRotate(); });
}

void FreeDragPieces::turn(const std::shared_ptr<stage::Clip>& piece, double degrees) {
    if (piece) piece->setRotation(piece->rotation() + degrees);
}

// Only the piece its stage reports as dragged is put down. It is remembered because the finger is
// still pressed, and its release would otherwise count as a drop on a piece already sent back.
void FreeDragPieces::dropHeldPiece(const Pieces& pieces) {
    for (const auto& piece : pieces) {
        if (!piece) continue;
        stage::Stage* st = piece->stage();
        if (!st || st->dragged() != piece.get()) continue;
        st->stopDrag();
        m_putDownByRestart = piece;
    }
}

void FreeDragPieces::restorePieces(const Pieces& pieces, const std::vector<double>& scales,
                                   bool resetRotation) {
    for (const auto& piece : pieces) {
        if (!piece) continue;
        if (!scales.empty()) {
            piece->setScaleX(scales.front());
            piece->setScaleY(scales.front());
        }
        if (resetRotation) piece->setRotation(0);
    }
    resetToStart(pieces);
}

void FreeDragPieces::dropped(stage::Node& piece, const stage::Node::Ptr& dropTarget) {
    // The mark is used up by one release, so the next drop of the same piece counts again. A drop
    // of another piece leaves it in place, and an expired mark locks to null and matches nothing.
    if (auto held = m_putDownByRestart.lock(); held.get() == &piece) {
        m_putDownByRestart.reset();
        return;
    }
    // The kind check is what makes the static_cast below valid, since the drag handler passes a
    // plain Node.
    if (piece.kind() != stage::NodeKind::Clip) return;
    onDrop(static_cast<stage::Clip&>(piece), dropTarget);
}

}  // namespace Games
