/*
 * Supplies what the screens share: the start, the standard buttons, the sounds and the list of
 * what a movie must hold. The constructor only notes which buttons to wire and waits for the Added
 * event; init() then sets the label, wires the buttons, starts the title and calls the derived
 * InitGame last. InitEvents finds each button by name, and AddBtnEvent chooses the click's effect
 * by that name, leading to Common or to the derived Restart and Check. InitEvents reads m_wiring
 * once, so setWiring has to be called before it.
 */
#include "Base.h"

#include <algorithm>
#include <cctype>

#include "Named.h"

namespace Tovrane {

// Without a kind no listener is added either, so init() is not started by the display here.
Base::Base() : common(Common::getInstance()) {}

Base::Base(const stage::ClipInit& clipInit, const ScreenKind& kind)
    : stage::Clip(clipInit), common(Common::getInstance()), m_kind(&kind) {
    for (const auto& b : kind.buttons) m_wiring[b] = Wiring::Required;
    // Runs second, so a button found in both lists ends up Optional.
    for (const auto& b : kind.optional) m_wiring[b] = Wiring::Optional;
    // A clip is made before it is put on display, and its children are made
    // after its constructor, so the start waits for the display.
    m_waitForDisplay = addListener(stage::events::Added, [this](stage::Event&) { init(); });
}

Base::~Base() = default;

// Uses find, as operator[] would add an entry for each button asked about.
Base::Wiring Base::wiring(const std::string& button) const {
    auto it = m_wiring.find(button);
    return it == m_wiring.end() ? Wiring::None : it->second;
}

void Base::setWiring(const std::string& button, Wiring wiring) { m_wiring[button] = wiring; }

std::string Base::who() const { return m_kind ? m_kind->movie : (crtLes.empty() ? "Base" : crtLes); }

stage::Node::Ptr Base::named(const std::string& path) const { return findNamed(this, path, who()); }

std::shared_ptr<stage::Clip> Base::namedClip(const std::string& path) const { return findClip(this, path, who()); }

// Numbered screens share one title sound: lbGame followed by 3 gives plain lbGame. Only 1 to 10
// are covered; with 11 the label comes back unchanged.
std::string Base::titleLabel(const std::string& label) {
    if (label == Common::lbTanMi1 || label == Common::lbTanMi2) return Common::lbTanMi;
    for (int n = 1; n <= 10; ++n)
        if (label == std::string(Common::lbGame) + std::to_string(n)) return Common::lbGame;
    return label;
}

std::string Base::lowerCase(const std::string& label) {
    std::string out = label;
    // std::tolower is undefined for negative values, hence the unsigned char. "TanMi2" becomes
    // "tanmi2".
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Only the screen's own label is shortened; a label passed in is used as it stands.
void Base::PlayTitle(bool play, const std::string& label) {
    common->PlayTitle(play, label.empty() ? titleLabel(crtLes) : label);
}

// The label is not shortened here, so the two explore screens share a title but have an intro
// each.
void Base::PlayIntro(bool play, const std::string& label) { common->PlayIntro(play, label.empty() ? crtLes : label); }

void Base::PlayDJ() { common->PlayDJ(); }

void Base::BackToMenu() { common->Back(this); }

void Base::ShowCheer(bool result) { common->ShowCheer(result, this, childByName(btnCheck).get()); }

void Base::init() {
    if (m_started) return;
    // Set before anything else, so that another Added event cannot wire the buttons twice.
    m_started = true;
    removeListener(m_waitForDisplay);
    if (stage()) common->attach(*stage());
    // Must precede PlayTitle, which takes its label from crtLes when none is given.
    if (m_kind) crtLes = m_kind->label;
    InitEvents();
    PlayTitle(m_kind && m_kind->title);
    InitGame();
}

void Base::InitEvents() {
    for (const char* name : standardButtons) {
        const Wiring w = wiring(name);
        if (w == Wiring::None) continue;
        auto btn = childByName(name);
        if (!btn) {
            // A missing Optional button is passed over silently; only a Required one is reported.
            if (w == Wiring::Required) common->trace(who() + ": no object \"" + name + "\"");
            continue;
        }
        // A strong pointer in the handler would make a cycle, since the screen owns the button
        // that holds the handler.
        std::weak_ptr<stage::Node> weak = weak_from_this();
        const std::string n = name;
        if (n == btnRestart) {
            AddBtnEvent(btn, [weak] {
                if (auto self = weak.lock()) static_cast<Base&>(*self).Restart();
            });
        } else if (n == btnCheck) {
            AddBtnEvent(btn, [weak] {
                if (auto self = weak.lock()) static_cast<Base&>(*self).Check();
            });
        } else if (n == btnPrev) {
            AddBtnEvent(btn, {}, m_kind ? m_kind->prev : "");
        } else if (n == btnNext) {
            AddBtnEvent(btn, {}, m_kind ? m_kind->next : "");
        } else {
            AddBtnEvent(btn);
        }
    }
}

// operation is used for restart and check only, and target for previous and next only; for the
// other buttons both are ignored.
void Base::AddBtnEvent(const stage::Node::Ptr& btn, std::function<void()> operation, const std::string& target) {
    if (!btn) {
        common->trace(who() + ": AddBtnEvent without a button (skipped)");
        return;
    }
    const std::string name = btn->name();
    std::function<void(Base&, stage::Event&)> onClick;
    if (name == btnIntro) {
        onClick = [](Base& self, stage::Event& e) { self.toggleIntro(e.currentNode()); };
    } else if (name == btnReturn) {
        onClick = [](Base& self, stage::Event&) { self.BackToMenu(); };
    } else if (name == btnRestart) {
        onClick = [operation](Base& self, stage::Event&) {
            // Plays before the operation, so that a Restart which silences the channel can cut
            // this sound; the other way round it would be heard after the reset.
            self.PlayDJ();
            if (operation) operation();
        };
    } else if (name == btnCheck) {
        onClick = [operation](Base&, stage::Event&) {
            if (operation) operation();
        };
    } else if (name == btnNext || name == btnPrev) {
        onClick = [target](Base& self, stage::Event&) {
            if (target.empty()) {
                self.common->trace("url is empty");
                return;
            }
            self.common->LoadGameOrTanmi(lowerCase(target), &self);
        };
    } else {
        common->trace(who() + ": AddBtnEvent: \"" + name + "\" is not a standard button (skipped)");
        return;
    }
    listen(*btn, stage::events::Click, *this, onClick);
}

void Base::toggleIntro(stage::Node* btn) {
    // A button that is not a clip has no frame to hold the state, so each click on it starts the
    // intro.
    auto* clip = btn && btn->kind() == stage::NodeKind::Clip ? static_cast<stage::Clip*>(btn) : nullptr;
    // The toggle's state is the button's frame alone: frame 1 is idle.
    if (!clip || clip->currentFrame() == 1) {
        PlayIntro(true);
        if (clip) clip->showFrame(2);
    } else {
        // clip cannot be null here, as the test above sends a null the other way. A first click
        // moves the button from frame 1 to 2, the second back to 1.
        PlayIntro(false);
        clip->showFrame(1);
    }
}

// Optional buttons are left out, so a movie may lack them; a screen that needs one names it in
// alsoWired, where duplicates are dropped.
void Base::declareScreen(const ScreenKind& kind, MovieNeeds& needs, const std::vector<std::string>& alsoWired) {
    auto wired = kind.buttons;
    for (const auto& b : alsoWired)
        if (std::find(wired.begin(), wired.end(), b) == wired.end()) wired.push_back(b);
    for (const auto& b : wired) {
        NeededObject o;
        o.path = b;
        // toggleIntro shows frame 2 while the intro is on.
        if (b == btnIntro) o.minFrames = 2;
        needs.objects.push_back(o);
    }
    auto has = [&](const char* b) { return std::find(wired.begin(), wired.end(), b) != wired.end(); };
    // Goes through titleLabel just as PlayTitle does, so the file listed is the one that will be
    // asked for.
    if (kind.title) needs.sounds.push_back("../Shared/Sounds/" + titleLabel(kind.label) + "_Title.mp3");
    if (has(btnIntro)) needs.sounds.push_back("Sounds/" + kind.label + "_Intro.mp3");
    if (has(btnRestart)) needs.sounds.push_back("../Shared/Sounds/Sd_DJ.mp3");
}

}  // namespace Tovrane
