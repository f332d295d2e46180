#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DragCopyCore.h"

namespace Games {

// The copy-and-drag palette of the explore-and-build screens: the palette of
// Drag_Free_CopyInHost in the panel `panelHost`, which `btnMenu` shows and
// hides together with the picture `menu`, and which the child scrolls up and
// down by dragging the panel's background `bg` within the height of `mcCover`.
// The palette is out of sight after the build and after every Restart until
// the child presses `btnMenu`; the panel keeps where it was scrolled to.
//
// Made with std::make_shared; the container keeps it once built.
class Drag_Free_Copy_Tanmi3 : public std::enable_shared_from_this<Drag_Free_Copy_Tanmi3> {
public:
    Drag_Free_Copy_Tanmi3();

    // The parameters of DragCopyCore::InitGame, handed on unchanged to the core.
    void InitGame(int btnCount, const std::string& btnName, const std::vector<int>& _limits,
                  const stage::Node::Ptr& _container, const std::vector<double>& _scales = {},
                  double rotateTri = -1, const std::vector<std::string>& btnTxts = {},
                  bool _isSetTop = false);
    // Restarts the core and closes the menu.
    void Restart();
    // Shows (true) or hides `menu` and `panelHost` together.
    void OpenMenu(bool flag);

private:
    void onMenuButton();
    void startScroll();
    void stopScroll();
    void trace(const std::string& line) const;

    std::shared_ptr<Drag_Free_CopyInHost> gameTm2;
    std::weak_ptr<stage::Node> container;  // the container owns this mechanic
    stage::Node::Ptr m_menu;
    stage::Node::Ptr m_panel;
    stage::Node::Ptr m_cover;
    bool m_built = false;
};

}  // namespace Games
