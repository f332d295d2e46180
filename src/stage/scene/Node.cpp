/*
 * Keeps the scene tree: child order, parent and stage links, placement, bounds and hit tests.
 * Structural calls end in detachFromParent, insertChild or moveChild, and setStageRecursive
 * carries a new stage through a whole subtree. Setters and applyTimeline write the same members,
 * with m_codeSet deciding whether the timeline may still write one. Changes to placement mark the
 * local matrix dirty, and localMatrix rebuilds it when next asked; bounds and hit tests are worked
 * out from those matrices on each call. Visible changes pass through markChanged, which also tells
 * the stage.
 */
#include "stage/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "stage/scene/Paths.h"
#include "stage/scene/Stage.h"

namespace stage {

namespace {
bool finite(double v) { return std::isfinite(v); }

// fmod keeps the sign of its input, so one correction by 360 is enough: 270 becomes -90, and -180
// becomes 180.
double normalizeDegrees(double d) {
    d = std::fmod(d, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}
}  // namespace

// Children may outlive this node when other shared pointers hold them, so their plain parent links
// are cleared and they leave the stage.
Node::~Node() {
    for (auto& c : m_children) {
        c->m_parent = nullptr;
        if (c->m_stage) c->setStageRecursive(nullptr, nullptr);
    }
}

const char* Node::kindName() const {
    switch (m_kind) {
        case NodeKind::Clip: return "clip";
        case NodeKind::Shape: return "shape";
        case NodeKind::Text: return "text";
        case NodeKind::Loader: return "loader";
    }
    return "node";
}

Node* Node::root() {
    Node* n = this;
    while (n->m_parent) n = n->m_parent;
    return n;
}

Node::Ptr Node::childAt(std::size_t index) const {
    return index < m_children.size() ? m_children[index] : nullptr;
}

Node::Ptr Node::childByName(const std::string& name) const {
    for (auto& c : m_children)
        if (c->m_name == name) return c;
    return nullptr;
}

int Node::childIndex(const Node* child) const {
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child) return static_cast<int>(i);
    return -1;
}

namespace {
// Searches depth first, from the lowest child up, and backtracks: for "a/b" with two children
// named a, the second is tried when the first has no b. A filled out ends the search at every
// level.
void findIn(const Node& node, const std::vector<std::string>& parts, std::size_t at, Node::Ptr& out) {
    for (auto& c : node.children()) {
        if (out) return;
        if (parts[at] != "*" && c->name() != parts[at]) continue;
        if (at + 1 == parts.size()) {
            out = c;
            return;
        }
        findIn(*c, parts, at + 1, out);
    }
}
}  // namespace

Node::Ptr Node::find(const std::string& path) const {
    std::vector<std::string> parts = splitPath(path);
    if (parts.empty()) return nullptr;
    Ptr out;
    findIn(*this, parts, 0, out);
    return out;
}

// Climbs from node towards the root, so the cost is the depth and not the size of the subtree.
// Null gives false.
bool Node::contains(const Node* node) const {
    for (const Node* n = node; n; n = n->m_parent)
        if (n == this) return true;
    return false;
}

// m_stage is already the new stage when onStageChanged runs, and parents are handled before their
// children. joined collects just the nodes that had no stage before, as shared pointers, so they
// stay alive until the caller has dispatched to them.
void Node::setStageRecursive(Stage* stage, std::vector<Ptr>* joined) {
    Stage* old = m_stage;
    m_stage = stage;
    if (old != stage) {
        if (joined && stage && !old) {
            if (auto self = weak_from_this().lock()) joined->push_back(self);
        }
        onStageChanged(old);
    }
    for (auto& c : m_children) c->setStageRecursive(stage, joined);
}

void Node::detachFromParent() {
    if (!m_parent) return;
    Node* p = m_parent;
    auto it = std::find_if(p->m_children.begin(), p->m_children.end(),
                           [&](const Ptr& c) { return c.get() == this; });
    if (it != p->m_children.end()) {
        Ptr keep = *it;  // the caller may hold the only other reference
        p->m_children.erase(it);
        // The link is cleared before the stage is, so onStageChanged sees the node already without
        // a parent.
        m_parent = nullptr;
        if (m_stage) {
            setStageRecursive(nullptr, nullptr);
            p->markChanged();
        }
    } else {
        m_parent = nullptr;
    }
}

bool Node::addChild(const Ptr& child) {
    if (child && child->m_parent == this) return bringToTop(child.get());
    return insertChild(child, m_children.size());
}

bool Node::insertChild(const Ptr& child, std::size_t index) {
    // A node that contains this one would close a loop in the tree, so it is refused. Since
    // contains counts the node itself, it covers that case as well.
    if (!child || child.get() == this || child->contains(this)) return false;
    if (child->m_parent == this) {
        // Re-adding moves it: adding on top of its own parent brings it to top.
        std::size_t last = m_children.size() - 1;
        return moveChild(child.get(), std::min(index, last));
    }
    // Checked before detaching, so that a refused call leaves the child under its old parent.
    if (index > m_children.size()) return false;
    child->detachFromParent();
    // Detaching runs onStageChanged, which may have altered this node's children, so the index is
    // limited again.
    if (index > m_children.size()) index = m_children.size();
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), child);
    child->m_parent = this;
    if (m_stage) {
        // Added goes out only once the whole subtree is linked and has its stage. A child moved
        // from one displayed parent to another gets it too, because detaching cleared its stage
        // first.
        std::vector<Ptr> joined;
        child->setStageRecursive(m_stage, &joined);
        markChanged();
        for (auto& n : joined) {
            if (n->m_stage != m_stage) continue;  // an earlier listener took it off again
            Event e(events::Added, false);
            n->dispatch(e);
        }
    }
    return true;
}

