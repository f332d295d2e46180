#pragma once

#include <string>
#include <vector>

namespace stage {
class Clip;
class Stage;
}  // namespace stage

namespace checker {

// Where the things that a movie's animations move come to rest.
//
// Every outermost clip of the loaded movie with more than one frame (the
// buttons aside) is played from each frame a controller or a child's next tap
// can start it at: frame 1, frame 2, its labels, its stop frames and the frames
// after them. It plays with the stage's own ticks, the clips inside it too,
// until nothing in it plays any more (or for one round of its frames when it
// never stops). Each drawn piece that moved, grew or appeared on the way is
// then judged where it rests, and at the clip's last frame when it plays on
// through it:
//   - none of it is drawn outside the stage;
//   - none of it is drawn over the drawn pixels of a button to keep clear.
// On the way a piece may leave the stage (a drive off and in again) and pass
// over a standard button, but not stay over one for longer than MaxPassTicks.
// A piece that still moves once its clip has stopped (smoke that rises for
// ever) rests nowhere: only its way is judged.
struct RestingFault {
    std::string object;  // the path of the drawn piece below the movie's root
    std::string what;
};

struct RestingRules {
    static constexpr int MaxPassTicks = 15;  // a quarter of a second at 60 frames a second
    static constexpr double StageWidth = 1280;
    static constexpr double StageHeight = 720;
    static constexpr double Slack = 1;  // stage units of overlap that count as touching
};

// The buttons that sit in the same places on every screen: the standard
// buttons, and the ones of the menu (its goal star and its way back) and of
// the home screen (its way out) that take those places there.
std::vector<std::string> buttonsKeptClear();

// `root` is a movie shown on `stage` and come to rest. `buttons` are the paths
// below the root of the standard buttons (those absent are ignored); with
// `ownButtons`, the buttons that the movie's controller listens to for taps
// (a screen's cards) are kept clear at rest as well. The run leaves the clips
// where it ends: load the movie again before judging anything else of it.
std::vector<RestingFault> checkRestingPlaces(stage::Stage& stage, stage::Clip& root,
                                             const std::vector<std::string>& buttons, bool ownButtons);

}  // namespace checker
