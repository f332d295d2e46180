#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MechanicListen.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Node.h"
#include "stage/scene/Shape.h"

namespace Tovrane {
class Common;
}

namespace Games {

// The drawing board: free-hand drawing on a board picture with four line
// thicknesses and four ink colours chosen from tool buttons. A pen picture
// follows the pointer over the board, and each frame the board asks, by a
// bubbling event, for the system pointer to be shown ("ShowMouse") or hidden
// ("HideMouse"); it never shows or hides the pointer itself. Nothing is judged.
//
// The container (the screen root) holds, as direct children, the board picture
// `mcBoard`, the colour panel `mcColorBoard` (btnC0 .. btnC3), the thickness
// panel `region` (btnL1 .. btnL4) and the pen `mcPen` (frame 1: no colour; frame
// k + 2: colour k). Every tool button shows frame 1 normally, frame 2 selected.
//
// The board moves `mcBoard` into a drawing area of its own (`area`, at 0, 0 in
// the container), under the ink layer `shape` that holds every stroke. A stroke
// starts only on the board picture's drawn pixels, grows by one segment per
// pointer move to the pointer sample of the last frame, and ends at a release
// or when a frame finds the pointer off the drawing area (board and ink) or on
// the visible colour panel.
//
// Made with std::make_shared and built once with InitDrawWithTools; the
// container keeps it from then on, and its handlers hold it weakly.
class DrawingBoard : public std::enable_shared_from_this<DrawingBoard> {
public:
    static constexpr int ToolCount = 4;
    // The tool tables, by index: the thickness buttons' line thicknesses (screen
    // units) and the colour buttons' inks (0xRRGGBB) and pen frames.
    static constexpr std::array<double, ToolCount> Thicknesses{5, 7, 10, 15};
    static constexpr std::array<std::uint32_t, ToolCount> Colors{0xFF0000, 0xFFFF00, 0x0066FF, 0x00FF00};
    static constexpr std::uint32_t NoColorInk = 0x000000;  // the ink with no colour chosen
    static constexpr int NoColorPenFrame = 1;
    static constexpr int penFrameOf(int colorIndex) { return colorIndex + 2; }
    // The per-object field of every thickness button: its index (std::int32_t).
    static constexpr const char* belongField = "belong";
    // The events asking the shell to show or hide the system pointer.
    static constexpr const char* ShowMouseEvent = "ShowMouse";
    static constexpr const char* HideMouseEvent = "HideMouse";

    enum class State {
        Unbuilt,   // before InitDrawWithTools
        Idle,      // built, no stroke
        Drawing,   // a stroke is active: pointer moves over the drawing area grow it
        Disabled,  // after UnableDraw, for good
    };

    DrawingBoard();
    ~DrawingBoard();
    DrawingBoard(const DrawingBoard&) = delete;
    DrawingBoard& operator=(const DrawingBoard&) = delete;

    // Builds the board on the container that holds the named objects, once,
    // after the screen is on display, and ends with a Restart.
    //  boardIndex        the stacking place of the drawing area among the
    //                    container's children, 0 the bottom; negative: the top
    //  defaultColorIndex the colour of every Restart, 0 .. 3; -1: none, black ink
    void InitDrawWithTools(const stage::Node::Ptr& _container, int boardIndex = 1,
                           int defaultColorIndex = -1);
    // Erases the drawing and goes back to the default colour; the thickness stays.
    void Restart();
    // Erases every stroke; the selections stay.
    void ClearBoard();
    // Dispatches "ShowMouse" (true) or "HideMouse" (false), bubbling, from the container.
    void MouseVisible(bool flag);
    // Switches drawing off for good: the frame, press and release handlers go,
    // the stroke ends, "ShowMouse" goes out and the strokes are erased. The pen
    // stays as the last frame left it; the tool buttons still select.
    void UnableDraw();

    // Tool selection, as a click on the tool's button makes it. An index out of
    // 0 .. 3 writes one trace line and changes nothing.
    void SetThickness(int index);
    void SetColor(int index);
    // Takes the pointer sample: the pointer in stage coordinates while the
    // container is on display; otherwise relative to its topmost ancestor (or
    // kept, with no stage to ask).
    void SetMousePos();
    // The frame step: the pointer sample, then ChooseBrush.
    void onFrameBrush();
    // The pen to the sample and to the top; pen hidden and the stroke ended off
    // the drawing area or over the visible colour panel, else pen shown.
    void ChooseBrush();
    // Ends the stroke, if one is active.
    void StopPenMoving();

    State state() const;

    // The board's fields (read them; the board alone changes them).
    double mouseX = 0;  // the pointer sample of the latest frame, stage coordinates
    double mouseY = 0;
    std::uint32_t crtColor = 0;  // the ink, 0xRRGGBB
    double crtSize = 0;          // the line thickness
    std::int32_t selectedThick = 0;
    std::int32_t selectedColor = 0;
    // The container owns this board (see the class comment): it is held weakly.
    std::weak_ptr<stage::Node> container;
    stage::Node::Ptr mcColorBoard;
    stage::Node::Ptr region;
    std::int32_t defaultColor = -1;
    stage::Node::Ptr mcBoard;
    std::shared_ptr<stage::Clip> mcPen;
    std::shared_ptr<stage::Shape> shape;  // the ink layer
    std::shared_ptr<stage::Clip> area;    // the drawing area: mcBoard, then shape above it
    std::vector<std::shared_ptr<stage::Clip>> btnThickArray;  // null where the content lacks one
    std::vector<double> thickArray;
    std::vector<std::shared_ptr<stage::Clip>> btnColorArray;
    std::vector<std::uint32_t> colorArray;

private:
    // A press anywhere on the container: a stroke begins at the sample when the
    // pen stands on the board picture's own drawn pixels.
    void onDrawing();
    // A pointer move over the drawing area during a stroke: one segment to the sample.
    void onPenMoveWithStatue();
    void placeArea(stage::Node& holder, int boardIndex);
    void trace(const std::string& line) const;

    Tovrane::Common* common;
    std::string m_who = "DrawingBoard";  // with its movie once built
    bool m_built = false;
    bool m_disabled = false;
    stage::ListenerToken m_tick, m_press, m_release;
    stage::ListenerToken m_move;  // on `area` while a stroke is active
};

}  // namespace Games
