/*
 * Runs a scene tree frame by frame and routes pointer input and dragging through it. A tick
 * delivers loads, updates sound, advances clips and then dispatches tick events. Movie files are
 * read and parsed on one worker thread, which hands results over through job lists guarded by
 * m_loadMutex; their nodes are built on the thread that calls tick. Handlers may change the tree
 * during a dispatch, so nodes are held by reference and their stage is checked again before use.
 */
#include "stage/scene/Stage.h"

#include <algorithm>
#include <cmath>

#include "stage/movie/MovieLoader.h"
#include "stage/scene/Paths.h"

namespace stage {

Stage::Stage(StageConfig config, std::unique_ptr<SoundBackend> backend) : m_config(std::move(config)) {
    // The negated test also catches NaN. tick divides by fps, so zero must not get through.
    if (!(m_config.fps > 0 && m_config.fps <= 240)) m_config.fps = 60;
    if (!backend) backend = makeSilentBackend();
    m_sound = std::make_unique<SoundSystem>(m_config.appDir, std::move(backend), m_trace);
    m_root = std::make_shared<Clip>();
    m_root->setStageRecursive(this, nullptr);
    // Started last, because the worker uses m_config and the job queue at once.
    m_worker = std::thread([this] { workerLoop(); });
}

Stage::~Stage() {
    {
        // The flag is set under the mutex so that the worker cannot miss the wake-up between
        // testing its condition and going to sleep. A job already under way is finished before
        // join returns.
        std::lock_guard<std::mutex> lock(m_loadMutex);
        m_stopWorker = true;
        m_queue.clear();
    }
    m_loadCv.notify_all();
    if (m_worker.joinable()) m_worker.join();
    m_root->removeAllChildren();
    // Others may still hold the root through root(), so its pointer to this stage is cleared
    // first.
    m_root->setStageRecursive(nullptr, nullptr);
    m_root.reset();
}

void Stage::setFps(double fps) {
    // A rate out of range leaves the current one in place, where the constructor falls back to 60.
    if (fps > 0 && fps <= 240) m_config.fps = fps;
}

// Lists parents before their children and leaves out the starting node, so tick neither advances
// the root clip nor sends it the tick event.
void Stage::collectDisplayed(Node& node, std::vector<std::shared_ptr<Node>>& out) const {
    for (auto& c : node.children()) {
        out.push_back(c);
        collectDisplayed(*c, out);
    }
}

void Stage::tick(std::optional<double> elapsedMs) {
    // A missing, negative or non-finite time becomes one frame, about 16.67 ms at 60 fps. Zero is
    // accepted: the frame runs while the clock stands still.
    double step = elapsedMs && std::isfinite(*elapsedMs) && *elapsedMs >= 0 ? *elapsedMs : 1000.0 / m_config.fps;
    m_timeMs += step;
    ++m_frames;

    // (1) Loads and sound completions.
    deliverLoads();
    m_sound->update(m_timeMs);

    // (2) Every playing clip advances; frame actions run as frames are entered.
    std::vector<std::shared_ptr<Node>> nodes;
    nodes.reserve(256);
    // This is a snapshot holding strong references. Frame actions may remove nodes, which then
    // stay alive but fail the stage test below; nodes added meanwhile are not visited by this
    // loop.
    collectDisplayed(*m_root, nodes);
    ++m_advancePass;
    m_advancing = true;
    bool busy = false;
    for (auto& n : nodes) {
        if (n->kind() != NodeKind::Clip || n->stage() != this) continue;
        // advance() stands left of the ||, so it still runs once busy is true.
        busy = static_cast<Clip&>(*n).advance() || busy;
    }
    m_advancing = false;

    // (3) The tick event, to every displayed node that listens for it.
    nodes.clear();
    // Collected again because advancing may have changed the tree; nodes added there get their
    // tick event in this same frame.
    collectDisplayed(*m_root, nodes);
    for (auto& n : nodes) {
        if (n->stage() != this || !n->hasListener(events::Tick)) continue;
        busy = true;
        Event e(events::Tick, false);
        n->dispatch(e);
    }
    m_lastTickBusy = busy;
}

// ---- Loads ----

std::uint64_t Stage::requestLoad(MovieLoader& loader, const std::string& path) {
    auto job = std::make_shared<LoadJob>();
    auto self = loader.weak_from_this().lock();
    // The job holds the loader weakly, so a pending load does not keep a discarded loader alive.
    job->loader = std::static_pointer_cast<MovieLoader>(self);
    job->path = path;
    std::lock_guard<std::mutex> lock(m_loadMutex);
    job->id = m_nextLoadId++;
    // A job sits in two lists: m_queue until the worker takes it, and m_jobs until it is delivered
    // or cancelled.
    m_jobs.push_back(job);
    m_queue.push_back(job);
    m_loadCv.notify_one();
    return job->id;
}

// A job the worker has already taken still runs to its end, but deliverLoads no longer finds it in
// m_jobs, so its result is dropped.
void Stage::cancelLoad(std::uint64_t requestId) {
    std::lock_guard<std::mutex> lock(m_loadMutex);
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [&](const std::shared_ptr<LoadJob>& j) { return j->id == requestId; }),
                  m_queue.end());
    m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(),
                                [&](const std::shared_ptr<LoadJob>& j) { return j->id == requestId; }),
                 m_jobs.end());
    // Removing a job can fulfil the condition deliverLoads waits for, so the waiter must test it
    // again.
    m_doneCv.notify_all();
}

