/*
 * Carries out the application's shared sound, movie, feedback and navigation work on whichever
 * stage is attached. Sounds go through one channel, which is stopped before another starts.
 * LoadMovie holds each loader in m_pendingLoads; its completion handler sets tmpLoader and then
 * runs the callback, and a feedback clip builds on that to play, remove itself and enable the
 * button again. Handlers hold weak pointers, because the display tree or this instance may go
 * before they run. Sounds need attach first, while a movie can also load through the stage of its
 * container.
 */
#include "Common.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "CustomEvent.h"
#include "MsgEvent.h"

namespace Tovrane {

namespace {

// The one instance. It is the application's only global state.
std::unique_ptr<Common>& instanceHolder() {
    static std::unique_ptr<Common> holder;
    return holder;
}

// Index floor(r * count) of a uniform r in [0, 1), kept inside the list.
std::size_t pick(double r, int count) {
    // With r = 0.6 and count 4 the product 2.4 gives index 2. The negated test also catches NaN,
    // and the upper bound keeps an r of 1 or more on the last entry.
    double i = std::floor(r * count);
    if (!(i >= 0)) i = 0;
    return static_cast<std::size_t>(std::min(i, static_cast<double>(count - 1)));
}

}  // namespace

Common* Common::getInstance() {
    auto& holder = instanceHolder();
    // The holder is still empty while the constructor runs, so its check passes here; once the
    // holder is filled, a direct construction throws.
    if (!holder) holder.reset(new Common());
    return holder.get();
}

Common::Common() {
    if (instanceHolder()) throw std::logic_error("can only be instantiated once");
    InitCheerOrFail();
}

// m_alive is declared last, so it is destroyed before the other members, and a handler that fires
// while the channel or the loaders go already finds its weak pointer expired.
Common::~Common() { *m_alive = false; }

void Common::resetForTests() { instanceHolder().reset(); }

void Common::attach(stage::Stage& stage) {
    if (m_stage == &stage) return;
    m_stage = &stage;
    channel.reset();
    tmpLoader.reset();
    m_pendingLoads.clear();
}

void Common::trace(const std::string& line) {
    if (m_stage)
        m_stage->trace().write(line);
    else
        m_fallbackTrace.write(line);
}

void Common::InitCheerOrFail() {
    duiNames.clear();
    cuoNames.clear();
    for (int k = 1; k <= duiCount; ++k) duiNames.push_back(std::string(duiDir) + "dui" + std::to_string(k) + movieSuffix);
    for (int k = 1; k <= cuoCount; ++k) cuoNames.push_back(std::string(cuoDir) + "cuo" + std::to_string(k) + movieSuffix);
}

// ---- Sounds ----

void Common::PlaySd(bool play, const std::string& folder, const std::string& label, const std::string& kind) {
    if (channel) channel->stop();
    if (!play || label.empty() || kind.empty() || folder.empty()) return;
    // Label "TanMi" with kind "Title" gives mainDir + "../Shared/Sounds/TanMi_Title.mp3".
    const std::string path = mainDir + folder + label + "_" + kind + ".mp3";
    trace(path);
    if (auto sound = InitSound(path)) channel = sound->play();
}

void Common::PlayTitle(bool play, const std::string& label) { PlaySd(play, sdSharedDir, label, "Title"); }

void Common::PlayIntro(bool play, const std::string& label) { PlaySd(play, sdIntroDir, label, "Intro"); }

void Common::PlayGameSd(bool play, const std::string& label, int n) {
    PlaySd(play, sdIntroDir, label, "Sd" + std::to_string(n));
}

void Common::PlayDJ() { PlaySd(true, sdSharedDir, "Sd", "DJ"); }

void Common::PlayMuBiao(bool play, const std::string& /*label*/) {
    if (channel) channel->stop();
    // The first sound plays whatever the play flag says; the flag reaches only the follow-up in
    // the Complete handler.
    auto sound = InitSound(mainDir + sdSharedDir + "Sd_Mubiao.mp3");
    if (!sound) return;
    channel = sound->play();
    std::weak_ptr<bool> alive = m_alive;
    // A stopped channel never completes, so any other sound call made before the
    // first sound ends cancels the second one as well.
    channel->addListener(stage::events::Complete, [this, alive, play](stage::Event&) {
        if (alive.lock()) PlaySd(play, sdIntroDir, lbCaidan, "Mubiao");
    });
}

std::shared_ptr<stage::Sound> Common::InitSound(const std::string& path) {
    if (!m_stage) {
        trace("sound " + path + ": no stage attached (silent)");
        return nullptr;
    }
    return m_stage->sound().load(path);
}

// ---- Movies ----

std::shared_ptr<stage::MovieLoader> Common::LoadMovie(const std::string& path, stage::Node* container,
                                                      LoadCallback callback) {
    trace(path);
    stage::Stage* stage = m_stage ? m_stage : (container ? container->stage() : nullptr);
    if (!stage) {
        trace("LoadMovie: no stage to load " + path + " (skipped)");
        return nullptr;
    }
    auto loader = std::make_shared<stage::MovieLoader>(*stage);
    // Runs before load, because a new load under way would hide that the earlier ones have all
    // failed.
    dropFinishedLoads();
    loader->load(path);
    // This reference keeps the loader alive while it loads, even when its container drops it or
    // there is none.
    m_pendingLoads.push_back(loader);
    if (container)
        container->addChild(loader);
    else
        trace("LoadMovie: no container for " + path);

    // The handler needs its own token to remove itself, but addListener returns it only after the
    // handler is made; the shared holder bridges that. The loader is captured weakly, since a
    // listener that owned its own loader would keep it alive.
    auto token = std::make_shared<stage::ListenerToken>();
    std::weak_ptr<stage::MovieLoader> weakLoader = loader;
    std::weak_ptr<bool> alive = m_alive;
    *token = loader->addListener(stage::events::Complete, [this, alive, weakLoader, token, callback](stage::Event&) {
        auto ld = weakLoader.lock();
        if (!ld) return;
        // Comes before the alive test, since the loader can outlive this instance, and makes the
        // callback run once even if the loader loads again.
        ld->removeListener(*token);
        if (!alive.lock()) return;
        std::erase(m_pendingLoads, ld);
        if (!callback) return;
        // Set before the callback, which may read tmpLoader to find its own loader, as the
        // feedback clip does.
        tmpLoader = ld;
        callback(ld->content());
    });
    return loader;
}

void Common::dropFinishedLoads() {
    // A load that fails never completes and leaves its loader loading: once the
    // stage has no load under way, every loader still held has failed.
    if (m_stage && !m_stage->loadsPending())
        m_pendingLoads.clear();
    else
        std::erase_if(m_pendingLoads, [](const auto& l) { return !l->loading(); });
}

void Common::UnloadMovie(const std::shared_ptr<stage::MovieLoader>& loader) {
    auto target = loader ? loader : tmpLoader;
    if (channel) channel->stop();
    if (target) target->unload();
}

void Common::abandonLoad(const std::shared_ptr<stage::MovieLoader>& loader) {
    if (!loader || !loader->loading()) return;
    loader->unload();
    if (auto* parent = loader->parent()) parent->removeChild(loader.get());
    std::erase(m_pendingLoads, loader);
}

// ---- Feedback ----

void Common::ShowCheer(bool isCheer, stage::Node* container, stage::Node* button) {
    loadCheerOrFail(isCheer, container, button);
}

void Common::loadCheerOrFail(bool isCheer, stage::Node* container, stage::Node* button) {
    SetMcEnable(button, false);
    const double r = m_stage ? m_stage->random().next() : 0.0;
    // A draw of 0.5 picks index 2 of the four cheer names, dui3.movie; without a stage r is 0 and
    // the first name is taken.
    std::string path = isCheer ? duiNames[pick(r, duiCount)] : cuoNames[pick(r, cuoCount)];
    // The clip paths are relative to a lesson folder; from the volume folder the
    // leading "../" goes.
    if (!contentDir.empty()) {
        // With contentDir "V1/" the path "../Shared/Movies/dui3.movie" loses its first three
        // characters and loads as "V1/Shared/Movies/dui3.movie".
        auto at = path.find("../");
        if (at != std::string::npos) path.erase(at, 3);
    }
    std::weak_ptr<stage::Node> weakContainer = container ? container->weak_from_this() : std::weak_ptr<stage::Node>();
    std::weak_ptr<stage::Node> weakButton = button ? button->weak_from_this() : std::weak_ptr<stage::Node>();
    // An expired weak pointer looks the same as one that never had a button, so this flag keeps
    // the two cases apart for the Tick handler.
    const bool hadButton = button != nullptr;
    std::weak_ptr<bool> alive = m_alive;
    auto loader = LoadMovie(contentDir + path, container,
              [this, alive, weakContainer, weakButton, hadButton](const std::shared_ptr<stage::Clip>& clip) {
                  if (!clip) return;
                  // tmpLoader is sure to be this clip's loader only now; a later load may replace
                  // it before the clip ends.
                  std::weak_ptr<stage::MovieLoader> weakLoader = tmpLoader;
                  std::weak_ptr<stage::Clip> weakClip = clip;
                  auto token = std::make_shared<stage::ListenerToken>();
                  *token = clip->addListener(stage::events::Tick, [=, this](stage::Event&) {
                      auto c = weakClip.lock();
                      if (!c || c->currentFrame() != c->frameCount()) return;
                      c->removeListener(*token);
                      // The strong reference keeps the loader valid after removeChild, which may
                      // release the container's share, so that unload can still be called on it.
                      auto ld = weakLoader.lock();
                      if (auto ct = weakContainer.lock(); ct && ld) ct->removeChild(ld.get());
                      if (ld) ld->unload();
                      // Removing the clip needs only the display objects, so it happens even when
                      // this instance is gone; enabling the button goes through the instance.
                      if (!alive.lock()) return;
                      auto btn = weakButton.lock();
                      // A button that was there and has gone since needs nothing.
                      if (btn || !hadButton) SetMcEnable(btn.get(), true);
                  });
              });
    if (!loader) {
        // Nothing will load: the button must not stay disabled.
        if (button) SetMcEnable(button, true);
        return;
    }
    // A clip that cannot be loaded never shows its last frame: the button takes
    // the pointer again at once, so that the child can check again.
    auto failToken = std::make_shared<stage::ListenerToken>();
    std::weak_ptr<stage::MovieLoader> weakFailed = loader;
    *failToken = loader->addListener(stage::events::Failed, [this, alive, weakFailed, weakButton, failToken,
                                                              path](stage::Event&) {
        auto ld = weakFailed.lock();
        if (ld) ld->removeListener(*failToken);
        if (!alive.lock()) return;
        trace("ShowCheer: the feedback clip " + contentDir + path + " did not load; the check button is enabled again");
        if (ld && ld->parent()) ld->parent()->removeChild(ld.get());
        if (auto btn = weakButton.lock()) SetMcEnable(btn.get(), true);
    });
}

// ---- Navigation ----

void Common::Back(stage::Node* clip) {
    if (!clip) {
        trace("Back: no clip to send the request from");
        return;
    }
    stage::Event e(CustomEvent::ReturnToIndexEvent, true);
    clip->dispatch(e);
}

void Common::LoadGameOrTanmi(const std::string& target, stage::Node* clip) {
    if (!clip) {
        trace("LoadGameOrTanmi: no clip to send the request for " + target + " from");
        return;
    }
    // The "url" entry carries the label of the target screen as given, not a file path; the
    // listener has to read it under that key.
    MsgEvent e(CustomEvent::LoadMovie, MsgEvent::Payload{{"url", target}}, true);
    clip->dispatch(e);
}

// ---- Display utilities ----

stage::Node::Ptr Common::CopyItemOri(const stage::Node* source, const std::string& name, stage::Node* parent) {
    if (!source || !parent) {
        trace("CopyItem: no " + std::string(source ? "parent" : "source") + " for " + name + " (skipped)");
        return nullptr;
    }
    auto copy = source->freshInstance();
    if (!copy || !parent->addChild(copy)) {
        trace("CopyItem: " + name + " cannot be added to " + parent->name() + " (skipped)");
        return nullptr;
    }
    copy->setName(name);
    // The coordinates are copied unconverted, so the copy lies over the source only when both
    // parents share the same origin and scale.
    copy->setPosition(source->x(), source->y());
    return copy;
}

stage::Node::Ptr Common::CopyItem(const stage::Node* source, const std::string& name, stage::Node* parent) {
    auto copy = CopyItemOri(source, name, parent);
    // The copy has just been added on top, so one step down puts it beneath the former top child;
    // an only child has nothing to pass.
    if (copy && parent->childCount() > 1) parent->moveDown(copy.get());
    return copy;
}

void Common::showFrameOf(stage::Node* mc, int frame) {
    // The kind test guards the static_cast below, which performs no check of its own.
    if (!mc || mc->kind() != stage::NodeKind::Clip) {
        trace("SetMcsFrame: " + std::string(mc ? mc->name() + " is not a clip" : "a missing clip") + " (skipped)");
        return;
    }
    static_cast<stage::Clip*>(mc)->showFrame(frame);
}

void Common::resetPosOf(stage::Node* mc) {
    if (!mc) {
        trace("ResetBtnPos: a missing clip (skipped)");
        return;
    }
    const auto* pos = mc->fieldAs<stage::Point>("pos");
    if (!pos) {
        trace("ResetBtnPos: " + mc->name() + " has no pos (skipped)");
        return;
    }
    mc->setPosition(pos->x, pos->y);
}

stage::Glow Common::highlightGlow() {
    stage::Glow g;
    g.color = 0xFF0000;
    g.alpha = 1;
    g.blurX = 20;
    g.blurY = 20;
    g.strength = 2;
    g.quality = 1;
    g.inner = false;
    g.knockout = false;
    return g;
}

void Common::creatFilter(stage::Node* mc) {
    if (!mc) {
        trace("creatFilter: a missing clip (skipped)");
        return;
    }
    mc->setEffects({highlightGlow()});
}

void Common::removFilter(stage::Node* mc) {
    if (!mc) {
        trace("removFilter: a missing clip (skipped)");
        return;
    }
    // An empty list takes away every effect on the clip, not just the glow.
    mc->setEffects({});
}

void Common::SetColor(stage::Node* mc, unsigned color) {
    if (!mc) {
        trace("SetColor: a missing clip (skipped)");
        return;
    }
    stage::ColorSetting c = mc->colorSetting();
    // With the multipliers at 0 the original colours drop out and the added values alone remain:
    // 0xFF8000 fills the shape with red 255, green 128, blue 0. Alpha keeps its earlier setting.
    c.multiply.red = c.multiply.green = c.multiply.blue = 0;
    c.add.red = (color >> 16) & 0xFF;
    c.add.green = (color >> 8) & 0xFF;
    c.add.blue = color & 0xFF;
    mc->setColorSetting(c);
}

void Common::SetTop(stage::Node* mc) {
    if (!mc) {
        trace("SetTop: a missing clip (skipped)");
        return;
    }
    if (auto* parent = mc->parent()) parent->bringToTop(mc);
}

void Common::ClearMcChildren(stage::Node* mc) {
    if (!mc) {
        trace("ClearMcChildren: a missing clip (skipped)");
        return;
    }
    if (mc->childCount() > 0) mc->removeAllChildren();
}

void Common::SetMcEnable(stage::Node* mc, bool flag) {
    if (!mc) {
        trace("mc in setmcenable is null");
        return;
    }
    mc->setTakesPointer(flag);
    mc->setChildrenTakePointer(flag);
}

}  // namespace Tovrane
