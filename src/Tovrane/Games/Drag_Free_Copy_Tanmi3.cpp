#include "Drag_Free_Copy_Tanmi3.h"

#include <cmath>

#include "MechanicListen.h"
#include "Tovrane/Common.h"
#include "Tovrane/Named.h"
#include "stage/scene/Stage.h"

namespace Games {

namespace {
constexpr const char* kWho = "Drag_Free_Copy_Tanmi3";
}

Drag_Free_Copy_Tanmi3::Drag_Free_Copy_Tanmi3() = default;

void Drag_Free_Copy_Tanmi3::trace(const std::string& line) const {
    Tovrane::Common::getInstance()->trace(std::string(kWho) + ": " + line);
}

void Drag_Free_Copy_Tanmi3::InitGame(int btnCount, const std::string& btnName,
                                     const std::vector<int>& _limits, const stage::Node::Ptr& _container,
                                     const std::vector<double>& _scales, double rotateTri,
                                     const std::vector<std::string>& btnTxts, bool _isSetTop) {
    if (!beginBuild(*this, m_built, _container, [this](const std::string& line) { trace(line); })) return;

    // 1. The core, built with the same arguments.
    container = _container;
    gameTm2 = std::make_shared<Drag_Free_CopyInHost>();
    gameTm2->InitGame(btnCount, btnName, _limits, _container, _scales, rotateTri, btnTxts, _isSetTop);

    m_panel = Tovrane::findNamed(_container.get(), "panelHost", kWho);
    m_menu = Tovrane::findNamed(_container.get(), "menu", kWho);
    m_cover = Tovrane::findNamed(_container.get(), "mcCover", kWho);

    // 2. The menu button, when the screen has one.
    if (auto btnMenu = _container->childByName("btnMenu"))
        listenWhileAlive(*btnMenu, stage::events::Click, *this,
                         [](Drag_Free_Copy_Tanmi3& self, stage::Event&) { self.onMenuButton(); });

    // 3. and 4. Scrolling the panel by its background.
    if (auto bg = m_panel ? Tovrane::findNamed(m_panel.get(), "bg", kWho) : nullptr) {
        listenWhileAlive(*bg, stage::events::Press, *this,
                         [](Drag_Free_Copy_Tanmi3& self, stage::Event&) { self.startScroll(); });
        for (const char* end : {stage::events::Leave, stage::events::Release})
            listenWhileAlive(*bg, end, *this,
                             [](Drag_Free_Copy_Tanmi3& self, stage::Event&) { self.stopScroll(); });
    }

    // 5.
    Restart();
}

void Drag_Free_Copy_Tanmi3::Restart() {
    if (!m_built) {
        trace("Restart before InitGame; nothing to restart");
        return;
    }
    gameTm2->Restart();
    OpenMenu(false);
}

void Drag_Free_Copy_Tanmi3::OpenMenu(bool flag) {
    if (m_menu) m_menu->setVisible(flag);
    if (m_panel) m_panel->setVisible(flag);
}

void Drag_Free_Copy_Tanmi3::onMenuButton() {
    // Without the menu picture the panel says whether the menu is open.
    const stage::Node* shows = m_menu ? m_menu.get() : m_panel.get();
    OpenMenu(!(shows && shows->visible()));
}

void Drag_Free_Copy_Tanmi3::startScroll() {
    auto root = container.lock();
    stage::Stage* st = m_panel ? m_panel->stage() : nullptr;
    if (!root || !st || !m_cover) return;
    auto heightIn = [&](const stage::Node& n) {
        const stage::Rect r = n.boundsIn(root.get());
        return r.empty() ? 0.0 : r.height;
    };
    const double coverHeight = heightIn(*m_cover);
    const double panelHeight = heightIn(*m_panel);
    const double top = coverHeight - panelHeight;
    // A panel that fits in the cover has nothing hidden to scroll to: its
    // rectangle would run below the cover's top and pull the panel down.
    if (!(top < 0)) return;
    st->startDrag(*m_panel, false, stage::Rect::make(m_panel->x(), top, 1, std::abs(top)));
}

void Drag_Free_Copy_Tanmi3::stopScroll() {
    // Only the panel's own drag: a copy being dragged over the panel goes on.
    stage::Stage* st = m_panel ? m_panel->stage() : nullptr;
    if (st && st->dragged() == m_panel.get()) st->stopDrag();
}

}  // namespace Games
