#pragma once

#include <memory>
#include <string>
#include <vector>

#include "stage/scene/Clip.h"
#include "stage/scene/Node.h"

namespace Tovrane {
class Common;
}

namespace Games {

// Sorting pieces into groups. The content holds numbered pieces ("btn0",
// "btn1", ...) and numbered category areas ("area0", ...); the child drags each
// piece into the area of its group, and a check tells whether every piece lies
// inside the area its answer key names.
//
// The key has one entry per piece: the index of its area, or a negative number
// for a piece that is never judged. Several pieces share one area, and a piece
// counts wherever inside the area's box it is let go, for only its origin (its
// own x, y taken as a stage point) counts: not the pointer, not how much of its
// picture overlaps the area. Where two area boxes overlap, a piece in the
// overlap belongs to either.
//
// A pressed piece is dragged keeping its offset to the pointer and comes to the
// top of the stacking order; the piece let go last is the current piece, which
// the optional rotate button "btnRotate" turns by `perRotateValue` degrees per
// click. With `isAutoPos` a piece let go with its origin in an area's box
// snaps onto that area's position (the lowest index wins); without it nothing
// snaps.
//
// A mechanic is made with std::make_shared and built once with InitGame; the
// container keeps it from then on, so that it lives as long as the movie it
// drives and its handlers never reach it once it has gone.
class Drag_Classify : public std::enable_shared_from_this<Drag_Classify> {
public:
    Drag_Classify();
    ~Drag_Classify();
    Drag_Classify(const Drag_Classify&) = delete;
    Drag_Classify& operator=(const Drag_Classify&) = delete;

    // Binds the pieces btnName + 0 .. btnName + (_ans.size() - 1) and the areas
    // _areaName + 0 .. _areaName + (areaCount - 1) among the children of
    // `_container`, wires "btnRotate" when the container has one, and ends with
    // a Restart.
    //  _ans       the answer key: the area index of each piece, negative for none
    //  _isAutoPos a piece let go in an area's box snaps onto the area's position
    //  _scales    a stored scale pair; empty means [1, 1] (nothing depends on it)
    //  rotateTri  degrees added to the current piece per rotate click
    //             (positive turns clockwise)
    void InitGame(const std::string& btnName, const std::string& _areaName, int areaCount,
                  const std::vector<int>& _ans, const stage::Node::Ptr& _container, bool _isAutoPos = false,
                  const std::vector<double>& _scales = {}, double rotateTri = -1);

    // Every piece back at its start position, at scale 1 and unturned, in the
    // stacking order the drags left; no piece is current.
    void Restart();

    // Whether every piece lies in the area its key entry names, by the stored
    // key `ans` or by another one given here (which leaves `ans` as it is).
    // Nothing changes.
    bool Check() const;
    bool Check(const std::vector<int>& key) const;

    // The pieces and the areas by index (null where the content lacks one).
    std::vector<std::shared_ptr<stage::Clip>> btns;
    std::vector<std::shared_ptr<stage::Clip>> areas;
    // The piece over which the pointer was last released; null before any
    // release and after every Restart.
    std::shared_ptr<stage::Clip> crtBtn;
    // The container owns this mechanic (see the class comment): it is held weakly.
    std::weak_ptr<stage::Node> container;
    std::vector<double> scales{1, 1};
    double perRotateValue = -1;
    std::vector<int> ans;
    std::string areaName;
    bool isAutoPos = false;

private:
    // A release over a piece: it becomes current and, with isAutoPos, snaps.
    void onDrop(stage::Node& piece);
    void onRotate();
    // Whether piece i passes for the key entry; a fault is one line.
    bool piecePasses(std::size_t i, int entry) const;
    void trace(const std::string& line) const;

    Tovrane::Common* common;
    std::string m_who = "Drag_Classify";
    std::string m_btnName;
    bool m_built = false;
};

}  // namespace Games