Node::Ptr Node::removeChild(const Node* child) {
    int i = childIndex(child);
    return i < 0 ? nullptr : removeChild(static_cast<std::size_t>(i));
}

Node::Ptr Node::removeChild(std::size_t index) {
    if (index >= m_children.size()) return nullptr;
    // The copy keeps the child alive once its slot is erased. If the caller drops the result and
    // nobody else holds the child, it is destroyed.
    Ptr c = m_children[index];
    c->detachFromParent();
    return c;
}

void Node::removeAllChildren() {
    std::vector<Ptr> old;
    // The list is emptied first, so onStageChanged sees a node without children and can't disturb
    // the loop.
    old.swap(m_children);
    for (auto& c : old) {
        c->m_parent = nullptr;
        if (c->m_stage) c->setStageRecursive(nullptr, nullptr);
    }
    if (!old.empty()) markChanged();
}

// The index is the child's final place. With A B C D, moving A to 2 leaves B C D after the erase
// and B C A D after the insert. The child keeps its parent and stage, so no Added event follows.
bool Node::moveChild(const Node* child, std::size_t index) {
    int i = childIndex(child);
    if (i < 0 || index >= m_children.size()) return false;
    if (static_cast<std::size_t>(i) == index) return true;
    Ptr c = m_children[static_cast<std::size_t>(i)];
    m_children.erase(m_children.begin() + i);
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), c);
    markChanged();
    return true;
}

bool Node::bringToTop(const Node* child) {
    // The empty check keeps size() - 1 from wrapping around.
    return !m_children.empty() && moveChild(child, m_children.size() - 1);
}

bool Node::moveDown(const Node* child) {
    int i = childIndex(child);
    if (i < 0) return false;
    if (i == 0) return true;
    return moveChild(child, static_cast<std::size_t>(i - 1));
}

