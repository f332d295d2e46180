#include "RestingPlaces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "VolumeLayout.h"
#include "stage/movie/MovieData.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Event.h"
#include "stage/scene/Stage.h"

namespace checker {

namespace {

using Rules = RestingRules;

constexpr int SettleTicks = 240;  // after the clip stops, for the clips inside it to stop too
constexpr double Moved = 0.5;     // stage units a piece must shift or grow by to count as moved
constexpr double Seen = 0.05;     // the alpha below which a piece is not seen
constexpr double Thin = 1;        // a piece thinner than this (scaled to nothing) is not seen

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

std::string rectText(const stage::Rect& r) {
    return number(r.x) + "," + number(r.y) + " to " + number(r.right()) + "," + number(r.bottom());
}

std::string seconds(int ticks) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", ticks / 60.0);
    return buf;
}

// The path of `node` below `root`, by names ("#3" for an unnamed child, by its index).
std::string pathOf(const stage::Node& node, const stage::Node& root) {
    std::vector<std::string> parts;
    for (const stage::Node* n = &node; n && n != &root; n = n->parent()) {
        std::string part = n->name();
        if (part.empty() && n->parent()) {
            const auto& siblings = n->parent()->children();
            for (std::size_t i = 0; i < siblings.size(); ++i)
                if (siblings[i].get() == n) part = "#" + std::to_string(i);
        }
        parts.push_back(part);
    }
    std::string out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += (out.empty() ? "" : "/") + *it;
    return out;
}

bool sameRect(const stage::Rect& a, const stage::Rect& b) {
    return std::abs(a.x - b.x) <= Moved && std::abs(a.y - b.y) <= Moved &&
           std::abs(a.width - b.width) <= Moved && std::abs(a.height - b.height) <= Moved;
}

bool anyPlaying(const stage::Node& node) {
    if (node.kind() == stage::NodeKind::Clip && static_cast<const stage::Clip&>(node).isPlaying())
        return true;
    return std::any_of(node.children().begin(), node.children().end(),
                       [](const auto& c) { return anyPlaying(*c); });
}

// What a clip draws at one moment: each seen piece (shape or text) by its path.
struct Piece {
    stage::Rect bounds;  // in stage units
    std::shared_ptr<const stage::Node> node;
};
using Pieces = std::map<std::string, Piece>;

void collectPieces(const std::shared_ptr<const stage::Node>& node, const stage::Node& root, double alpha,
                   const std::set<const stage::Node*>& skip, Pieces& out) {
    if (!node->visible() || skip.count(node.get())) return;
    alpha *= node->alpha();
    if (alpha < Seen) return;
    if (node->kind() == stage::NodeKind::Shape || node->kind() == stage::NodeKind::Text) {
        stage::Rect r = node->stageMatrix().applyToRect(node->ownBounds());
        if (!r.empty() && r.width >= Thin && r.height >= Thin) out[pathOf(*node, root)] = Piece{r, node};
    }
    for (const auto& c : node->children()) collectPieces(c, root, alpha, skip, out);
}

// A point of `region` (stage units) where `piece` draws, on drawn pixels of `under` too when
// one is given: bounds are the art's whole box, and a round ball's corners are empty.
std::optional<stage::Point> drawnPoint(const stage::Node& piece, const stage::Rect& region,
                                       const stage::Node* under) {
    if (region.empty() || region.width <= Rules::Slack || region.height <= Rules::Slack) return std::nullopt;
    const stage::Matrix toStage = piece.stageMatrix();
    if (!toStage.invertible()) return std::nullopt;
    const stage::Matrix toLocal = toStage.inverted();
    constexpr int Steps = 24;
    for (int i = 0; i < Steps; ++i)
        for (int j = 0; j < Steps; ++j) {
            stage::Point p{region.x + region.width * (i + 0.5) / Steps,
                           region.y + region.height * (j + 0.5) / Steps};
            if (!piece.hitOwnPixels(toLocal.apply(p))) continue;
            if (under && !under->hitTest(p, true)) continue;
            return p;
        }
    return std::nullopt;
}

stage::Rect intersection(const stage::Rect& a, const stage::Rect& b) {
    if (a.empty() || b.empty()) return {};
    const double l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    const double r = std::min(a.right(), b.right()), btm = std::min(a.bottom(), b.bottom());
    if (r <= l || btm <= t) return {};
    return stage::Rect{l, t, r - l, btm - t};
}

// The parts of `r` outside the stage: left, right, above and below it.
std::vector<stage::Rect> outsideStage(const stage::Rect& r) {
    constexpr double W = Rules::StageWidth, H = Rules::StageHeight, Far = 1e6;
    std::vector<stage::Rect> out;
    for (const stage::Rect& side :
         {stage::Rect{-Far, -Far, Far, 2 * Far}, stage::Rect{W, -Far, Far, 2 * Far},
          stage::Rect{-Far, -Far, 2 * Far, Far}, stage::Rect{-Far, H, 2 * Far, Far}}) {
        stage::Rect part = intersection(r, side);
        if (!part.empty()) out.push_back(part);
    }
    return out;
}

double alphaAbove(const stage::Node& node) {
    double a = 1;
    for (const stage::Node* n = node.parent(); n; n = n->parent()) {
        if (!n->visible()) return 0;
        a *= n->alpha();
    }
    return a;
}

std::vector<int> stopFrames(const stage::Clip& clip) {
    std::vector<int> out;
    if (const stage::SymbolDef* def = clip.symbol())
        for (const auto& [frame, actions] : def->actions)
            if (std::any_of(actions.begin(), actions.end(), [](const stage::FrameAction& a) {
                    return a.kind == stage::FrameAction::Kind::Stop;
                }))
                out.push_back(frame);
    return out;
}

// The frames a clip can be started at: by a controller (its first frames and labels)
// or by a child's next tap after it stopped (the frame after each stop).
std::vector<int> startFrames(const stage::Clip& clip) {
    const int n = clip.frameCount();
    std::set<int> starts{1};
    if (n >= 2) starts.insert(2);
    if (const stage::SymbolDef* def = clip.symbol()) {
        for (const auto& [label, frame] : def->labels) starts.insert(frame);
    }
    for (int frame : stopFrames(clip)) {
        starts.insert(frame);
        starts.insert(frame + 1);
    }
    std::vector<int> out;
    for (int f : starts)
        if (f >= 1 && f <= n) out.push_back(f);
    return out;
}

class Judge {
public:
    Judge(stage::Stage& stage, stage::Clip& root, const std::vector<std::string>& buttons, bool ownButtons)
        : m_stage(stage), m_root(root) {
        for (const std::string& name : buttons) {
            auto node = find(name);
            if (!node) continue;
            m_skip.insert(node.get());
            if (node->visible()) addButton(name, node, true);
        }
        if (ownButtons) collectTapped(m_root);
    }

