#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MechanicListen.h"
#include "stage/scene/Node.h"
#include "stage/scene/Shape.h"

namespace stage {
class Stage;
}

namespace Games {

// The line drawer of the matching mechanic: straight lines that start at the
// pointer and follow it until they are stopped, drawn in a container.
//
// A line is a shape of its own, a child of the container placed on top of its
// stacking order, drawn as one opaque segment from its start point to the
// pointer. It takes no pointer input, so a click lands on whatever lies under
// it. The pointer is read in stage coordinates and used unchanged as the
// container's coordinates: right for a container at the stage origin,
// unscaled, as a screen root is.
//
// While a line follows the pointer it is redrawn on every pointer move over
// the display (the moves bubble to the stage's root clip) and, once a frame,
// when the pointer stands elsewhere than the drawing last read it: the runtime
// reports a move only over drawn pixels, and a move over empty stage must
// carry the line along as well.
//
// The drawer lists the lines it started since the last InitLine, oldest
// first; a line removed by ClearLines is blanked in the list (null), not dropped.
//
// Made with std::make_shared (its handlers hold it weakly). It holds the
// container weakly: the container keeps the mechanic that owns the drawer.
class DrawLine : public std::enable_shared_from_this<DrawLine> {
public:
    static constexpr double DefaultThickness = 3;

    DrawLine();
    ~DrawLine();
    DrawLine(const DrawLine&) = delete;
    DrawLine& operator=(const DrawLine&) = delete;

    // The line style (width in container units, colour 0xRRGGBB) and the
    // container, and a fresh, empty list. Lines of the former list stay where
    // they are; the one that followed the pointer stops.
    void InitLine(double _lineThickness, std::uint32_t _lineColor, const stage::Node::Ptr& _container);
    // A new empty line on top of the container, starting at the pointer, that
    // follows the pointer from now on; it joins the list.
    void StartDraw();
    // The current line stops following the pointer and keeps its shape. Does
    // nothing before a container is set.
    void StopLine();
    // Every listed line that is still in the container leaves it; every entry is blanked.
    void ClearLines();
    // The line most recently started (an empty one, in no container, before the first).
    std::shared_ptr<stage::Shape> GetCrtLine() const;
    // Takes the line out of the container if it is there; the list is not touched.
    void DelLine(const std::shared_ptr<stage::Shape>& _line);
    // Takes the most recent listed line out of the container and drops it from the list.
    void ClearLastLine();

    // Whether the current line follows the pointer.
    bool following() const { return static_cast<bool>(m_tick) || static_cast<bool>(m_move); }

    // The drawer's fields (read them; the drawer alone changes them).
    std::weak_ptr<stage::Node> container;
    double mouseX = 0;  // the pointer's last read position, stage coordinates
    double mouseY = 0;
    double x0 = 0;  // the start point of the current line
    double y0 = 0;
    double lineThickness = DefaultThickness;
    std::uint32_t lineColor = 0xFF0000;
    std::shared_ptr<stage::Shape> line;
    std::vector<std::shared_ptr<stage::Shape>> tempLines;

private:
    // The redraw: the pointer read, the line erased and drawn again from the start point to it.
    void onDrawingLine();
    // Reads the pointer's position in stage coordinates into mouseX, mouseY.
    void SetMousePos();
    // The frame's look at the pointer: a redraw when it stands elsewhere than last read.
    void onFrame();
    // The stage whose pointer the lines follow: the container's while it is on
    // display, else the one the shared services use (null when there is none).
    stage::Stage* pointerStage() const;
    void stopFollowing();
    void trace(const std::string& text) const;

    stage::ListenerToken m_move;  // on the stage's root clip, bubbling moves
    stage::ListenerToken m_tick;  // on the container
    std::weak_ptr<stage::Node> m_moveOn, m_tickOn;
};

}  // namespace Games
