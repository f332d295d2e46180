/*
 * Runs a screen whose buttons drive clips and game sounds, with every difference between screens
 * read from one Tanmi1Variant row. InitGame collects the clips into m_mcs and wires the buttons; a
 * click then goes through onButton to act, which hands over to Show or picks a clip and a target
 * for goTo. Restart puts the same clips back as the row says. Without a row InitGame returns
 * before wiring, so the click methods use m_variant untested. declare reads the same row to tell
 * what the movie has to supply.
 */
#include "tanmi1.h"

#include <algorithm>

#include "Tovrane/Named.h"
#include "Tovrane/ScreenKinds.h"

namespace Codes {

namespace {

const Tovrane::ScreenKind& explore() { return *Tovrane::screenKindOf("tanmi1"); }

}  // namespace

tanmi1::tanmi1(const stage::ClipInit& init)
    : Tovrane::Base(init, explore()), m_variant(tanmi1Variant(variant())) {}

void tanmi1::InitGame() {
    if (!m_variant) {
        // A movie without a variant is the bare screen frame; any other number is a content fault.
        if (variant() != 0)
            common->trace(who() + ": there is no variant " + std::to_string(variant()) +
                          "; only the standard buttons work");
        return;
    }
    const Tanmi1Variant& v = *m_variant;
    // A clip that is not found still takes its place as a null, so clip k stays with button k; the
    // loops over m_mcs skip such entries.
    for (const auto& name : v.clipNames()) m_mcs.push_back(namedClip(name));
    for (const auto& mc : m_mcs) {
        if (!mc) continue;
        // Variants 9 and 11 are prepared here and not by Restart, which would also silence the
        // title already started by init().
        if (v.prepare == Tanmi1Prepare::HideClips) mc->setVisible(false);
        if (v.prepare == Tanmi1Prepare::FrameOne) mc->showFrame(1);
    }
    for (int k = 0; k < v.buttonCount; ++k) {
        auto btn = named(v.buttonPrefix + std::to_string(k));
        if (!btn) continue;
        Tovrane::listen(*btn, stage::events::Click, *this,
                        [k](tanmi1& self, stage::Event&) { self.onButton(k); });
    }
    if (v.finish == Tanmi1Finish::Nothing) return;
    Restart();
    // The Restart above has silenced the title that the screen started with;
    // it starts again, so that it is heard from its beginning.
    if (v.finish == Tanmi1Finish::RestartAndTitle) PlayTitle(true, Tovrane::Common::lbTanMi);
}

void tanmi1::Restart() {
    if (!m_variant) return;
    const Tanmi1Variant& v = *m_variant;
    // After a click on the restart button the base has just called PlayDJ, so this call has to
    // come after it to cut that sound.
    if (v.resetSilences) common->PlayGameSd(false, crtLes);
    for (const auto& mc : m_mcs) {
        if (!mc) continue;
        switch (v.reset) {
            case Tanmi1Reset::Nothing: break;
            case Tanmi1Reset::FrameOne: mc->showFrame(1); break;
            case Tanmi1Reset::HiddenFrameOne:
                mc->setVisible(false);
                mc->showFrame(1);
                break;
            // Variant 9 can keep the frame it reached, as its buttons reveal the clip and play it
            // from frame 2 anyway.
            case Tanmi1Reset::Hidden: mc->setVisible(false); break;
            case Tanmi1Reset::ShownFrameOne:
                mc->setVisible(true);
                mc->showFrame(1);
                break;
        }
    }
}

// Sounds count from 1 while buttons count from 0: button 0 plays game sound 1. The sound follows
// act even when act found no clip to move.
void tanmi1::onButton(int k) {
    act(k);
    if (m_variant->gameSound) common->PlayGameSd(true, crtLes, k + 1);
}

void tanmi1::act(int k) {
    const Tanmi1Variant& v = *m_variant;
    switch (v.action) {
        case Tanmi1Action::SoundOnly: return;
        case Tanmi1Action::Exclusive: Show(k); return;
        case Tanmi1Action::Play:
        case Tanmi1Action::Show: break;
    }
    // Variant 4 has one clip, so button 2 sends m_mcs[0] to lb3; variant 10 has two, so button 1
    // sends m_mcs[1] to its only target, lb0.
    const std::size_t at = v.singleClip() ? 0 : static_cast<std::size_t>(k);
    const Tanmi1Target* target = v.targetOf(k);
    if (at >= m_mcs.size() || !m_mcs[at] || !target) return;
    stage::Clip& mc = *m_mcs[at];
    if (v.reveal) mc.setVisible(true);
    goTo(mc, *target, v.action == Tanmi1Action::Play);
}

// Clicking the same button again starts its clip over from frame 2. With k = -1 no index matches,
// so all clips go to frame 1.
void tanmi1::Show(int k) {
    const Tanmi1Variant& v = *m_variant;
    for (std::size_t j = 0; j < m_mcs.size(); ++j) {
        const auto& mc = m_mcs[j];
        if (!mc) continue;
        const bool chosen = static_cast<int>(j) == k;
        if (v.chosenOnlyVisible) mc->setVisible(chosen);
        if (chosen) {
            mc->playFrom(2);
            if (v.chosenOnTop) common->SetTop(mc.get());
        } else {
            mc->showFrame(1);
        }
    }
}

void tanmi1::goTo(stage::Clip& mc, const Tanmi1Target& target, bool play) {
    // The label decides first; a label target carries frame 0, which is not read then.
    if (target.label) {
        if (play)
            mc.playFrom(target.label);
        else
            mc.showFrame(target.label);
    } else if (play) {
        mc.playFrom(target.frame);
    } else {
        mc.showFrame(target.frame);
    }
}

void tanmi1::declare(int variant, Tovrane::MovieNeeds& needs) {
    Base::declareScreen(explore(), needs);
    const Tanmi1Variant* v = tanmi1Variant(variant);
    if (!v) return;
    for (int k = 0; k < v->buttonCount; ++k) {
        Tovrane::NeededObject btn;
        btn.path = v->buttonPrefix + std::to_string(k);
        needs.objects.push_back(btn);
    }
    // Every clip of a variant is sent to the same kinds of targets: exclusive play
    // to frame 2, the others to their buttons' labels and frames.
    Tovrane::NeededObject look;
    if (v->action == Tanmi1Action::Exclusive) look.minFrames = 2;
    // Variant 7's frames 2 and 3 end as minFrames 3; variant 4 adds three labels and leaves
    // minFrames alone.
    for (const auto& t : v->targets) {
        if (t.label)
            look.labels.push_back(t.label);
        else
            look.minFrames = std::max(look.minFrames, t.frame);
    }
    for (const auto& name : v->clipNames()) {
        look.path = name;
        needs.objects.push_back(look);
    }
    if (v->gameSound)
        for (int k = 1; k <= v->buttonCount; ++k)
            needs.sounds.push_back("Sounds/" + std::string(explore().label) + "_Sd" + std::to_string(k) +
                                   ".mp3");
    // declareScreen may already have listed this title for the screen kind, so it is added only if
    // absent.
    const std::string title = "../Shared/Sounds/" + std::string(Tovrane::Common::lbTanMi) + "_Title.mp3";
    if (v->finish == Tanmi1Finish::RestartAndTitle &&
        std::find(needs.sounds.begin(), needs.sounds.end(), title) == needs.sounds.end())
        needs.sounds.push_back(title);
}

}  // namespace Codes
