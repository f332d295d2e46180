#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common.h"
#include "Requirements.h"
#include "ScreenKinds.h"
#include "stage/scene/Clip.h"

namespace Tovrane {

// The base of every screen controller and of the lesson menu controller: the
// screen label, its title and intro sounds, the standard buttons and the
// feedback and navigation requests of a screen.
//
// A screen controller is the root clip of its screen movie. It starts once, when
// it is first on display: it sets its label, wires the standard buttons of its
// kind, plays or silences its title sound and builds its game (InitGame). A
// screen controller of a lesson is then only its own InitGame, Restart and Check.
class Base : public stage::Clip {
public:
    // How a screen treats one of the standard buttons.
    enum class Wiring {
        None,      // not wired
        Required,  // wired; content without it is reported in the debug trace
        Optional,  // wired when the content has it
    };

    // A controller that is never displayed (the lesson menu).
    Base();
    // The root clip of a screen movie of the given kind.
    Base(const stage::ClipInit& init, const ScreenKind& kind);
    ~Base() override;

    std::string crtLes;
    Common* common;

    // An empty label plays the title of crtLes, mapped to its title label.
    void PlayTitle(bool play, const std::string& label = "");
    // An empty label plays the intro of crtLes itself.
    void PlayIntro(bool play, const std::string& label = "");
    void PlayDJ();
    // Asks the lesson menu to come back.
    void BackToMenu();
    // The cheer (true) or fail clip over this screen, with btnCheck disabled while it plays.
    void ShowCheer(bool result);
    // Wires one of the six standard buttons by its name; operation is the restart
    // or check operation, target the label of the screen a previous or next
    // button leads to.
    void AddBtnEvent(const stage::Node::Ptr& btn, std::function<void()> operation = {},
                     const std::string& target = "");
    // The screen's start-up; runs once.
    void init();

    // "TanMi1" and "TanMi2" become "TanMi", "Game1" to "Game10" become "Game";
    // every other label stays.
    static std::string titleLabel(const std::string& label);
    // A screen label as a movie base name ("TanMi2" gives "tanmi2").
    static std::string lowerCase(const std::string& label);
    // What a screen of the kind needs of its movie for the frame that this class
    // runs: the buttons wired on every screen of the kind and `alsoWired`, and
    // the title, intro and DJ sounds they play.
    static void declareScreen(const ScreenKind& kind, MovieNeeds& needs,
                              const std::vector<std::string>& alsoWired = {});

    const ScreenKind* kind() const { return m_kind; }
    Wiring wiring(const std::string& button) const;

protected:
    // Changes how this screen treats a standard button; called from the
    // constructor of a screen controller, for its variant.
    void setWiring(const std::string& button, Wiring wiring);
    // The name that the debug trace gives this controller.
    std::string who() const;
    // A named object of this screen ('/' between the names of nested ones), or
    // null with one line in the debug trace when the content lacks it.
    stage::Node::Ptr named(const std::string& path) const;
    std::shared_ptr<stage::Clip> namedClip(const std::string& path) const;

    virtual void InitEvents();
    virtual void InitGame() {}
    virtual void Restart() {}
    virtual void Check() {}

private:
    void toggleIntro(stage::Node* btn);

    const ScreenKind* m_kind = nullptr;
    std::map<std::string, Wiring> m_wiring;
    stage::ListenerToken m_waitForDisplay;
    bool m_started = false;
};

}  // namespace Tovrane
