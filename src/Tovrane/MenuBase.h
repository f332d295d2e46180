#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Base.h"

namespace Tovrane {

// Drives a lesson's menu movie once the home screen has loaded it: the four
// entry screens, swapping screens on a screen's next and previous requests,
// bringing the menu back when a screen returns, the logo requests to the home
// screen, the Mubiao sounds and the way back home. It is never displayed; the
// menu root owns it, so it ends with the menu movie.
class MenuBase : public Base {
public:
    // The per-object field under which the menu root keeps its controller.
    static constexpr const char* controllerField = "MenuBase";

    MenuBase();

    // Starts the menu whose screen area is `container`. The menu root is the
    // container's parent unless given (content without a container still gets
    // its entry, back and Mubiao buttons).
    void InitGame(const stage::Node::Ptr& container, stage::Node* menuRoot = nullptr);

    stage::Node::Ptr container;
    std::vector<std::string> paths;
    std::vector<stage::Node::Ptr> btns;

private:
    using Base::InitGame;
    void InitUI();
    void InitEvents() override;
    void Load(const std::string& path);
    void ShowLogo(bool flag);
    void onEntry(stage::Node& btn);
    void onReturn();
    void onLoadMovie(stage::Event& e);
    void stopAllSounds();
    bool wayBack(const std::shared_ptr<stage::Clip>& screen) const;

    std::weak_ptr<stage::Node> m_root;
    stage::Node::Ptr m_host;
    // The lesson folder the menu was loaded from: its screens and sounds come
    // from it, whatever the home screen has set since.
    std::string m_folder;
    // The screen load under way, which a later request abandons.
    std::shared_ptr<stage::MovieLoader> m_screenLoad;
    // The loader of the screen on display, the one a return unloads.
    std::weak_ptr<stage::MovieLoader> m_shownLoad;
};

}  // namespace Tovrane
