/*
 * Delivers events to listeners, first on the target and then, for bubbling events, up the chain of
 * bubbleParent(). dispatch fixes the path and deliver runs the listeners of one dispatcher from a
 * snapshot. Both set fields of the event, so what it reports as current target changes along the
 * way.
 */
#include "stage/scene/Event.h"

#include <algorithm>

#include "stage/scene/Node.h"

namespace stage {

Node* Event::targetNode() const { return dynamic_cast<Node*>(m_target); }
Node* Event::currentNode() const { return dynamic_cast<Node*>(m_currentTarget); }

Point PointerEvent::localPoint() const {
    Node* n = currentNode();
    // Outside a delivery there is no current node, and the stage point is returned unchanged.
    return n ? n->stageToLocal(m_stagePoint) : m_stagePoint;
}

ListenerToken EventDispatcher::addListener(const std::string& type, Listener fn) {
    if (!fn) return {};
    // Ids start at 1, so the token 0 given for an empty function matches no entry.
    auto entry = std::make_shared<Entry>(Entry{++m_nextId, type, std::move(fn)});
    m_listeners.push_back(entry);
    return ListenerToken{entry->id};
}

bool EventDispatcher::removeListener(ListenerToken token) {
    auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                           [&](const std::shared_ptr<Entry>& e) { return e->id == token.id; });
    // Also the result for a second removal with the same token.
    if (it == m_listeners.end()) return false;
    (*it)->removed = true;
    m_listeners.erase(it);
    return true;
}

void EventDispatcher::removeAllListeners() {
    // The flag reaches a delivery in progress, whose snapshot still holds these entries after the
    // list is cleared.
    for (auto& e : m_listeners) e->removed = true;
    m_listeners.clear();
}

bool EventDispatcher::hasListener(const std::string& type) const {
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [&](const std::shared_ptr<Entry>& e) { return e->type == type; });
}

void EventDispatcher::deliver(Event& event) {
    if (m_listeners.empty()) return;
    std::vector<std::shared_ptr<Entry>> snapshot;
    for (auto& e : m_listeners)
        if (e->type == event.type()) snapshot.push_back(e);
    event.m_currentTarget = this;
    for (auto& e : snapshot) {
        if (e->removed) continue;
        // Copy the function: the listener may remove itself, destroying the entry's own copy.
        Listener fn = e->fn;
        // stopPropagation() does not end this loop: the other listeners here still run, and only
        // dispatchers further up are left out.
        fn(event);
    }
}

bool EventDispatcher::dispatch(Event& event) {
    event.m_target = this;
    // Lets one event object be dispatched again after it was stopped.
    event.m_stopped = false;
    // The whole path is fixed and kept alive before any listener runs, so that
    // listeners which move or remove nodes cannot break the walk.
    std::vector<std::shared_ptr<void>> alive;
    std::vector<EventDispatcher*> path;
    for (EventDispatcher* d = this; d; d = event.bubbles() ? d->bubbleParent() : nullptr) {
        alive.push_back(d->keepAlive());
        path.push_back(d);
    }
    for (EventDispatcher* d : path) {
        d->deliver(event);
        if (event.m_stopped) break;
    }
    event.m_currentTarget = nullptr;
    return !event.m_stopped;
}

}  // namespace stage
