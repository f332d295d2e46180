#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "stage/scene/Geometry.h"

namespace stage {

class Node;
class EventDispatcher;

// Event type names used by the runtime itself.
namespace events {
inline constexpr const char* Press = "press";
inline constexpr const char* Release = "release";
inline constexpr const char* Move = "move";
inline constexpr const char* Click = "click";
inline constexpr const char* Leave = "leave";
inline constexpr const char* Tick = "tick";           // once per frame, on every node that listens
inline constexpr const char* Added = "added";         // the node became part of the displayed tree
inline constexpr const char* Complete = "complete";   // a load or a sound finished
inline constexpr const char* Failed = "failed";       // a load ended without a movie
}  // namespace events

class Event {
public:
    explicit Event(std::string type, bool bubbles = false) : m_type(std::move(type)), m_bubbles(bubbles) {}
    virtual ~Event() = default;

    const std::string& type() const { return m_type; }
    bool bubbles() const { return m_bubbles; }
    // The dispatcher the event was dispatched on, and the one whose listener runs now.
    EventDispatcher* target() const { return m_target; }
    EventDispatcher* currentTarget() const { return m_currentTarget; }
    Node* targetNode() const;
    Node* currentNode() const;

    void stopPropagation() { m_stopped = true; }
    bool propagationStopped() const { return m_stopped; }

private:
    friend class EventDispatcher;
    std::string m_type;
    bool m_bubbles;
    bool m_stopped = false;
    EventDispatcher* m_target = nullptr;
    EventDispatcher* m_currentTarget = nullptr;
};

// A pointer event: the pointer position in stage coordinates and in the
// coordinates of the current listener's node.
class PointerEvent : public Event {
public:
    PointerEvent(std::string type, Point stagePoint, bool bubbles = true)
        : Event(std::move(type), bubbles), m_stagePoint(stagePoint) {}
    Point stagePoint() const { return m_stagePoint; }
    Point localPoint() const;  // in currentNode()'s coordinates

private:
    Point m_stagePoint;
};

using Listener = std::function<void(Event&)>;

// Identifies one registration; removing by token is the only way to remove a listener.
struct ListenerToken {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// Keeps listeners per event type. Dispatch works on a snapshot, so a listener
// may add or remove listeners (its own included) or destroy nodes safely; a
// listener removed during a dispatch is not called afterwards.
class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher() = default;

    ListenerToken addListener(const std::string& type, Listener fn);
    bool removeListener(ListenerToken token);
    void removeAllListeners();
    bool hasListener(const std::string& type) const;

    // Delivers the event to this dispatcher and, when it bubbles, to every
    // ancestor in turn (bubbleParent()). Returns false if propagation was stopped.
    bool dispatch(Event& event);

protected:
    // The next dispatcher on the bubbling path; nodes return their parent.
    virtual EventDispatcher* bubbleParent() const { return nullptr; }
    // Keeps the dispatcher alive while an event is delivered to it.
    virtual std::shared_ptr<void> keepAlive() { return {}; }

private:
    struct Entry {
        std::uint64_t id;
        std::string type;
        Listener fn;
        bool removed = false;
    };
    void deliver(Event& event);
    std::vector<std::shared_ptr<Entry>> m_listeners;
    std::uint64_t m_nextId = 0;  // tokens are meaningful to the dispatcher that issued them
};

}  // namespace stage
