#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FreeDragPieces.h"

namespace Games {

// Free dragging of the screen's own pieces: the children btnName + 0, 1, ...
// of the container move wherever the child drags them (each keeps its offset to
// the finger, no bounds, stacking unchanged) and stay where they are let go.
// The piece last let go is the current piece, which the screen's `btnRotate`,
// when it has one, turns by a fixed step per click. Restart puts every piece
// back where it was at the build, optionally at a fixed scale and unturned.
// Nothing is judged: a screen that judges the result looks at the pieces itself.
//
// Made with std::make_shared and built once with InitGame; the container
// keeps it from then on.
class Drag_Free_NoCopy : public FreeDragPieces {
public:
    Drag_Free_NoCopy();

    // Binds the pieces and ends with a Restart.
    //  btnCount          pieces btnName + 0 .. btnName + (btnCount - 1)
    //  _container        the screen root that holds them (and `btnRotate`)
    //  _scales           when not empty, every restart sets both scales of
    //                    every piece to its first entry; empty: scales are left
    //  rotateTri         degrees added to the current piece per click on
    //                    `btnRotate` (positive turns clockwise)
    //  _isResetRotation  every restart turns each piece back to 0
    void InitGame(int btnCount, const std::string& btnName, const stage::Node::Ptr& _container,
                  const std::vector<double>& _scales = {}, double rotateTri = -1,
                  bool _isResetRotation = true);

    // No current piece; each piece at the scale of `scales` (when given),
    // unturned (when isResetRotation), back at its "pos".
    void Restart();

    // The mechanic's fields (read them; the mechanic alone changes them).
    std::vector<std::shared_ptr<stage::Clip>> btns;  // by index; null where the content lacks one
    std::shared_ptr<stage::Clip> crtBtn;             // the piece last let go; null after a restart
    std::weak_ptr<stage::Node> container;            // the container owns this mechanic
    std::vector<double> scales;                      // empty: none
    double perRotateValue = -1;
    bool isResetRotation = true;

private:
    void onDrop(stage::Clip& piece, const stage::Node::Ptr& dropTarget) override;
    void onRotate() override;
};

}  // namespace Games
