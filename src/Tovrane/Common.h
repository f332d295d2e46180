#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "stage/movie/MovieLoader.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Stage.h"
#include "stage/scene/Trace.h"
#include "stage/sound/Sound.h"

namespace Tovrane {

// The shared services of the application, one instance for the whole run: the
// content folders, the one sound channel, loading and unloading of content
// movies, the feedback clips after a check, the navigation requests of a screen
// and small display utilities. Every home screen, menu, screen and mechanic
// reaches the same instance through getInstance().
//
// Operations never throw and never crash on missing clips or files: a caller
// error writes one line to the debug trace and the operation is skipped, a sound
// or movie that cannot be loaded stays silent or empty.
class Common {
public:
    // Screen labels: they name a screen kind in sound file names.
    static constexpr const char* lbBaobao = "Baobao";
    static constexpr const char* lbCaidan = "Caidan";
    static constexpr const char* lbGame = "Game";
    static constexpr const char* lbGame1 = "Game1";
    static constexpr const char* lbGame2 = "Game2";
    static constexpr const char* lbGame3 = "Game3";
    static constexpr const char* lbGame4 = "Game4";
    static constexpr const char* lbGame5 = "Game5";
    static constexpr const char* lbGame6 = "Game6";
    static constexpr const char* lbGame7 = "Game7";
    static constexpr const char* lbGame8 = "Game8";
    static constexpr const char* lbGame9 = "Game9";
    static constexpr const char* lbGame10 = "Game10";
    static constexpr const char* lbQingjing = "Qingjing";
    static constexpr const char* lbTanMi1 = "TanMi1";
    static constexpr const char* lbTanMi2 = "TanMi2";
    static constexpr const char* lbTanMi = "TanMi";
    static constexpr const char* lbRenzhi2 = "renzhi2";

    // The file name suffix of every content movie.
    static constexpr const char* movieSuffix = ".movie";

    // The single instance, made at the first call.
    static Common* getInstance();
    // Constructing a second instance directly is a programming error: it throws
    // std::logic_error("can only be instantiated once").
    Common();
    ~Common();
    Common(const Common&) = delete;
    Common& operator=(const Common&) = delete;

    // Test hook: drops the instance, so that the next getInstance() makes a new
    // one. Tests make many stages; the program itself never calls this.
    static void resetForTests();

    // The stage whose trace, sound, random source and loader the services use.
    // Attaching another stage drops the sound channel and tmpLoader of the
    // earlier one, which belong to it.
    void attach(stage::Stage& stage);
    stage::Stage* attachedStage() const { return m_stage; }
    // Writes one line to the debug trace (standard error until a stage is attached).
    void trace(const std::string& line);

    // The current lesson folder and the volume folder, relative to the
    // application folder, each ending in "/" or empty.
    std::string mainDir;
    std::string contentDir;
    // The loader of the most recent load that completed and had a callback.
    std::shared_ptr<stage::MovieLoader> tmpLoader;

    // Sounds: mainDir + folder + label + "_" + kind + ".mp3". Each call first
    // stops the channel, so a call with play false silences it.
    void PlayTitle(bool play, const std::string& label = "");
    void PlayIntro(bool play, const std::string& label = "");
    void PlayGameSd(bool play, const std::string& label = "", int n = 0);
    void PlayDJ();
    // "Sd_Mubiao.mp3" of the shared sounds, then, when it has played to its end,
    // the lesson's Caidan_Mubiao.mp3 under the play flag. The label is not used.
    void PlayMuBiao(bool play, const std::string& label = "");
    // A sound ready to play (null only without a stage).
    std::shared_ptr<stage::Sound> InitSound(const std::string& path);
    // The channel of the last sound started (stopped ones stay referenced).
    const std::shared_ptr<stage::Playback>& currentChannel() const { return channel; }