bool Node::swap(const Node* a, const Node* b) {
    int i = childIndex(a), j = childIndex(b);
    if (i < 0 || j < 0) return false;
    return swapAt(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
}

bool Node::swapAt(std::size_t a, std::size_t b) {
    if (a >= m_children.size() || b >= m_children.size()) return false;
    std::swap(m_children[a], m_children[b]);
    if (a != b) markChanged();
    return true;
}

// Bumps the revision of this node alone; ancestors keep theirs, and the stage hears of the change
// only while the node is displayed.
void Node::markChanged() {
    ++m_revision;
    if (m_stage) m_stage->noteChange();
}

EventDispatcher* Node::bubbleParent() const { return m_parent; }

// The flag is set before the equality test, so writing the value a property already has still
// takes it from the timeline. A value that is not finite changes nothing, not even the flag.
#define STAGE_SETTER(fn, member, flag)          \
    void Node::fn(double v) {                   \
        if (!finite(v)) return;                 \
        m_codeSet |= flag;                      \
        if (member == v) return;                \
        member = v;                             \
        m_localDirty = true;                    \
        markChanged();                          \
    }
STAGE_SETTER(setX, m_x, PropX)
STAGE_SETTER(setY, m_y, PropY)
STAGE_SETTER(setScaleX, m_scaleX, PropScaleX)
STAGE_SETTER(setScaleY, m_scaleY, PropScaleY)
#undef STAGE_SETTER

void Node::setRotation(double degrees) {
    if (!finite(degrees)) return;
    m_codeSet |= PropRotation;
    double r = normalizeDegrees(degrees);
    if (r == m_rotation) return;
    m_rotation = r;
    m_localDirty = true;
    markChanged();
}

void Node::setAlpha(double v) {
    if (!finite(v)) return;
    m_codeSet |= PropAlpha;
    // Clamped before comparing, so setting 5 on a node with alpha 1 counts as no change. Alpha is
    // not part of the matrix, which therefore stays valid.
    v = std::clamp(v, 0.0, 1.0);
    if (v == m_alpha) return;
    m_alpha = v;
    markChanged();
}

void Node::setVisible(bool v) {
    m_codeSet |= PropVisible;
    if (v == m_visible) return;
    m_visible = v;
    markChanged();
}

void Node::setColorSetting(const ColorSetting& c) {
    m_codeSet |= PropColor;
    if (c == m_color) return;
    m_color = c;
    markChanged();
}

void Node::setEffects(std::vector<Glow> effects) {
    m_codeSet |= PropEffects;
    if (effects == m_effects) return;
    m_effects = std::move(effects);
    markChanged();
}

void Node::applyTimelineEffects(const std::vector<Glow>& effects) {
    if ((m_codeSet & PropEffects) || effects == m_effects) return;
    m_effects = effects;
    markChanged();
}

// Writes only properties that code has not set, and leaves m_codeSet alone so that the next frame
// can write them again. However many values differ, markChanged runs once.
void Node::applyTimeline(const NodeTransform& t) {
    bool changed = false;
    auto put = [&](double& member, double v, unsigned flag) {
        if ((m_codeSet & flag) || member == v || !finite(v)) return;
        member = v;
        changed = true;
    };
    put(m_x, t.x, PropX);
    put(m_y, t.y, PropY);
    put(m_scaleX, t.scaleX, PropScaleX);
    put(m_scaleY, t.scaleY, PropScaleY);
    // An infinite rotation becomes NaN in fmod, and put then rejects it.
    put(m_rotation, normalizeDegrees(t.rotation), PropRotation);
    put(m_alpha, std::clamp(t.alpha, 0.0, 1.0), PropAlpha);
    if (!(m_codeSet & PropVisible) && m_visible != t.visible) {
        m_visible = t.visible;
        changed = true;
    }
    if (!(m_codeSet & PropColor) && !(m_color == t.color)) {
        m_color = t.color;
        changed = true;
    }
    if (changed) {
        m_localDirty = true;
        markChanged();
    }
}

const Matrix& Node::localMatrix() const {
    if (m_localDirty) {
        m_local = Matrix::fromTransform(m_x, m_y, m_scaleX, m_scaleY, m_rotation);
        m_localDirty = false;
    }
    return m_local;
}

Matrix Node::stageMatrix() const {
    Matrix m = localMatrix();
    // Each parent matrix goes on the left, so it applies after the child's. A node at x 10 inside
    // a parent at x 5 with scale 2 has its origin at 5 + 2 * 10 = 25.
    for (const Node* p = m_parent; p; p = p->m_parent) m = p->localMatrix() * m;
    return m;
}

// The box of each child is boxed again at every level, so below rotated nodes the result can be
// larger than the drawn content. This node's own visibility is not looked at.
Rect Node::localBounds() const {
    Rect r = ownBounds();
    for (auto& c : m_children) {
        if (!c->m_visible) continue;
        r = r.united(c->localMatrix().applyToRect(c->localBounds()));
    }
    return r;
}

Rect Node::boundsIn(const Node* space) const {
    Matrix toStage = stageMatrix();
    if (!space) return toStage.applyToRect(localBounds());
    // Both steps are joined into one matrix, so the bounds are boxed once and a rotation shared by
    // both nodes cancels out. If space is scaled to 0, inverted() gives all zeros and the result
    // shrinks to a point at the origin.
    Matrix m = space->stageMatrix().inverted() * toStage;
    return m.applyToRect(localBounds());
}

double Node::width() const {
    Rect r = localMatrix().applyToRect(localBounds());
    return r.empty() ? 0 : r.width;
}

double Node::height() const {
    Rect r = localMatrix().applyToRect(localBounds());
    return r.empty() ? 0 : r.height;
}

// Scales by the ratio of wanted to current width: an unrotated node 50 wide at scale 1 gets scale
// 2 for a width of 100. With a current width of 0 there is no ratio, so neither the scale nor its
// code-set flag changes.
void Node::setWidth(double w) {
    double cw = width();
    if (!finite(w) || cw <= 0) return;
    setScaleX(m_scaleX * w / cw);
}

void Node::setHeight(double h) {
    double ch = height();
    if (!finite(h) || ch <= 0) return;
    setScaleY(m_scaleY * h / ch);
}

namespace {
bool drawnAt(const Node& node, Point stagePoint, const Matrix& toStage) {
    if (node.kind() == NodeKind::Shape || node.kind() == NodeKind::Text) {
        // Descendants can be skipped too, because a matrix that flattens this node flattens them
        // as well.
        if (!toStage.invertible()) return false;
        if (node.hitOwnPixels(toStage.inverted().apply(stagePoint))) return true;
    }
    for (auto& c : node.children()) {
        if (!c->visible()) continue;
        if (drawnAt(*c, stagePoint, toStage * c->localMatrix())) return true;
    }
    return false;
}

Node* innermostDrawn(Node& node, Point stagePoint, const Matrix& toStage, const Node* exclude) {
    if (&node == exclude || !node.visible()) return nullptr;
    const auto& kids = node.children();
    // Goes from the top child down and asks children before the node itself, so the innermost hit
    // wins. Returning null for exclude above also cuts off its whole subtree.
    for (std::size_t i = kids.size(); i-- > 0;) {
        Node* c = kids[i].get();
        if (Node* hit = innermostDrawn(*c, stagePoint, toStage * c->localMatrix(), exclude)) return hit;
    }
    if ((node.kind() == NodeKind::Shape || node.kind() == NodeKind::Text) && toStage.invertible() &&
        node.hitOwnPixels(toStage.inverted().apply(stagePoint)))
        return &node;
    return nullptr;
}
}  // namespace

bool Node::hitTest(Point stagePoint, bool shapeFlag) const {
    if (shapeFlag) return drawnAt(*this, stagePoint, stageMatrix());
    return boundsIn(nullptr).contains(stagePoint);
}

// Unlike hitTest, this gives null when the starting node itself is hidden.
Node* Node::drawnNodeAt(Point stagePoint, const Node* exclude) {
    return innermostDrawn(*this, stagePoint, stageMatrix(), exclude);
}

}  // namespace stage
