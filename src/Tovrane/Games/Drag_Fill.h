#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MechanicListen.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Node.h"

namespace Games {

// Drag to fill: the child drags numbered pieces that the content movie already
// holds (btn0, btn1, ...) onto numbered target areas (area0, area1, ...), all
// direct children of the container. A piece let go with its own position (its
// origin, taken as a stage point) inside an area's stage bounding box jumps
// exactly onto that area's position; the areas are tried in index order, so
// where two boxes overlap the lower index wins, and where the pointer is plays
// no part. A piece let go outside every box stays where it was let go. A piece
// keeps its place in the stacking order while dragged, so it passes under the
// clips above it; it drops wherever the finger lifts, also over such a clip.
// Nothing keeps two pieces off one area. A check then tells whether the areas
// hold the right pieces.
//
// DragFillCore is what the two forms share: binding, the start position, the
// drag and the drop. Drag_Fill (picture pieces, a key of piece indices) is
// below; Drag_FillNum (pieces that show numbers) is in Drag_FillNum.h.
//
// Our choice: a missing piece or area is one line in the debug trace naming
// the movie and the object, and a null hole in the lists, so that indices keep
// meaning what the names say; the mechanic works with what is there, and a
// check that needs a missing object fails with a line. A movie that holds the
// next numbered piece or area past the count is a line too: a child would find
// a piece that does not move.
class DragFillCore : public std::enable_shared_from_this<DragFillCore> {
public:
    virtual ~DragFillCore();
    DragFillCore(const DragFillCore&) = delete;
    DragFillCore& operator=(const DragFillCore&) = delete;

    // The mechanic's fields (read them; the mechanic alone changes them).
    std::vector<std::shared_ptr<stage::Clip>> btns;   // the pieces by index, null where one is missing
    std::vector<std::shared_ptr<stage::Clip>> areas;  // the areas by index, null where one is missing

    // Whether Init has built the mechanic.
    bool built() const { return m_built; }

protected:
    explicit DragFillCore(const char* className);

    // The opening checks, then the pieces and the areas by index. For each
    // piece present `preparePiece` runs first, then its start position is
    // stored and it becomes draggable. False (after a line) when nothing is built.
    bool bind(const std::string& btnName, const std::string& areaName, int pieceCount, int areaCount,
              const stage::Node::Ptr& contaienr, const std::function<void(int, stage::Clip&)>& preparePiece);

    // A dropped piece: onto the first area whose box holds its origin, which
    // `snapped` then sees (with that area's index), or left where it is, which
    // `missed` sees.
    virtual void snapped(stage::Clip& piece, const stage::Clip& area);
    virtual void missed(stage::Clip& piece);

    // Ends the drag of a piece still held. Our choice: a restart from the
    // screen while the child holds a piece puts that piece back too; it stays
    // there, and the release that follows drops nothing.
    void letGoOfHeldPiece();
    // True once built; before, one line naming the call and false.
    bool ready(const char* call) const;
    // Whether a key has one entry per area; else a line and false. Our choice:
    // such a key fails the check rather than judging some of the areas, so
    // that a screen's wrong key shows at the first try instead of passing.
    bool keyFits(std::size_t keyLength) const;
    // The piece a key entry names for area i: null, after a line, when the
    // index is past the pieces or the piece is missing.
    std::shared_ptr<stage::Clip> keyedPiece(std::size_t area, int index) const;
    // The area i for a check: null, after a line, when it is missing.
    std::shared_ptr<stage::Clip> judgedArea(std::size_t i) const;
    void trace(const std::string& line) const;

private:
    void drop(stage::Node& piece);
    // One line when the movie holds the object just past the count: the key
    // or the numbers are shorter than the content.
    void reportPast(const stage::Node& container, const std::string& prefix, int count,
                    const char* what) const;

    const char* const m_class;
    std::string m_who;                   // the class and, once built, the movie
    std::weak_ptr<stage::Node> m_letGo;  // the piece whose drag a restart ended, until its release
    std::string m_btnName;
    std::string m_areaName;
    bool m_built = false;
};

// Drag to fill with picture pieces. Entry i of the answer key `ans` is the
// index of the piece that must lie on area i; a negative entry leaves area i
// unjudged. A check passes when every judged area has its piece at exactly
// the area's position; a second, wrong piece on the same area does not fail
// it. Restart puts the pieces back at their start positions, leaving their
// rotation, scale and stacking order as they are.
//
// Made with std::make_shared and built once with Init; the container keeps it
// from then on, and its handlers hold it weakly.
class Drag_Fill : public DragFillCore {
public:
    Drag_Fill();

    // Binds the pieces btnName + 0 .. and the areas areaName + 0 .. among the
    // children of `contaienr`, and ends with a Restart.
    //  _ans       the answer key, one entry per area (its length is the area count)
    //  _btnCount  the piece count; -1: as many pieces as areas. More pieces
    //             than areas gives spare pieces that no area asks for.
    void Init(const std::string& btnName, const std::string& areaName, const std::vector<int>& _ans,
              const stage::Node::Ptr& contaienr, int _btnCount = -1);
    // Every piece back at its start position ("pos").
    void Restart();
    // Judges with `ans`, or with the key given; the stored key never changes.
    bool Check() const;
    bool Check(const std::vector<int>& key) const;
    // The pieces by index.
    const std::vector<std::shared_ptr<stage::Clip>>& Btns() const { return btns; }

    std::vector<int> ans;  // the answer key (read it; the mechanic alone changes it)
};

}  // namespace Games
