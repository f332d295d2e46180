#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Tovrane/Common.h"
#include "stage/movie/MovieLoader.h"
#include "stage/scene/Clip.h"
#include "stage/scene/TextField.h"

namespace Codes {

// The home screen: the root clip of the application's main movie. It puts the
// display into full screen, shows the intro overlay, offers the twenty lessons
// of the volume on two pages of ten buttons, loads the chosen lesson's menu into
// its lesson container and starts a menu controller for it, shows the logo on
// the menu's request, returns home and exits.
class Index : public stage::Clip {
public:
    static constexpr int crtVolume = 1;
    static constexpr int totalLes = 20;

    explicit Index(const stage::ClipInit& init);

    int halfCount = totalLes / 2;
    std::string lesDir;
    int crtPage = 0;
    std::vector<stage::Node::Ptr> btnLes;
    std::vector<stage::Node::Ptr> btnPages;
    std::vector<stage::Node::Ptr> mcs;
    std::shared_ptr<stage::MovieLoader> ldMenu;
    Tovrane::Common* common = nullptr;

private:
    void init();
    void ConfigPath();
    void ConfigMenu();
    void InitUI();
    void InitEvent();
    void PlayAnime();
    void SetLogo(bool flag);
    void LoadMenu(int lesson);
    void UnloadMenu();
    void onLesson(const stage::Node& btn);
    void onPage(const stage::Node& btn);

    stage::ListenerToken m_waitForDisplay;
    bool m_started = false;
    std::shared_ptr<stage::Clip> m_mcMenu;
    stage::Node::Ptr m_lesContainer;
    stage::Node::Ptr m_mcIntro;
    stage::Node::Ptr m_mcLogo;
};

}  // namespace Codes
