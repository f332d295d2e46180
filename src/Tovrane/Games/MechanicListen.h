#pragma once

#include <memory>
#include <string>

#include "stage/scene/Node.h"

namespace Games {

// A listener on `node` that runs only while the mechanic `owner` lives, so that
// a handler never reaches a mechanic that has gone and never keeps one alive
// (the content clips would otherwise own the mechanic that holds them).
template <class Owner, class Fn>
stage::ListenerToken listenWhileAlive(stage::Node& node, const std::string& type, Owner& owner, Fn fn) {
    auto weak = owner.weak_from_this();
    return node.addListener(type, [weak, fn](stage::Event& e) {
        if (auto o = weak.lock()) fn(static_cast<Owner&>(*o), e);
    });
}

// Keeps a mechanic alive for as long as its container lives: it goes into the
// container's per-object field "mechanics", a list of every mechanic built on it.
void keepWithContainer(stage::Node& container, const std::shared_ptr<void>& mechanic);

// The speaker of a mechanic's trace lines: its class and the movie that holds
// its container, "Print_Color2 in Volume1/lesson03/game1.movie", so that a line
// about a missing object names both the movie and the object.
std::string mechanicWho(const std::string& mechanic, const stage::Node* container);

// The checks that open every mechanic's build (`call`: "InitGame", "Init", ...):
// it is built once, it was made with std::make_shared (its handlers hold it
// weakly), and it has a container, which then keeps it. A failed check is one
// line through `trace`, and false.
template <class Mechanic, class Trace>
bool beginBuild(Mechanic& mechanic, bool& built, const stage::Node::Ptr& container, Trace trace,
                const char* call = "InitGame") {
    if (built) {
        trace(std::string(call) + " runs once; a second call is ignored");
        return false;
    }
    if (mechanic.weak_from_this().expired()) {
        trace("made outside std::make_shared; its handlers could not reach it, so it is not built");
        return false;
    }
    if (!container) {
        trace("no container; nothing is built");
        return false;
    }
    built = true;
    keepWithContainer(*container, mechanic.shared_from_this());
    return true;
}

}  // namespace Games