bool Stage::loadsPending() const {
    std::lock_guard<std::mutex> lock(m_loadMutex);
    return !m_jobs.empty();
}

void Stage::workerLoop() {
    for (;;) {
        std::shared_ptr<LoadJob> job;
        {
            std::unique_lock<std::mutex> lock(m_loadMutex);
            m_loadCv.wait(lock, [&] { return m_stopWorker || !m_queue.empty(); });
            if (m_stopWorker) return;
            job = m_queue.front();
            m_queue.pop_front();
        }
        ParseResult result;
        // Reading and parsing run without the lock, so requests and cancellations need not wait
        // for the disk. The job's path is not changed after queueing.
        auto rel = normalizeRelative(job->path);
        if (!rel) {
            result.problems.push_back("movie " + job->path + ": path refused (empty, absolute or outside the application folder)");
        } else {
            std::string bytes, error;
            if (!readFileInside(m_config.appDir, *rel, limits::MaxFileBytes, bytes, error)) {
                result.problems.push_back("movie " + job->path + ": cannot read: " + error);
            } else {
                result = parseMovie(bytes, job->path);
                // The movie must carry this job's path and folder; they are set on a copy, leaving
                // the parsed object as it was. For "a/../b/c.movie" the path stays as requested
                // and the folder becomes "b/".
                if (result.movie && (result.movie->path != job->path || result.movie->dir != folderOf(*rel))) {
                    auto copy = std::make_shared<MovieData>(*result.movie);
                    copy->path = job->path;
                    copy->dir = folderOf(*rel);
                    result.movie = std::move(copy);
                }
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_loadMutex);
            // Result and flag change under one lock, so whoever sees done also sees the complete
            // result.
            job->result = std::move(result);
            job->done = true;
        }
        m_doneCv.notify_all();
    }
}