    using LoadCallback = std::function<void(const std::shared_ptr<stage::Clip>&)>;
    // Starts loading the movie at a path relative to the application folder and
    // puts its loader on top of the container at once. On completion, when there
    // is a callback, tmpLoader becomes the loader and the callback gets the
    // movie's root clip.
    std::shared_ptr<stage::MovieLoader> LoadMovie(const std::string& path, stage::Node* container,
                                                  LoadCallback callback = {});
    // Stops the channel and unloads the loader (its timelines and sounds stop), or tmpLoader when none
    // is given. The loader stays in its container.
    void UnloadMovie(const std::shared_ptr<stage::MovieLoader>& loader = nullptr);
    // Abandons a load still under way, so that it never completes, and takes
    // its loader out of its container; a loader that has its movie, or none,
    // is left alone. The later request of a child supersedes an earlier one.
    void abandonLoad(const std::shared_ptr<stage::MovieLoader>& loader);

    // Plays a random cheer clip (isCheer) or fail clip on top of the container
    // and keeps the button disabled until the clip has shown its last frame, or
    // until its load has failed (then with a line in the debug trace).
    void ShowCheer(bool isCheer, stage::Node* container, stage::Node* button);

    // Navigation requests, bubbling up from a screen to the lesson menu.
    void Back(stage::Node* clip);
    void LoadGameOrTanmi(const std::string& target, stage::Node* clip);

    // A fresh instance of the source's type with its name and position, added to
    // the parent just beneath the child that was on top (CopyItem) or on top
    // (CopyItemOri).
    stage::Node::Ptr CopyItem(const stage::Node* source, const std::string& name, stage::Node* parent);
    stage::Node::Ptr CopyItemOri(const stage::Node* source, const std::string& name, stage::Node* parent);

    // Shows the frame on every clip of the list.
    template <class List>
    void SetMcsFrame(const List& mcs, int frame) {
        for (const auto& mc : mcs) showFrameOf(nodeOf(mc), frame);
    }
    // Puts every clip of the list back at its per-object field "pos".
    template <class List>
    void ResetBtnPos(const List& mcs) {
        for (const auto& mc : mcs) resetPosOf(nodeOf(mc));
    }
    // Each distinct value once, at its first occurrence, in order.
    template <class T>
    static std::vector<T> filterArray(const std::vector<T>& list) {
        std::vector<T> out;
        for (const T& v : list) {
            bool seen = false;
            for (const T& o : out) seen = seen || o == v;
            if (!seen) out.push_back(v);
        }
        return out;
    }
    void creatFilter(stage::Node* mc);
    void removFilter(stage::Node* mc);
    void SetColor(stage::Node* mc, unsigned color);
    void SetTop(stage::Node* mc);
    void ClearMcChildren(stage::Node* mc);
    // Whether the clip and its children take pointer input.
    void SetMcEnable(stage::Node* mc, bool flag);
    template <class List>
    void SetArrayEnable(const List& mcs, bool flag) {
        for (const auto& mc : mcs) SetMcEnable(nodeOf(mc), flag);
    }

    // The glow that creatFilter puts on a clip.
    static stage::Glow highlightGlow();

private:
    static constexpr const char* duiDir = "../Shared/Movies/";
    static constexpr const char* cuoDir = "../Shared/Movies/";
    static constexpr const char* sdSharedDir = "../Shared/Sounds/";
    static constexpr const char* sdIntroDir = "Sounds/";
    static constexpr int duiCount = 4;
    static constexpr int cuoCount = 2;

    void InitCheerOrFail();
    void PlaySd(bool play, const std::string& folder, const std::string& label, const std::string& kind);
    void loadCheerOrFail(bool isCheer, stage::Node* container, stage::Node* button);
    void showFrameOf(stage::Node* mc, int frame);
    void resetPosOf(stage::Node* mc);

    template <class P>
    static stage::Node* nodeOf(const std::shared_ptr<P>& p) { return p.get(); }
    template <class P>
    static stage::Node* nodeOf(P* p) { return p; }

    std::vector<std::string> duiNames;
    std::vector<std::string> cuoNames;
    std::shared_ptr<stage::Playback> channel;

    void dropFinishedLoads();

    stage::Stage* m_stage = nullptr;
    stage::Trace m_fallbackTrace;
    // Loads under way. A container may drop a loader before its movie arrives
    // (a menu clearing its host for another screen); the load still completes,
    // as loads are never cancelled but by unloading.
    std::vector<std::shared_ptr<stage::MovieLoader>> m_pendingLoads;
    // Handlers registered on channels and loaders check it, so that none of them
    // reaches an instance that a test has dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace Tovrane
