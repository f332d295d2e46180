/*
 * Judges a game screen as it stands and collects a fault for each broken rule, so one call can
 * report several. Touched objects come first, then the piece and slot pairs, then the screen's own
 * check. Sizes and positions are compared in stage units.
 */
#include "GameRules.h"

#include <cmath>
#include <sstream>

#include "stage/scene/Clip.h"
#include "stage/scene/Stage.h"

namespace checker {

namespace {

constexpr double Finger = 64;       // stage units each way
constexpr double EdgeMargin = 24;   // the safe area's margin
constexpr double StageWidth = 1280;
constexpr double StageHeight = 720;

std::string number(double v) {
    std::ostringstream s;
    s << std::lround(v);
    return s.str();
}

// A node's x and y are in its parent's space, so the parent does the mapping; without a parent
// they are taken as stage units already.
stage::Point originOf(const stage::Node& n) {
    return n.parent() ? n.parent()->localToStage({n.x(), n.y()}) : stage::Point{n.x(), n.y()};
}

}  // namespace

std::vector<GameFault> checkGameRules(stage::Clip& shown, const Tovrane::MovieNeeds& needs) {
    std::vector<GameFault> faults;
    for (const std::string& path : needs.touched) {
        auto node = shown.find(path);
        if (!node || !node->visible()) continue;  // a missing object is the needs' gap
        if (node->kind() != stage::NodeKind::Clip) {
            faults.push_back({path, "is a picture, not a clip: the code that makes it respond cannot take it"});
            continue;
        }
        const stage::Rect b = node->boundsIn(nullptr);
        // Tested before the size, so that an object drawing nothing gets one fault and not two.
        if (b.empty()) {
            faults.push_back({path, "draws nothing, so a finger cannot find it"});
            continue;
        }
        // One short side is enough: 200 x 40 fails. The text rounds, so a width of 63.6 fails yet
        // reads as 64.
        if (b.width < Finger || b.height < Finger)
            faults.push_back({path, "is " + number(b.width) + " x " + number(b.height) +
                                        " stage units; a finger needs at least 64 x 64"});
    }
    stage::Stage* st = shown.stage();
    for (const auto& s : needs.slots) {
        auto piece = shown.find(s.piece);
        auto slot = shown.find(s.slot);
        if (!piece || !slot) continue;
        const stage::Rect box = slot->boundsIn(nullptr);
        if (box.empty()) {
            faults.push_back({s.slot, "draws nothing, so no piece can be brought to it"});
            continue;
        }
        if (box.contains(originOf(*piece)))
            faults.push_back({s.piece, "starts in its slot " + s.slot + ": the answer is given away"});
        // A piece lands by its origin: some point of the slot's box must lie where a finger can carry it.
        const double x0 = std::max(box.x, EdgeMargin), x1 = std::min(box.right(), StageWidth - EdgeMargin);
        const double y0 = std::max(box.y, EdgeMargin), y1 = std::min(box.bottom(), StageHeight - EdgeMargin);
        // A slot from x 1260 to 1300 gives x0 = 1260 and x1 = 1256, hence a fault. Touching the
        // margin at a single point still passes.
        if (x0 > x1 || y0 > y1)
            faults.push_back({s.slot, "lies where no finger can bring " + s.piece + " (" + number(box.x) + "," +
                                          number(box.y) + " to " + number(box.right()) + "," + number(box.bottom()) +
                                          ")"});
        if (st && !st->reachablePoint(*piece, true))
            faults.push_back({s.piece, "cannot be pressed (hidden, covered or off the stage)"});
    }
    if (needs.untouchedVerdict) {
        const auto passes = needs.untouchedVerdict(shown);
        // A verdict without a value reports nothing.
        if (passes && *passes) faults.push_back({"-", "passes its check untouched: the child has nothing to do"});
    }
    return faults;
}

}  // namespace checker
