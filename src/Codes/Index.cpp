/*
 * Runs the home screen from the moment it is displayed: it fixes the content folders, looks up the
 * named objects of its movie, wires the buttons, and then waits for presses and for events that
 * reach this clip. A press on a lesson card becomes a lesson number from the button's name and the
 * current page, and that number selects the folder whose menu movie is loaded into the container.
 * ReturnToHome takes the menu down again. The folder in common->mainDir is shared with the sounds
 * and the menu, so it is set before anything that depends on it.
 */
#include "Index.h"

#include "Tovrane/CustomEvent.h"
#include "Tovrane/MenuBase.h"
#include "Tovrane/Named.h"
#include "stage/scene/Stage.h"

namespace Codes {

using Tovrane::findClip;
using Tovrane::findNamed;
using Tovrane::findText;
using Tovrane::listen;

namespace {
constexpr const char* kWho = "Index";
// Sent by the drawing board while the pen follows the pointer over its paper.
constexpr const char* kShowMouse = "ShowMouse";
constexpr const char* kHideMouse = "HideMouse";
}  // namespace

Index::Index(const stage::ClipInit& clipInit) : stage::Clip(clipInit) {
    // The children are made after the constructor and the clip is put on
    // display later still: the start waits for the display.
    m_waitForDisplay = addListener(stage::events::Added, [this](stage::Event&) { this->init(); });
}

// The order matters: ConfigPath writes through common and sets lesDir, which the later loads
// extend, and PlayAnime and SetLogo act on nodes that InitUI finds. The m_started flag keeps a
// second Added event from wiring every button twice.
void Index::init() {
    if (m_started) return;
    m_started = true;
    removeListener(m_waitForDisplay);
    common = Tovrane::Common::getInstance();
    if (stage()) {
        common->attach(*stage());
        stage()->requests().fullScreen = true;
    }
    ConfigPath();
    ConfigMenu();
    InitUI();
    InitEvent();
    PlayAnime();
    SetLogo(false);
}

// For volume 1 this gives lesDir "Volume1/lession" and contentDir "Volume1/". lesDir has no
// closing slash because a lesson number is appended to it. The word erased must be spelled exactly
// as in lesDir: if find missed it, erase would throw.
void Index::ConfigPath() {
    lesDir = "Volume" + std::to_string(crtVolume) + "/lession";
    std::string volume = lesDir;
    volume.erase(volume.find("lession"), std::string("lession").size());
    common->contentDir = volume;
}

void Index::ConfigMenu() {
    m_mcMenu = findClip(this, "mcMenu", kWho);
    if (m_mcMenu) m_mcMenu->showFrame(crtVolume);
}

// Objects the movie lacks are stored as null rather than skipped, so that a vector index stays
// equal to the number in the object's name.
void Index::InitUI() {
    halfCount = totalLes / 2;
    btnLes.clear();
    for (int i = 0; i < halfCount; ++i) {
        auto btn = findNamed(this, "btn" + std::to_string(i), kWho);
        btnLes.push_back(btn);
        if (btn)
            listen(*btn, stage::events::Click, *this, [](Index& self, stage::Event& e) {
                if (auto* b = e.currentNode()) self.onLesson(*b);
            });
    }
    btnPages.clear();
    for (int i = 0; i < 2; ++i) {
        const std::string name = "btnPage" + std::to_string(i);
        auto btn = findNamed(this, name, kWho);
        btnPages.push_back(btn);
        if (!btn) continue;
        if (auto txt = findText(this, name + "/txt", kWho))
            txt->setText(std::to_string(crtVolume) + "-" + std::to_string(i + 1));
        listen(*btn, stage::events::Click, *this, [](Index& self, stage::Event& e) {
            if (auto* b = e.currentNode()) self.onPage(*b);
        });
    }
    // Fourteen objects are looked up but only the first halfCount are shown: with ten cards to a
    // page, mc0 to mc9 are visible and mc10 to mc13 hidden.
    mcs.clear();
    for (int i = 0; i < 14; ++i) {
        auto mc = findNamed(this, "mc" + std::to_string(i), kWho);
        mcs.push_back(mc);
        if (mc) mc->setVisible(i < halfCount);
    }
    if (auto exit = findNamed(this, "btnExit", kWho)) {
        listen(*exit, stage::events::Click, *this, [](Index& self, stage::Event&) {
            if (auto* s = self.stage()) s->requests().exit = true;
        });
    }
    m_mcIntro = findNamed(this, "mcIntro", kWho);
    if (m_mcIntro) {
        if (auto close = findNamed(m_mcIntro.get(), "btn", "Index: mcIntro"))
            listen(*close, stage::events::Click, *this, [](Index& self, stage::Event&) {
                if (self.m_mcIntro) self.m_mcIntro->setVisible(false);
            });
        if (auto txt = findText(m_mcIntro.get(), "mcCloud/mc/txt", "Index: mcIntro"))
            txt->setText(std::to_string(crtVolume));
    }
    m_lesContainer = findNamed(this, "lesContainer", kWho);
    m_mcLogo = findNamed(this, "mcLogo", kWho);
}

// These events are heard on the home screen itself, not on a button. Returning home also hides the
// logo, because LoadMenu turned it on when the menu arrived.
void Index::InitEvent() {
    listen(*this, Tovrane::CustomEvent::ReturnToHome, *this, [](Index& self, stage::Event&) {
        self.UnloadMenu();
        self.SetLogo(false);
    });
    listen(*this, Tovrane::CustomEvent::ShowLogo, *this, [](Index& self, stage::Event&) { self.SetLogo(true); });
    listen(*this, Tovrane::CustomEvent::HideLogo, *this, [](Index& self, stage::Event&) { self.SetLogo(false); });
    // The system pointer hides while a drawing pen stands in for it.
    listen(*this, kShowMouse, *this, [](Index& self, stage::Event&) {
        if (auto* s = self.stage()) s->requests().cursorVisible = true;
    });
    listen(*this, kHideMouse, *this, [](Index& self, stage::Event&) {
        if (auto* s = self.stage()) s->requests().cursorVisible = false;
    });
}

void Index::PlayAnime() {
    if (m_mcIntro) m_mcIntro->setVisible(true);
}

void Index::SetLogo(bool flag) {
    if (m_mcLogo) m_mcLogo->setVisible(flag);
}

// Cards carry the same names on both pages, so the page supplies the offset: btn3 is lesson 3 + 10
// * 0 + 1 = 4 on the first page and 3 + 10 * 1 + 1 = 14 on the second. A negative index or a
// number beyond totalLes loads nothing.
void Index::onLesson(const stage::Node& btn) {
    const int k = Tovrane::nameIndex(btn.name(), "btn");
    if (k < 0) return;
    const int lesson = k + halfCount * crtPage + 1;
    if (lesson > totalLes) return;
    LoadMenu(lesson);
}

void Index::onPage(const stage::Node& btn) {
    const int page = Tovrane::nameIndex(btn.name(), "btnPage");
    if (page < 0) return;
    crtPage = page;
    // In volume 1, page 0 shows frame 0 * 1 * 10 + 1 = 1 and page 1 shows frame 1 * 1 * 10 + 1 =
    // 11.
    if (m_mcMenu) m_mcMenu->showFrame(page * crtVolume * 10 + crtVolume);
    // lesDir plus "1/" is the first lesson's folder, set before PlayDJ so that the sound does not
    // depend on which lesson was opened last.
    common->mainDir = lesDir + "1/";
    common->PlayDJ();
    for (std::size_t k = 0; k < mcs.size(); ++k)
        if (mcs[k]) mcs[k]->setVisible(static_cast<int>(k) < halfCount);
}

void Index::LoadMenu(int lesson) {
    const std::string folder = lesDir + std::to_string(lesson) + "/";
    // Two lesson cards within one frame open the second: the first menu, still
    // loading, is dropped.
    common->abandonLoad(ldMenu);
    // The load may finish after this screen is gone. A weak pointer does not keep the screen
    // alive, and a failed lock in the callback ends it before any member is touched.
    std::weak_ptr<stage::Node> weak = weak_from_this();
    ldMenu = common->LoadMovie(folder + "caidan" + Tovrane::Common::movieSuffix, m_lesContainer.get(),
                               [weak, folder](const std::shared_ptr<stage::Clip>& menuRoot) {
                                   auto self = std::static_pointer_cast<Index>(weak.lock());
                                   if (!self || !menuRoot) return;
                                   // The menu is the chosen lesson's, whatever a page
                                   // button has set since the card was pressed.
                                   self->common->mainDir = folder;
                                   // The local pointer is released when the callback ends, so the
                                   // controller lives on only if InitGame leaves something else
                                   // holding it.
                                   auto menu = std::make_shared<Tovrane::MenuBase>();
                                   menu->InitGame(menuRoot->childByName("container"), menuRoot.get());
                                   self->SetLogo(true);
                               });
    common->mainDir = folder;
}

// mainDir is not reset here, so PlayDJ runs with whichever folder was set last.
void Index::UnloadMenu() {
    common->UnloadMovie(ldMenu);
    common->ClearMcChildren(m_lesContainer.get());
    common->PlayDJ();
}

}  // namespace Codes
