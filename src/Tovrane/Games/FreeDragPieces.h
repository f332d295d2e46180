#pragma once

#include <memory>
#include <string>
#include <vector>

#include "stage/scene/Clip.h"
#include "stage/scene/Node.h"

namespace Games {

// What the free-drag mechanics share (Drag_Free_NoCopy, its counting
// variants and Drag_Free_NoCopy_PinBan): the content's own numbered pieces,
// bound by index, each with its start position "pos", dragged freely by a
// press and put down by the next release; the checked parameters; the rotate
// button; the restore of a restart. Each mechanic keeps its own fields and says
// what a drop means for it.
//
// Made with std::make_shared (through a mechanic); the container keeps it
// once built.
class FreeDragPieces : public std::enable_shared_from_this<FreeDragPieces> {
public:
    virtual ~FreeDragPieces();
    FreeDragPieces(const FreeDragPieces&) = delete;
    FreeDragPieces& operator=(const FreeDragPieces&) = delete;

protected:
    using Pieces = std::vector<std::shared_ptr<stage::Clip>>;

    explicit FreeDragPieces(const char* className);

    // The opening of an InitGame: the speaker of the trace lines becomes the
    // class and the container's movie, then the shared build checks.
    bool beginFreeDrag(const stage::Node::Ptr& container);
    bool built() const { return m_built; }

    // A count of objects from the parameters; a negative one is a line and 0.
    int countOf(int count, const std::string& what);
    // The children prefix + 0 .. count - 1 (null where one is missing, with a
    // line), each with its "pos" and draggable (brought to top on a press when
    // `toTop`); every drop reaches onDrop.
    Pieces bindPieces(const stage::Node& container, const std::string& prefix, int count, bool toTop);
    // The children prefix + 0 .. count - 1, null where one is missing (with a line).
    Pieces bindAreas(const stage::Node& container, const std::string& prefix, int count);

    // The rotation step in degrees; a value that is not a number is a line and -1.
    double stepOf(double rotateTri);
    // The scales of a restart: empty for none; a first entry that is not a
    // positive number is a line and none.
    std::vector<double> scalesOf(const std::vector<double>& scales);
    // Clicks on the container's child "btnRotate", when it has one, reach
    // onRotate. One that is not a clip is a line and turns nothing.
    void bindRotateButton(const stage::Node& container);
    // Turns the piece by `degrees` (positive: clockwise on screen); none: nothing.
    static void turn(const std::shared_ptr<stage::Clip>& piece, double degrees);

    // The opening of a Restart: a piece still under the child's finger is put
    // down first (its coming release is no drop), so that it really goes back.
    void dropHeldPiece(const Pieces& pieces);
    // Each piece: both scales to scales[0] when given, rotation 0 when
    // `resetRotation`, then back at its "pos". Null entries are skipped.
    static void restorePieces(const Pieces& pieces, const std::vector<double>& scales, bool resetRotation);

    // A release that put a piece down, with the drop target (null when none).
    virtual void onDrop(stage::Clip& piece, const stage::Node::Ptr& dropTarget) = 0;
    virtual void onRotate() {}

    void trace(const std::string& line) const;
    const std::string& className() const { return m_className; }

private:
    void dropped(stage::Node& piece, const stage::Node::Ptr& dropTarget);

    std::string m_className;
    std::string m_who;
    bool m_built = false;
    // The piece a restart put down under a held finger: its release is no drop.
    std::weak_ptr<stage::Node> m_putDownByRestart;
};

}  // namespace Games
