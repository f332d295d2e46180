/*
 * Takes a loader through request, delivery and unloading, one movie at a time. load() clears what
 * is there and asks the owner for the movie; complete() or fail() ends the request and dispatches
 * an event. A nonzero m_requestId means that a request is pending.
 */
#include "stage/movie/MovieLoader.h"

#include "stage/scene/Clip.h"
#include "stage/scene/Stage.h"

namespace stage {

MovieLoader::~MovieLoader() = default;

namespace {
// Stops every clip of a subtree and unloads the loaders inside it.
void stopSubtree(Node& node) {
    if (node.kind() == NodeKind::Clip) static_cast<Clip&>(node).stop();
    if (node.kind() == NodeKind::Loader) {
        static_cast<MovieLoader&>(node).unload();
        // unload() has already stopped the nested loader's children.
        return;
    }
    // Walking a copy keeps the loop valid if the child list changes meanwhile.
    for (auto& c : std::vector<Node::Ptr>(node.children())) stopSubtree(*c);
}
}  // namespace

void MovieLoader::load(const std::string& path) {
    if (m_requestId != 0 || m_movie || childCount() != 0) unload();
    m_path = path;
    m_failed = false;
    m_requestId = m_owner->requestLoad(*this, path);
}

void MovieLoader::unload() {
    if (m_requestId != 0) {
        m_owner->cancelLoad(m_requestId);
        m_requestId = 0;
    }
    for (auto& c : std::vector<Node::Ptr>(children())) stopSubtree(*c);
    // Reaches the movie's root even when it has been moved out of this loader.
    if (auto root = m_root.lock()) stopSubtree(*root);
    m_root.reset();
    if (m_movie) {
        m_movie->unloaded = true;
        m_owner->sound().stopOwner(m_movie->id);
        m_movie.reset();
    }
    removeAllChildren();
}

std::shared_ptr<Clip> MovieLoader::content() const {
    auto c = childAt(0);
    return c && c->kind() == NodeKind::Clip ? std::static_pointer_cast<Clip>(c) : nullptr;
}

void MovieLoader::fail() {
    m_requestId = 0;
    m_failed = true;
    Event e(events::Failed, false);
    dispatch(e);
}

Node::Ptr MovieLoader::freshInstance() const { return std::make_shared<MovieLoader>(*m_owner); }

void MovieLoader::complete(std::shared_ptr<MovieInstance> movie, std::shared_ptr<Clip> root) {
    m_requestId = 0;
    m_movie = std::move(movie);
    m_root = root;
    addChild(root);
    // Dispatched last, so that a listener finds content() in place and may call load() again.
    Event e(events::Complete, false);
    dispatch(e);
}

}  // namespace stage
