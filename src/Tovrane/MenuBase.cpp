/*
 * Runs a lesson menu. InitGame fixes the menu root and the lesson folder, hides the container and
 * wires the buttons. An entry click or a LoadMovie event leads to Load, whose callback puts the
 * new screen in the host only if its return button can be reached; a ReturnToIndexEvent unloads
 * the screen and hides the container again. The load under way and the loader of the displayed
 * screen are kept apart, so a newer request can drop the first without touching the second.
 */
#include "MenuBase.h"

#include "CustomEvent.h"
#include "MsgEvent.h"
#include "Named.h"

namespace Tovrane {

namespace {
constexpr const char* kWho = "MenuBase";
}

MenuBase::MenuBase() = default;

void MenuBase::InitGame(const stage::Node::Ptr& menuContainer, stage::Node* menuRoot) {
    container = menuContainer;
    stage::Node* root = menuRoot ? menuRoot : (container ? container->parent() : nullptr);
    if (!root) {
        common->trace("MenuBase: no menu root (menu not started)");
        return;
    }
    // Held weakly because the root owns this controller through the field set below; a strong
    // pointer here would close a cycle and keep both alive.
    m_root = root->weak_from_this();
    m_folder = common->mainDir;
    // The lock gives null if no shared_ptr holds this controller. It then gets no field, and its
    // listeners would not run either, since listen locks the same kind of weak pointer.
    if (auto self = weak_from_this().lock()) root->setField(controllerField, std::static_pointer_cast<MenuBase>(self));
    crtLes = Common::lbCaidan;
    InitUI();
    InitEvents();
    PlayIntro(true);
}

void MenuBase::InitUI() {
    auto root = m_root.lock();
    paths = {"qingjing", "tanmi1", "game1", "baobao"};
    btns.clear();
    for (int i = 0; i < 4; ++i) {
        auto btn = findNamed(root.get(), "a" + std::to_string(i + 1), kWho);
        // A missing button is stored as null, so btns[i] still matches paths[i] and the name "a" +
        // (i + 1).
        btns.push_back(btn);
        if (!btn) continue;
        btn->setField("path", paths[static_cast<std::size_t>(i)]);
        btn->setField("index", i);
        listen(*btn, stage::events::Click, *this, [](MenuBase& self, stage::Event& e) {
            if (auto* b = e.currentNode()) self.onEntry(*b);
        });
    }
    if (container) {
        m_host = findNamed(container.get(), "host", kWho);
        container->setVisible(false);
    } else {
        common->trace("MenuBase: no object \"container\"");
    }
}

void MenuBase::InitEvents() {
    auto root = m_root.lock();
    if (!root) return;
    listen(*root, CustomEvent::ReturnToIndexEvent, *this, [](MenuBase& self, stage::Event&) { self.onReturn(); });
    listen(*root, CustomEvent::LoadMovie, *this, [](MenuBase& self, stage::Event& e) { self.onLoadMovie(e); });
    if (auto back = findNamed(root.get(), "btnBack", kWho)) {
        listen(*back, stage::events::Click, *this, [](MenuBase& self, stage::Event&) {
            if (auto r = self.m_root.lock()) {
                stage::Event home(CustomEvent::ReturnToHome, true);
                r->dispatch(home);
            }
        });
    }
    if (auto mubiao = findNamed(root.get(), "mubiao", kWho)) {
        listen(*mubiao, stage::events::Click, *this, [](MenuBase& self, stage::Event&) {
            self.common->mainDir = self.m_folder;
            self.common->PlayMuBiao(true);
        });
    }
}

void MenuBase::onEntry(stage::Node& btn) {
    // InitUI stored both fields on the button, so one handler serves all the entries: a click on
    // "a3" finds "game1" and 2.
    const auto* path = btn.fieldAs<std::string>("path");
    const auto* index = btn.fieldAs<int>("index");
    if (!path || !index) return;
    common->trace(m_folder + *path);
    Load(m_folder + *path);
    // Entries 0 and 1 (qingjing and tanmi1) show the logo; 2 and 3 (game1 and baobao) hide it.
    ShowLogo(*index == 0 || *index == 1);
}

void MenuBase::Load(const std::string& path) {
    // A menu without a host was reported when it started; it opens no screen.
    if (!m_host) return;
    // The last thing the child asked for wins: a screen still loading is dropped.
    common->abandonLoad(m_screenLoad);
    common->mainDir = m_folder;
    // The callback holds the controller weakly, so a load that finishes after the menu has gone
    // does nothing.
    std::weak_ptr<stage::Node> weak = weak_from_this();
    m_screenLoad = common->LoadMovie(path + Common::movieSuffix, m_host.get(),
                                     [weak, path](const std::shared_ptr<stage::Clip>& screen) {
        auto self = std::static_pointer_cast<MenuBase>(weak.lock());
        if (!self) return;
        // Moving the loader out empties m_screenLoad: this load has ended, and a later request
        // must not abandon it as if it were still under way.
        auto loader = std::move(self->m_screenLoad);
        if (!screen) return;
        // The container is shown before the way back is tested. The old state is kept so that a
        // refused screen leaves things as they were: the menu if it was showing, or else the
        // earlier screen.
        const bool wasShown = self->container && self->container->visible();
        if (self->container) self->container->setVisible(true);
        // A screen that offers no way back would trap the child over the menu.
        if (!self->wayBack(screen)) {
            self->common->trace(path + Common::movieSuffix + ": no " + btnReturn +
                                " that takes the pointer (the screen is not shown)");
            if (self->container) self->container->setVisible(wasShown);
            // Points the shared loader back at the screen still on display, or at null if there is
            // none, so that it does not stay on the refused one.
            self->common->tmpLoader = self->m_shownLoad.lock();
            if (loader) {
                loader->unload();
                if (auto* parent = loader->parent()) parent->removeChild(loader.get());
            }
            return;
        }
        // The earlier screen goes off the display with the new loader; only the
        // new screen root stays.
        self->common->ClearMcChildren(self->m_host.get());
        self->m_host->addChild(screen);
        self->m_shownLoad = loader;
    });
}

bool MenuBase::wayBack(const std::shared_ptr<stage::Clip>& screen) const {
    auto back = screen->childByName(btnReturn);
    const stage::Stage* stage = screen->stage();
    // A screen that is not on a stage fails too, so this can only be asked once the screen is on
    // display.
    return back && stage && stage->reachablePoint(*back);
}

void MenuBase::onReturn() {
    // Dropped first, so that a screen still loading cannot show the container again after the menu
    // is back.
    common->abandonLoad(m_screenLoad);
    m_screenLoad.reset();
    common->UnloadMovie();
    stopAllSounds();
    PlayDJ();
    if (container) container->setVisible(false);
    ShowLogo(true);
}

void MenuBase::onLoadMovie(stage::Event& e) {
    const auto* msg = dynamic_cast<const MsgEvent*>(&e);
    // An event of this type that is not a MsgEvent is treated like one without a "url" field: both
    // give an empty text.
    const std::string url = msg ? msg->field("url") : std::string();
    if (url.empty()) {
        common->trace("url is empty");
        return;
    }
    stopAllSounds();
    Load(m_folder + url);
    ShowLogo(false);
    // This sends a second logo event after the hide above: a url with "tanmi1" in it ends with the
    // logo shown, while "tanmi2" leaves it hidden.
    if (url.find("tanmi1") != std::string::npos) ShowLogo(true);
}

void MenuBase::ShowLogo(bool flag) {
    auto root = m_root.lock();
    if (!root) return;
    // The event bubbles, so listeners on the menu root's ancestors receive it.
    stage::Event e(flag ? CustomEvent::ShowLogo : CustomEvent::HideLogo, true);
    root->dispatch(e);
}

void MenuBase::stopAllSounds() {
    if (auto* stage = common->attachedStage()) stage->sound().stopAll();
}

}  // namespace Tovrane