    std::vector<RestingFault> run() {
        std::vector<stage::Clip*> clips;
        collectClips(m_root, clips);
        for (stage::Clip* clip : clips) judgeClip(*clip);
        return m_faults;
    }

private:
    struct Button {
        std::string name;
        std::shared_ptr<const stage::Node> node;
        stage::Rect bounds;
        bool standard = false;  // kept clear on the way too, not only at rest
    };

    // One moment of a piece's way: where it is and which standard buttons it covers.
    struct Step {
        stage::Rect bounds;
        std::vector<bool> over;
    };

    void addButton(const std::string& name, const std::shared_ptr<const stage::Node>& node, bool standard) {
        stage::Rect r = node->boundsIn(nullptr);
        if (!r.empty()) m_buttons.push_back(Button{name, node, r, standard});
    }

    std::shared_ptr<const stage::Node> find(const std::string& path) const {
        std::shared_ptr<const stage::Node> at;
        const stage::Node* in = &m_root;
        std::size_t start = 0;
        while (in) {
            std::size_t slash = path.find('/', start);
            at = in->childByName(
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            in = at.get();
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return at;
    }

    // The buttons the screen's controller listens to for taps (its cards): nothing may
    // come to rest on them either. Returns whether `node` holds a clip with frames, a
    // thing that moves, which is judged and not kept clear.
    bool collectTapped(const stage::Node& node) {
        if (m_skip.count(&node)) return false;
        bool moves =
            node.kind() == stage::NodeKind::Clip && static_cast<const stage::Clip&>(node).frameCount() > 1;
        for (const auto& c : node.children()) {
            const bool inside = collectTapped(*c);
            if (!inside && c->visible() && c->hasListener(stage::events::Click) && !m_skip.count(c.get())) {
                addButton(pathOf(*c, m_root), c, false);
                m_skip.insert(c.get());
            }
            moves = inside || moves;
        }
        return moves;
    }

    // The outermost clips with frames of their own; what plays inside them plays with them.
    void collectClips(stage::Node& node, std::vector<stage::Clip*>& out) {
        if (m_skip.count(&node)) return;
        if (node.kind() == stage::NodeKind::Clip && static_cast<stage::Clip&>(node).frameCount() > 1) {
            out.push_back(static_cast<stage::Clip*>(&node));
            return;
        }
        for (const auto& c : node.children()) collectClips(*c, out);
    }

    Pieces piecesOf(const stage::Clip& clip) const {
        Pieces p;
        collectPieces(std::static_pointer_cast<const stage::Node>(clip.shared_from_this()), m_root,
                      alphaAbove(clip), m_skip, p);
        return p;
    }

    bool covers(const Piece& piece, const Button& b) const {
        return drawnPoint(*piece.node, intersection(piece.bounds, b.bounds), b.node.get()).has_value();
    }

    void fault(const std::string& piece, const std::string& key, const std::string& what) {
        if (!m_reported.insert(piece + "\n" + key).second) return;
        m_faults.push_back(RestingFault{piece, what});
    }

    // Where a moved piece shows at a moment its clip holds still (`how`: "comes to rest") or
    // ends a round: in the stage, off the buttons.
    void judgeStill(const std::string& name, const Piece& piece, const std::string& how,
                    const std::string& when) {
        for (const stage::Rect& part : outsideStage(piece.bounds))
            if (auto p = drawnPoint(*piece.node, part, nullptr)) {
                fault(name, "out",
                      how + " outside the 1280 x 720 stage (" + rectText(piece.bounds) + ", drawn at " +
                          number(p->x) + "," + number(p->y) + ") " + when);
                break;
            }
        for (const Button& b : m_buttons)
            if (covers(piece, b))
                fault(name, "over " + b.name,
                      how + " over " + b.name + " (" + rectText(piece.bounds) + ", the button " +
                          rectText(b.bounds) + ") " + when);
    }

    void judgeClip(stage::Clip& clip) {
        // A clip that the screen hides until a tap is judged as the tap shows it.
        if (!clip.visible()) clip.setVisible(true);
        const int frames = clip.frameCount();
        const std::string name = pathOf(clip, m_root);
        const std::string who = name.empty() ? "the movie" : name;
        for (int start : startFrames(clip)) {
            const std::string from = "when " + who + " plays from frame " + std::to_string(start);
            const Pieces before = piecesOf(clip);
            std::map<std::string, std::vector<Step>>
                path;  // per piece, one step a tick (empty bounds: not seen)
            std::set<std::string> changed;
            auto observe = [&](int tick) {
                Pieces now = piecesOf(clip);
                for (const auto& [piece, at] : now) {
                    auto& trail = path[piece];
                    trail.resize(static_cast<std::size_t>(tick), Step{});
                    Step step{at.bounds, {}};
                    for (const Button& b : m_buttons) step.over.push_back(b.standard && covers(at, b));
                    trail.push_back(std::move(step));
                    auto was = before.find(piece);
                    if (was == before.end() || !sameRect(was->second.bounds, at.bounds))
                        changed.insert(piece);
                }
                for (const auto& [piece, at] : before)
                    if (!now.count(piece)) changed.insert(piece);
                return now;
            };
            clip.playFrom(start);
            Pieces now = observe(0);
            // A clip without a stop goes round and round: one round shows every frame. One
            // with stops may wrap round once before it meets one. Once it stops, the clips
            // inside it get a while to stop too.
            const int rounds = stopFrames(clip).empty() ? frames : 2 * frames;
            int tick = 0, stoppedAt = clip.isPlaying() ? -1 : 0;
            while (anyPlaying(clip)) {
                if (clip.isPlaying() && tick >= rounds) break;
                if (stoppedAt >= 0 && tick >= stoppedAt + SettleTicks) break;
                m_stage.tick();
                ++tick;
                now = observe(tick);
                if (stoppedAt < 0 && !clip.isPlaying()) stoppedAt = tick;
                // Passing its last frame on the way round: that frame is judged as it shows.
                if (clip.currentFrame() == frames && clip.isPlaying())
                    for (const auto& [piece, at] : now)
                        if (changed.count(piece))
                            judgeStill(piece, at, "ends its round",
                                       "at the last frame (" + std::to_string(frames) + ") " + from);
            }
            const bool rests = !clip.isPlaying();
            // What still moves once the clip has stopped (smoke that rises for ever) does not
            // rest anywhere: the way it goes is judged, not one moment of it.
            const bool settled = !anyPlaying(clip);
            auto stillNow = [&](const std::string& piece) {
                const auto& trail = path[piece];
                return settled || trail.size() < 2 ||
                       sameRect(trail[trail.size() - 1].bounds, trail[trail.size() - 2].bounds);
            };
            std::set<std::string> restingOver;  // piece and button, judged at rest already
            if (rests)
                for (const auto& [piece, at] : now)
                    if (changed.count(piece) && stillNow(piece)) {
                        judgeStill(piece, at, "comes to rest",
                                   "at frame " + std::to_string(clip.currentFrame()) + " " + from);
                        for (const Button& b : m_buttons)
                            if (covers(at, b)) restingOver.insert(piece + "\n" + b.name);
                    }
            for (const auto& [piece, trail] : path) {
                if (!changed.count(piece)) continue;
                for (std::size_t k = 0; k < m_buttons.size(); ++k) {
                    const Button& b = m_buttons[k];
                    // Resting over it is the fault already said; this is about the way there.
                    if (!b.standard || restingOver.count(piece + "\n" + b.name) ||
                        m_reported.count(piece + "\nover " + b.name))
                        continue;
                    int longest = 0, run = 0, end = 0;
                    for (std::size_t t = 0; t < trail.size(); ++t) {
                        run = k < trail[t].over.size() && trail[t].over[k] ? run + 1 : 0;
                        if (run > longest) {
                            longest = run;
                            end = static_cast<int>(t);
                        }
                    }
                    if (longest > Rules::MaxPassTicks)
                        fault(piece, "pass " + b.name,
                              "stays over " + b.name + " for " + seconds(longest) + " s on its way (ticks " +
                                  std::to_string(end - longest + 1) + " to " + std::to_string(end) + ") " +
                                  from + "; passing a button may take " + seconds(Rules::MaxPassTicks) +
                                  " s at most");
                }
            }
        }
    }

    stage::Stage& m_stage;
    stage::Clip& m_root;
    std::set<const stage::Node*> m_skip;
    std::vector<Button> m_buttons;
    std::vector<RestingFault> m_faults;
    std::set<std::string> m_reported;
};

}  // namespace

std::vector<std::string> buttonsKeptClear() {
    std::vector<std::string> list = VolumeLayout::standardButtons();
    for (const char* n : {"mubiao", "btnBack", "btnExit"}) list.push_back(n);
    return list;
}

std::vector<RestingFault> checkRestingPlaces(stage::Stage& stage, stage::Clip& root,
                                             const std::vector<std::string>& buttons, bool ownButtons) {
    return Judge(stage, root, buttons, ownButtons).run();
}

}  // namespace checker
