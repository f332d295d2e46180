#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FreeDragPieces.h"

namespace Games {

// Free dragging of the screen's own pieces (the children btnName + 0, 1, ...
// of the container) onto a board of areas: a piece let go with the finger over
// a drawn part of an area lands exactly on it, its registration point on the
// area's. What counts as an area is the name of the clip that directly holds
// the drawn element under the finger: one with "area" anywhere in its name
// (area0, area1, ... of the screen, or any other); over another piece, over
// the backdrop or over nothing the piece stays where it is let go. The piece
// last let go is the current piece, which `btnRotate`, when the screen has
// one, turns by a fixed step per click. Restart puts every piece back where it
// was at the build, unturned and optionally at a fixed scale. Nothing is judged.
//
// Made with std::make_shared and built once with InitGame; the container
// keeps it from then on.
class Drag_Free_NoCopy_PinBan : public FreeDragPieces {
public:
    Drag_Free_NoCopy_PinBan();

    // Binds the pieces and the areas and ends with a Restart.
    //  btnCount   pieces btnName + 0 .. btnName + (btnCount - 1)
    //  areaCount  areas "area0" .. "area" + (areaCount - 1)
    //  _container the screen root that holds them (and `btnRotate`)
    //  _scales    when not empty, every restart sets both scales of every
    //             piece to its first entry; empty: scales are left
    //  rotateTri  degrees added to the current piece per click on
    //             `btnRotate` (positive turns clockwise)
    //  isClose    a piece let go over an area lands on it; off: never moved by a drop
    void InitGame(int btnCount, const std::string& btnName, int areaCount, const stage::Node::Ptr& _container,
                  const std::vector<double>& _scales = {}, double rotateTri = -1, bool isClose = true);

    // No current piece; each piece at the scale of `scales` (when given),
    // unturned, back at its "pos".
    void Restart();

    // The mechanic's fields (read them; the mechanic alone changes them).
    std::vector<std::shared_ptr<stage::Clip>> btns;   // by index; null where the content lacks one
    std::vector<std::shared_ptr<stage::Clip>> areas;  // by index; null where the content lacks one
    std::shared_ptr<stage::Clip> crtBtn;              // the piece last let go; null after a restart
    std::weak_ptr<stage::Node> container;             // the container owns this mechanic
    std::vector<double> scales;                       // empty: none
    double perRotateValue = -1;

    // The word that marks a clip as an area for the landing.
    static constexpr const char* areaWord = "area";

private:
    void onDrop(stage::Clip& piece, const stage::Node::Ptr& dropTarget) override;
    void onRotate() override;

    bool m_isClose = true;
};

}  // namespace Games
