/*
 * Runs the timelines of clips and builds the nodes they show. Ticks (advance) and jumps
 * (showFrame, playFrom) all end in enterFrame, which brings the layers up to date, starts the
 * frame's sounds, runs its actions, then its scripts and at last onFrameEntered. Updating layers
 * may create child clips through instantiatePlacement and instantiateSymbol, and these enter their
 * own frame 1 at once, so a whole subtree is built by recursion. All clips of one loaded movie
 * share its MovieInstance, which gives them the data, the stage and the unloaded flag.
 */
#include "stage/scene/Clip.h"

#include <algorithm>
#include <cmath>

#include "stage/scene/Shape.h"
#include "stage/scene/Stage.h"
#include "stage/scene/TextField.h"

namespace stage {

namespace {

// How many enterFrame calls of one clip may be active at once. Two frames whose actions jump to
// each other would otherwise recurse without end.
constexpr int MaxJumpNesting = 16;

// Maps progress 0..1 to 0..1. At 0.5, In gives 0.25 and Out 0.75; the two halves of InOut meet at
// 0.5.
double ease(Ease e, double t) {
    switch (e) {
        case Ease::In: return t * t;
        case Ease::Out: return t * (2 - t);
        case Ease::InOut: return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
        default: return t;
    }
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Turns the shorter way round. From 350 to 10 the difference is -340, which becomes 20, so halfway
// is 360 and not 180. The result is not brought back into 0..360.
double lerpDegrees(double a, double b, double t) {
    double d = std::fmod(b - a, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return a + d * t;
}

// Decides whether two keyframes move one node or place two. Position, scale, color and the like
// are left out, since they may change during a node's life.
bool sameObject(const Placement& a, const Placement& b) {
    return a.kind == b.kind && a.name == b.name && a.ref == b.ref;
}

NodeTransform transformOf(const Placement& p) {
    return NodeTransform{p.x, p.y, p.scaleX, p.scaleY, p.rotation, p.alpha, p.visible, p.color};
}

NodeTransform interpolate(const Placement& a, const Placement& b, double t) {
    // Starting from a keeps what is not blended: visible holds its value until the next keyframe.
    NodeTransform r = transformOf(a);
    r.x = lerp(a.x, b.x, t);
    r.y = lerp(a.y, b.y, t);
    r.scaleX = lerp(a.scaleX, b.scaleX, t);
    r.scaleY = lerp(a.scaleY, b.scaleY, t);
    r.rotation = lerpDegrees(a.rotation, b.rotation, t);
    r.alpha = lerp(a.alpha, b.alpha, t);
    const ColorSetting &ca = a.color, &cb = b.color;
    r.color.multiply.red = lerp(ca.multiply.red, cb.multiply.red, t);
    r.color.multiply.green = lerp(ca.multiply.green, cb.multiply.green, t);
    r.color.multiply.blue = lerp(ca.multiply.blue, cb.multiply.blue, t);
    r.color.multiply.alpha = lerp(ca.multiply.alpha, cb.multiply.alpha, t);
    r.color.add.red = lerp(ca.add.red, cb.add.red, t);
    r.color.add.green = lerp(ca.add.green, cb.add.green, t);
    r.color.add.blue = lerp(ca.add.blue, cb.add.blue, t);
    r.color.add.alpha = lerp(ca.add.alpha, cb.add.alpha, t);
    return r;
}

// The keyframe in force at `frame`: the last one at or before it, or -1.
int keyAt(const Layer& layer, int frame) {
    // Needs the keys sorted by frame. With keys at 1, 10 and 20, frame 12 finds the key at 20 and
    // steps back to index 1.
    auto it = std::upper_bound(layer.keys.begin(), layer.keys.end(), frame,
                               [](int f, const Keyframe& k) { return f < k.frame; });
    return static_cast<int>(it - layer.keys.begin()) - 1;
}

// The first keyframe of the run of keyframes placing the same object as `k`.
int runStart(const Layer& layer, int k) {
    while (k > 0 && !layer.keys[static_cast<std::size_t>(k - 1)].empty &&
           sameObject(layer.keys[static_cast<std::size_t>(k - 1)].place, layer.keys[static_cast<std::size_t>(k)].place))
        --k;
    return k;
}

}  // namespace

Clip::Clip() : Node(NodeKind::Clip) {}

Clip::Clip(const ClipInit& init)
    : Node(NodeKind::Clip), m_movie(init.movie), m_symbol(init.symbol), m_depth(init.depth) {
    // One state per layer, at the same index as in the symbol. Frame 1 is not entered here but by
    // instantiateSymbol, once the object is complete: a virtual call from this constructor would
    // not reach a derived class.
    if (m_symbol) m_layers.resize(m_symbol->layers.size());
}

Clip::~Clip() = default;

int Clip::frameCount() const { return m_symbol ? std::max(1, m_symbol->frames) : 1; }

std::string Clip::currentLabel() const {
    if (!m_symbol) return {};
    for (auto& [label, frame] : m_symbol->labels)
        if (frame == m_frame) return label;
    return {};
}

// Frames count from 1, which leaves 0 free to mean no such label.
int Clip::frameOfLabel(const std::string& label) const {
    if (!m_symbol) return 0;
    auto it = m_symbol->labels.find(label);
    return it == m_symbol->labels.end() ? 0 : it->second;
}

// A clip that is still being built has no parent to give it a stage, so its movie's stage stands
// in.
Stage* Clip::anyStage() const {
    if (stage()) return stage();
    return m_movie ? m_movie->stage : nullptr;
}

void Clip::trace(const std::string& line) const {
    if (Stage* s = anyStage()) s->trace().write(line);
}

void Clip::holdFirstFrame() {
    Stage* s = anyStage();
    // With advancePass() at 7 the hold becomes 8, and advance() leaves the frame alone while the
    // number is 8. No hold is set during a pass.
    if (s && !s->advancing()) m_holdPass = s->advancePass() + 1;
}

void Clip::play() { m_playing = true; }
void Clip::stop() { m_playing = false; }

void Clip::showFrame(int frame) {
    if (frame < 1 || frame > frameCount()) {
        trace("clip " + name() + ": no frame " + std::to_string(frame));
        return;
    }
    // Set before entering, so that a play action on the frame itself can start the clip again;
    // playFrom likewise lets a stop action win.
    m_playing = false;
    enterFrame(frame);
}

void Clip::showFrame(const std::string& label) {
    int f = frameOfLabel(label);
    if (f == 0) {
        trace("clip " + name() + ": no label \"" + label + "\"");
        return;
    }
    showFrame(f);
}

void Clip::playFrom(int frame) {
    if (frame < 1 || frame > frameCount()) {
        trace("clip " + name() + ": no frame " + std::to_string(frame));
        return;
    }
    m_playing = true;
    holdFirstFrame();
    enterFrame(frame);
}

void Clip::playFrom(const std::string& label) {
    int f = frameOfLabel(label);
    if (f == 0) {
        trace("clip " + name() + ": no label \"" + label + "\"");
        return;
    }
    playFrom(f);
}

void Clip::stopAll() {
    m_playing = false;
    for (auto& c : children())
        if (c->kind() == NodeKind::Clip) static_cast<Clip&>(*c).stopAll();
}

void Clip::addFrameScript(int frame, std::function<void()> fn) {
    // Empty functions are dropped here because enterFrame calls each script without a check.
    // Scripts of one frame run in the order they were added.
    if (fn) m_scripts[frame].push_back(std::move(fn));
}

bool Clip::advance() {
    if (!m_playing || (m_movie && m_movie->unloaded)) return false;
    int total = frameCount();
    // A single frame is not entered again at each tick, so its actions and scripts do not repeat.
    if (total <= 1) return false;
    Stage* s = anyStage();
    // Still reports true, since the clip will move once the hold has passed.
    if (s && m_holdPass == s->advancePass()) return true;
    int next = m_frame + 1;
    if (next > total) next = 1;
    enterFrame(next);
    // Read after the frame was entered, because its actions or scripts may have stopped the clip.
    return m_playing;
}

// A label takes precedence over a number; 0 means there is nowhere to jump.
int Clip::targetFrame(const FrameAction& a) const {
    if (!a.label.empty()) return frameOfLabel(a.label);
    return (a.frame >= 1 && a.frame <= frameCount()) ? a.frame : 0;
}

void Clip::enterFrame(int frame) {
    if (m_entering >= MaxJumpNesting) {
        const std::string movie = m_movie && m_movie->data ? "movie " + m_movie->data->path + ": " : std::string();
        const std::string symbol = m_symbol ? " (symbol \"" + m_symbol->id + "\")" : std::string();
        trace(movie + "clip \"" + name() + "\"" + symbol + ": frame actions jump too deep at frame " +
              std::to_string(frame) + " (the jump is not made)");
        return;
    }
    auto keep = weak_from_this().lock();  // actions and scripts may remove this clip
    ++m_entering;
    m_frame = frame;
    markChanged();
    if (m_symbol) {
        // Layers come first so that actions and scripts find the children of this frame in place.
        // Child clips created here have already run their own first frame by then.
        updateLayers(frame);
        auto sounds = m_symbol->sounds.find(frame);
        // Sounds start before the actions, so a frame that jumps away at once is still heard.
        if (sounds != m_symbol->sounds.end() && m_movie && m_movie->stage && !m_movie->unloaded) {
            for (auto& path : sounds->second)
                m_movie->stage->sound().playOwned(m_movie->data->dir + path, m_movie->id);
        }
        auto acts = m_symbol->actions.find(frame);
        if (acts != m_symbol->actions.end()) {
            for (auto& a : acts->second) {
                using K = FrameAction::Kind;
                if (a.kind == K::Stop) {
                    m_playing = false;
                } else if (a.kind == K::Play) {
                    m_playing = true;
                } else {
                    int target = targetFrame(a);
                    if (target == 0) {
                        trace("clip " + name() + ": frame " + std::to_string(frame) + " jumps to a missing frame");
                        continue;
                    }
                    m_playing = a.kind == K::PlayFrom;
                    // Entering the target replaces the rest of this frame: its remaining actions,
                    // its scripts and onFrameEntered do not run. The count is lowered by hand
                    // because this path returns early.
                    enterFrame(target);
                    --m_entering;
                    return;  // the frame has been left
                }
            }
        }
    }
    auto scripts = m_scripts.find(frame);
    if (scripts != m_scripts.end()) {
        auto fns = scripts->second;  // a script may add scripts
        for (auto& fn : fns) {
            if (m_frame != frame) break;  // an earlier script jumped away
            fn();
        }
    }
    // Skipped when a script has moved the clip to another frame, which had its own call.
    if (m_frame == frame) onFrameEntered(frame);
    --m_entering;
}

std::shared_ptr<Node> Clip::instantiate(const Placement& p) { return instantiatePlacement(p, m_movie, m_depth + 1); }

// Keeps children in layer order, lower layers first, among nodes that code may have added. The new
// child goes right above the highest child of the lower layers, else right below the lowest child
// of the higher ones, else to 0. If the layers above hold indexes 3 and 4 and none lies below, the
// answer is 3. Children that code moved elsewhere are ignored.
std::size_t Clip::insertionIndexForLayer(std::size_t layer) const {
    int below = -1;
    for (std::size_t j = 0; j < layer; ++j) {
        auto c = m_layers[j].child.lock();
        if (c && c->parent() == this) below = std::max(below, childIndex(c.get()));
    }
    if (below >= 0) return static_cast<std::size_t>(below + 1);
    int above = static_cast<int>(childCount());
    bool found = false;
    for (std::size_t j = layer + 1; j < m_layers.size(); ++j) {
        auto c = m_layers[j].child.lock();
        if (c && c->parent() == this) {
            above = std::min(above, childIndex(c.get()));
            found = true;
        }
    }
    return found ? static_cast<std::size_t>(above) : 0;
}

void Clip::updateLayers(int frame) {
    for (std::size_t li = 0; li < m_symbol->layers.size() && li < m_layers.size(); ++li) {
        const Layer& layer = m_symbol->layers[li];
        LayerState& st = m_layers[li];
        int k = keyAt(layer, frame);
        auto current = st.child.lock();
        // False once code has removed the child or given it another parent; such a node is not
        // touched again, not even when its run ends.
        bool ours = current && current->parent() == this;
        if (k < 0 || layer.keys[static_cast<std::size_t>(k)].empty) {
            if (ours) removeChild(current.get());
            st.child.reset();
            st.run = -1;
            st.key = -1;
            continue;
        }
        const Keyframe& key = layer.keys[static_cast<std::size_t>(k)];
        int run = runStart(layer, k);
        // A new run needs a new node, even for the same object after a gap. Within a run the node
        // is kept, so a child clip goes on playing across keyframes.
        if (st.run != run) {
            if (ours) removeChild(current.get());
            st.child.reset();
            // Stored before the node is made, so a placement that fails is not tried again at
            // every frame of the run.
            st.run = run;
            st.key = -1;
            auto node = instantiate(key.place);
            if (!node) continue;
            insertChild(node, insertionIndexForLayer(li));
            st.child = node;
            current = node;
            ours = true;
        }
        if (!ours) continue;  // code took it away; the timeline leaves it be
        // Effects are set once per keyframe, while the transform below is set at every frame.
        if (st.key != k) {
            st.key = k;
            current->applyTimelineEffects(key.place.effects);
        }
        NodeTransform t = transformOf(key.place);
        std::size_t nk = static_cast<std::size_t>(k) + 1;
        if (key.place.tween != Ease::None && nk < layer.keys.size() && !layer.keys[nk].empty &&
            sameObject(key.place, layer.keys[nk].place) && layer.keys[nk].frame > key.frame) {
            // As a double, so the division keeps its fraction. With keys at 1 and 11, frame 6 is 5
            // / 10 = 0.5; Ease::In makes that 0.25, and an x going from 0 to 100 stands at 25.
            double span = layer.keys[nk].frame - key.frame;
            t = interpolate(key.place, layer.keys[nk].place, ease(key.place.tween, (frame - key.frame) / span));
        }
        current->applyTimeline(t);
    }
}

Node::Ptr Clip::freshInstance() const {
    if (m_symbol && m_movie) {
        // The copy starts at frame 1 with the same nesting depth and does not take over this
        // clip's state.
        if (auto c = instantiateSymbol(m_symbol->id, m_movie, m_depth)) return c;
    }
    return std::make_shared<Clip>();
}

std::shared_ptr<Clip> instantiateSymbol(const std::string& id, const std::shared_ptr<MovieInstance>& movie,
                                        int depth) {
    if (!movie || !movie->data) return nullptr;
    Stage* stage = movie->stage;
    auto say = [&](const std::string& line) {
        if (stage) stage->trace().write("movie " + movie->data->path + ": " + line);
    };
    const SymbolDef* def = movie->data->symbol(id);
    if (!def) {
        say("unknown symbol \"" + id + "\" (skipped)");
        return nullptr;
    }
    // A symbol that contains itself would build children without end, as each clip fills its first
    // frame when made.
    if (depth > limits::MaxNesting) {
        say("symbol \"" + id + "\" nested too deep (skipped)");
        return nullptr;
    }
    ClipInit init{movie, def, depth};
    std::shared_ptr<Clip> clip;
    if (!def->className.empty()) {
        const ClassRegistry::Factory* factory = stage ? stage->classes().find(def->className) : nullptr;
        if (factory) clip = (*factory)(init);
        // A factory that returns null ends here too, and the symbol still appears as a plain clip.
        if (!clip) say("symbol \"" + id + "\": unknown class \"" + def->className + "\" (plain clip)");
    }
    if (!clip) clip = std::make_shared<Clip>(init);
    clip->holdFirstFrame();
    // Needs the shared pointer to exist already, since enterFrame holds the clip through
    // weak_from_this().
    clip->enterFrame(1);
    return clip;
}

std::shared_ptr<Node> instantiatePlacement(const Placement& p, const std::shared_ptr<MovieInstance>& movie,
                                           int depth) {
    std::shared_ptr<Node> node;
    switch (p.kind) {
        case PlaceKind::Symbol: node = instantiateSymbol(p.ref, movie, depth); break;
        case PlaceKind::Shape: {
            auto art = movie && movie->data ? movie->data->shape(p.ref) : nullptr;
            if (!art) {
                if (movie && movie->stage)
                    movie->stage->trace().write("movie " + movie->data->path + ": unknown shape \"" + p.ref +
                                                "\" (skipped)");
                return nullptr;
            }
            node = std::make_shared<Shape>(art);
            break;
        }
        case PlaceKind::Text: node = std::make_shared<TextField>(p.text); break;
    }
    if (!node) return nullptr;
    // Set after the node is built, so the actions of a clip's first frame run before it has this
    // name.
    node->setName(p.name);
    node->setTakesPointer(p.takesPointer);
    node->setChildrenTakePointer(p.childrenTakePointer);
    return node;
}

}  // namespace stage