void Stage::deliverLoads() {
    std::vector<std::shared_ptr<LoadJob>> ready;
    {
        std::unique_lock<std::mutex> lock(m_loadMutex);
        if (m_jobs.empty()) return;
        if (m_waitForLoads) {
            // Only the jobs present now are waited for. Ones requested during the wait count as
            // satisfied in the condition, so they cannot prolong it.
            std::vector<std::uint64_t> wanted;
            for (auto& j : m_jobs) wanted.push_back(j->id);
            m_doneCv.wait(lock, [&] {
                return std::all_of(m_jobs.begin(), m_jobs.end(), [&](const std::shared_ptr<LoadJob>& j) {
                    return j->done || std::find(wanted.begin(), wanted.end(), j->id) == wanted.end();
                });
            });
        }
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            if ((*it)->done) {
                ready.push_back(*it);
                it = m_jobs.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The lock is released by now, because fail() or complete() may lead to a new request or a
    // cancellation, and those take the same mutex.
    for (auto& job : ready) {
        for (auto& line : job->result.problems) m_trace.write(line);
        auto loader = job->loader.lock();
        // The loader may be gone or have moved on to another request; an outdated result is
        // dropped, though its problems are still traced.
        if (!loader || loader->m_requestId != job->id) continue;
        if (!job->result.movie) {
            loader->fail();
            continue;
        }
        auto movie = std::make_shared<MovieInstance>();
        movie->data = job->result.movie;
        movie->stage = this;
        movie->id = m_nextMovieId++;
        auto root = instantiateSymbol(movie->data->root, movie, 0);
        if (!root) {
            m_trace.write("movie " + job->path + ": its root cannot be made");
            loader->fail();
            continue;
        }
        loader->complete(std::move(movie), std::move(root));
    }
}

// ---- Pointer input ----

std::optional<Point> Stage::reachablePoint(const Node& node, bool orHolder) const {
    if (node.stage() != this) return std::nullopt;
    for (const Node* n = &node; n; n = n->parent())
        if (!n->visible()) return std::nullopt;
    const Rect bounds = node.boundsIn(nullptr);
    const Rect stageRect = Rect::make(0, 0, width(), height());
    if (bounds.empty()) return std::nullopt;

    // Cell centres, nearest to the middle of the bounds first: a press lands
    // where a child would aim, and the result does not depend on small changes
    // at the edges.
    constexpr int Grid = 24;
    std::vector<Point> candidates;
    candidates.reserve(Grid * Grid);
    for (int j = 0; j < Grid; ++j) {
        for (int i = 0; i < Grid; ++i) {
            // With bounds 240 wide starting at 0, the cells are 10 wide and the centres lie at 5,
            // 15 and so on up to 235.
            Point p{bounds.x + bounds.width * (i + 0.5) / Grid, bounds.y + bounds.height * (j + 0.5) / Grid};
            if (stageRect.contains(p)) candidates.push_back(p);
        }
    }
    const Point mid{bounds.x + bounds.width / 2, bounds.y + bounds.height / 2};
    auto dist = [&](const Point& p) { return (p.x - mid.x) * (p.x - mid.x) + (p.y - mid.y) * (p.y - mid.y); };
    // Ties keep their row order, which makes the answer repeatable: for bounds 240 by 240 at the
    // origin, four centres are equally near the middle and (115, 115) is tried first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Point& a, const Point& b) { return dist(a) < dist(b); });
    for (const Point& p : candidates) {
        if (!node.hitTest(p, true)) continue;
        // A hit on the node alone is not enough, since another node may cover it; the real pointer
        // search has to agree.
        Node* target = pointerTarget(p);
        if (target && (node.contains(target) || (orHolder && target->contains(&node)))) return p;
    }
    return std::nullopt;
}

namespace {
// Searches depth first and returns the first hit. toStage maps the node's own coordinates to the
// stage; leaves are tested in local coordinates, while hitTest is given the stage point.
Node* targetIn(Node& node, Point p, const Matrix& toStage) {
    if (!node.visible()) return nullptr;
    bool leaf = node.kind() == NodeKind::Shape || node.kind() == NodeKind::Text;
    if (leaf) {
        // A node scaled to nothing has no inverse matrix, so no local point can be computed.
        if (!node.takesPointer() || !toStage.invertible()) return nullptr;
        return node.hitOwnPixels(toStage.inverted().apply(p)) ? &node : nullptr;
    }
    if (!node.childrenTakePointer()) {
        if (!node.takesPointer()) return nullptr;  // transparent to the pointer
        return node.hitTest(p, true) ? &node : nullptr;
    }
    const auto& kids = node.children();
    // Runs from last to first because later children lie on top.
    for (std::size_t i = kids.size(); i-- > 0;) {
        Node* c = kids[i].get();
        if (Node* hit = targetIn(*c, p, toStage * c->localMatrix())) return hit;
    }
    // A container whose children all miss is not a target itself, so the search goes on to the
    // siblings behind it.
    return nullptr;
}

// The clip that a pointer target belongs to, for deciding what counts as a click.
const Node* owningClip(const Node* n) {
    while (n && n->kind() != NodeKind::Clip && n->kind() != NodeKind::Loader) n = n->parent();
    return n;
}
}  // namespace

Node* Stage::pointerTarget(Point p) const {
    Node* t = targetIn(*m_root, p, m_root->localMatrix());
    // The root never counts as a target, even when it answers for its whole subtree.
    return t == m_root.get() ? nullptr : t;
}

void Stage::dispatchPointer(const char* type, Node* target, Point p) {
    if (!target) return;
    PointerEvent e(type, p, true);
    target->dispatch(e);
}

// "leave" goes to every node the pointer has left, innermost first.
void Stage::updateHover(Point p, Node* under) {
    auto oldHover = m_hover.lock();
    // Replaced before any "leave" is sent, so a handler that causes more pointer input finds the
    // new state.
    m_hover = under ? under->weak_from_this() : std::weak_ptr<Node>();
    if (!oldHover || oldHover.get() == under) return;
    std::vector<std::shared_ptr<Node>> left;
    for (Node* n = oldHover.get(); n; n = n->parent()) {
        // Ancestors shared with the new target have not been left: moving from a/b to a/c sends
        // "leave" to b but not to a.
        if (under && n->contains(under)) break;
        if (auto ref = n->weak_from_this().lock()) left.push_back(ref);
    }
    for (auto& n : left) {
        PointerEvent e(events::Leave, p, false);
        n->dispatch(e);
    }
}

const Node* Stage::pressedLook() const {
    auto look = m_pressLook.lock();
    if (!m_pressLookShown || !look || look->stage() != this) return nullptr;
    // No look is shown when the dragged node contains it or lies within it.
    if (Node* dragged = m_drag.node.lock().get(); dragged && (dragged->contains(look.get()) || look->contains(dragged)))
        return nullptr;
    return look.get();
}

void Stage::updatePressedLook(Node* under) {
    const Node* before = pressedLook();
    auto look = m_pressLook.lock();
    m_pressLookShown = m_pointerDown && look && under && look->contains(under);
    // Compares the look actually shown, so a redraw is asked for only when that differs.
    if (pressedLook() != before) noteChange();
}

void Stage::pointerDown(Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    m_pointer = p;
    m_pointerDown = true;
    Node* target = pointerTarget(p);
    // Held strongly because the "leave" handlers run by updateHover may remove the target.
    auto targetRef = target ? target->weak_from_this().lock() : nullptr;
    updateHover(p, target);
    m_pressedRef = targetRef;
    Node* look = target;
    while (look && look != m_root.get() && !look->hasListener(events::Click)) look = look->parent();
    // Only the nearest click listener is considered; if it declines the look, its ancestors are
    // not tried.
    if (look && !look->showsPressedLook()) look = nullptr;
    m_pressLook = look && look != m_root.get() ? look->weak_from_this() : std::weak_ptr<Node>();
    updatePressedLook(target);
    if (targetRef && targetRef->stage() == this) dispatchPointer(events::Press, targetRef.get(), p);
}

void Stage::pointerMove(Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    m_pointer = p;
    // The dragged node moves first, so the search below sees it in its new place.
    updateDrag();
    Node* under = pointerTarget(p);
    auto underRef = under ? under->weak_from_this().lock() : nullptr;

    updateHover(p, under);
    updatePressedLook(under);

    // While the pointer is held, moves go to the pressed node wherever the pointer is, unless that
    // node has left the display.
    auto pressed = m_pressedRef.lock();
    if (m_pointerDown && pressed && pressed->stage() == this)
        dispatchPointer(events::Move, pressed.get(), p);
    else if (underRef)
        dispatchPointer(events::Move, underRef.get(), p);
}

void Stage::pointerUp(Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    m_pointer = p;
    updateDrag();
    m_pointerDown = false;
    // Must come before m_pressLook is reset; otherwise the look would already read as null and its
    // disappearance would not be noted as a change.
    updatePressedLook(nullptr);
    m_pressLook.reset();
    auto pressed = m_pressedRef.lock();
    m_pressedRef.reset();
    Node* under = pointerTarget(p);
    auto underRef = under ? under->weak_from_this().lock() : nullptr;
    updateHover(p, under);
    // The click condition asks for the stage again, because a release handler may have removed the
    // pressed node. The click goes to that node, not to the one under the pointer.
    bool pressedShown = pressed && pressed->stage() == this;
    if (pressedShown)
        dispatchPointer(events::Release, pressed.get(), p);
    else if (underRef)
        dispatchPointer(events::Release, underRef.get(), p);
    // A click: pressed and released on the same node, or on drawn parts of one clip.
    if (pressedShown && underRef && pressed->stage() == this &&
        (underRef == pressed || owningClip(underRef.get()) == owningClip(pressed.get())))
        dispatchPointer(events::Click, pressed.get(), p);
}

// ---- Dragging ----

void Stage::startDrag(Node& node, bool lockCenter, std::optional<Rect> bounds) {
    // Any earlier drag ends here, even if the new one is refused.
    m_drag = Drag{};
    if (node.stage() != this || !node.parent()) return;
    m_drag.node = node.weak_from_this();
    m_drag.lockCenter = lockCenter;
    if (bounds) {
        // std::clamp needs its low limit first, so negative sizes are turned round: x 100 with
        // width -40 becomes x 60 with width 40.
        Rect b = *bounds;
        if (b.width < 0) b = Rect::make(b.x + b.width, b.y, -b.width, b.height);
        if (b.height < 0) b = Rect::make(b.x, b.y + b.height, b.width, -b.height);
        m_drag.bounds = b;
    }
    // Keeps the grabbed spot under the pointer: a node at x 50 grabbed at 42 gets offset 8, and
    // moving the pointer to 60 puts it at 68. With lockCenter the offset stays zero.
    if (!lockCenter) {
        Point local = node.parent()->stageToLocal(m_pointer);
        m_drag.offset = Point{node.x() - local.x, node.y() - local.y};
    }
    updateDrag();
}

void Stage::updateDrag() {
    auto node = m_drag.node.lock();
    if (!node) return;
    if (node->stage() != this || !node->parent()) {
        m_drag = Drag{};  // the node left the display: the drag ends with it
        return;
    }
    Point local = node->parent()->stageToLocal(m_pointer);
    double x = local.x + m_drag.offset.x, y = local.y + m_drag.offset.y;
    if (m_drag.bounds) {
        x = std::clamp(x, m_drag.bounds->x, m_drag.bounds->right());
        y = std::clamp(y, m_drag.bounds->y, m_drag.bounds->bottom());
    }
    node->setPosition(x, y);
}

std::shared_ptr<Node> Stage::stopDrag() {
    // Locked before the reset, which clears the reference. If the node has left the display, there
    // is no drop target.
    auto node = m_drag.node.lock();
    m_drag = Drag{};
    if (!node || node->stage() != this) return nullptr;
    Node* drop = m_root->drawnNodeAt(m_pointer, node.get());
    return drop ? drop->weak_from_this().lock() : nullptr;
}

}  // namespace stage
