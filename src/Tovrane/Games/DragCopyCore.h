#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MechanicListen.h"
#include "stage/scene/Node.h"

namespace Tovrane {
class Common;
}

namespace Games {

// The copy-and-drag palette: a row of picture pieces, each of which gives
// copies of itself. Pressing a palette piece makes a copy right under the
// pointer in `host` and drags it; a copy can be picked up again later; the copy
// last dropped is the current piece, which `btnRotate` turns step by step. Each
// palette piece gives at most its copy limit of copies and leaves the palette
// when it has given them all, until the next Restart. Nothing is judged.
//
// Drag_Free_CopyInHost finds its palette pieces in the panel `panelHost`,
// Drag_Free_Copy directly in the container; both are this class.
//
// A mechanic is made with std::make_shared and built once with InitGame; the
// container keeps it from then on, so that it lives as long as the movie it
// drives and its handlers never reach it once it has gone.
class DragCopyCore : public std::enable_shared_from_this<DragCopyCore> {
public:
    // Per-object fields kept on every palette piece.
    static constexpr const char* posField = "pos";                // stage::Point, its place at the build
    static constexpr const char* scaleValueField = "scaleValue";  // double, the absolute scale of its copies
    static constexpr const char* oriScaleXField = "oriScaleX";    // double, its own scales at the build
    static constexpr const char* oriScaleYField = "oriScaleY";

    virtual ~DragCopyCore();
    DragCopyCore(const DragCopyCore&) = delete;
    DragCopyCore& operator=(const DragCopyCore&) = delete;

    // Builds the palette and ends with a Restart.
    //  btnCount   palette pieces btnName + 0 .. btnName + (btnCount - 1)
    //  _limits    the copy limit of each piece, by index; a missing or
    //             non-positive limit gives no copy
    //  _container the screen root that holds the named objects
    //  _scales    the copy scale of labelled pieces, then of the others;
    //             empty means [1, 1]
    //  rotateTri  degrees added to the current piece per rotate click
    //             (positive turns clockwise)
    //  btnTxts    labels of the first pieces, by index, shown in their `txt`
    //  _isSetTop  a pressed copy comes to the front of `host`
    void InitGame(int btnCount, const std::string& btnName, const std::vector<int>& _limits,
                  const stage::Node::Ptr& _container, const std::vector<double>& _scales = {},
                  double rotateTri = -1, const std::vector<std::string>& btnTxts = {},
                  bool _isSetTop = false);

    // Removes every copy (and anything else in `host`) and puts every palette
    // piece back, visible, at its place and scale of the build, unturned.
    void Restart();

    // The copy over which the pointer was last released, or null.
    stage::Node::Ptr CrtBtn() const { return crtBtn.lock(); }
    // The palette pieces by index (null where the content lacks one).
    const std::vector<stage::Node::Ptr>& Btns() const { return btns; }
    // The copies made since the last Restart, in the order they were made.
    const std::vector<stage::Node::Ptr>& AddedBtns() const { return addedBtns; }

protected:
    enum class Palette {
        InPanel,      // palette pieces inside the container's `panelHost`
        OnContainer,  // palette pieces directly in the container
    };
    DragCopyCore(Palette palette, const char* who);

private:
    void onPiecePress(stage::Node& piece, stage::Event& e);
    void onCopyPress(stage::Node& copy);
    // A release over a palette piece or a copy: the copy being dragged rests there.
    void onRelease();
    void onRotate();
    // A copy of the palette piece, in `host` under the pointer and dragged.
    stage::Node::Ptr CopyBtn(stage::Node& piece, stage::Point stagePoint);
    void trace(const std::string& line) const;

    const Palette m_palette;
    const char* const m_who;
    Tovrane::Common* common;

    std::string btnName;
    std::vector<stage::Node::Ptr> btns;
    std::weak_ptr<stage::Node> crtBtn;
    std::vector<int> counts;
    std::vector<int> limits;
    // The container owns this mechanic (see the class comment): it is held weakly.
    std::weak_ptr<stage::Node> container;
    double scales[2] = {1, 1};
    double perRotateValue = -1;
    std::vector<std::string> txts;
    bool isSetTop = false;
    std::vector<stage::Node::Ptr> addedBtns;

    stage::Node::Ptr m_host;
    // The copy being dragged from the moment it was pressed or made until the
    // release that puts it down.
    std::weak_ptr<stage::Node> m_lifted;
    bool m_built = false;
};


// The copy-and-drag palette in a panel: palette pieces in `panelHost`.
class Drag_Free_CopyInHost : public DragCopyCore {
public:
    Drag_Free_CopyInHost() : DragCopyCore(Palette::InPanel, "Drag_Free_CopyInHost") {}
};

// The copy-and-drag palette on the screen itself: palette pieces in the container.
class Drag_Free_Copy : public DragCopyCore {
public:
    Drag_Free_Copy() : DragCopyCore(Palette::OnContainer, "Drag_Free_Copy") {}
};

}  // namespace Games
