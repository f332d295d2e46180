#pragma once

#include <string>
#include <vector>

namespace Codes {

// Where a click sends a clip: a frame label, or a frame number when there is no label.
struct Tanmi1Target {
    const char* label = nullptr;
    int frame = 0;
};

// What a click on one of the screen's own buttons does to the clips.
enum class Tanmi1Action {
    SoundOnly,  // nothing: the button only plays its game sound
    Play,       // the clip plays on from the button's target
    Show,       // the clip shows the button's target and stops there
    Exclusive,  // the button's clip plays from frame 2 and every other clip shows frame 1
};

// How Restart leaves the clips.
enum class Tanmi1Reset {
    Nothing,
    FrameOne,        // every clip shows frame 1
    HiddenFrameOne,  // every clip hidden and at frame 1
    Hidden,          // every clip hidden; each keeps the frame it reached
    ShownFrameOne,   // every clip visible and at frame 1
};

// What the screen does to its clips before it wires its buttons.
enum class Tanmi1Prepare { Nothing, HideClips, FrameOne };

// What the screen does once its buttons are wired.
enum class Tanmi1Finish {
    Nothing,
    Restart,          // its own Restart, which leaves the channel alone
    RestartAndTitle,  // its own Restart, which silences the title, then the title again from its start
};

// One variant of the first explore screen. Button k is `buttonPrefix` + k. The
// clips are one clip named `clip` (clipCount 0), or `clip` + k for k below
// clipCount, clip k belonging to button k.
struct Tanmi1Variant {
    int number = 0;
    const char* buttonPrefix = "btnT";
    int buttonCount = 0;
    const char* clip = "mc";
    int clipCount = 0;
    Tanmi1Action action = Tanmi1Action::SoundOnly;
    // The target of button k: targets[k], or targets[0] for every button when
    // there is only one. Exclusive play always plays from frame 2.
    std::vector<Tanmi1Target> targets;
    bool reveal = false;             // the clip is made visible before it plays
    bool chosenOnTop = false;        // exclusive play brings the chosen clip to the top
    bool chosenOnlyVisible = false;  // exclusive play shows the chosen clip and hides the others
    bool gameSound = false;          // button k plays game sound k + 1
    Tanmi1Reset reset = Tanmi1Reset::FrameOne;
    bool resetSilences = false;  // Restart silences the channel, cutting the DJ sound
    Tanmi1Prepare prepare = Tanmi1Prepare::Nothing;
    Tanmi1Finish finish = Tanmi1Finish::Nothing;

    bool singleClip() const { return clipCount == 0 && action != Tanmi1Action::SoundOnly; }
    // The names of the clips, in index order (none for a sound-only variant).
    std::vector<std::string> clipNames() const;
    const Tanmi1Target* targetOf(int button) const;
};

// The variant of that number (1 to 20), or null.
const Tanmi1Variant* tanmi1Variant(int number);

}  // namespace Codes
