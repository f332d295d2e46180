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

}  // namespace Games
