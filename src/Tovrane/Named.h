#pragma once

#include <memory>
#include <string>

#include "stage/scene/Clip.h"
#include "stage/scene/Node.h"
#include "stage/scene/TextField.h"

namespace Tovrane {

// Named content objects. Controllers find the objects they drive by name: a
// child, or a path of names separated by '/' ("mcIntro/mcCloud/mc/txt"). When
// content lacks one, the lookup writes one line to the debug trace naming who
// looked ("Index: no object \"mcLogo\"") and gives null, and the caller carries
// on without that object.
stage::Node::Ptr findNamed(const stage::Node* parent, const std::string& path, const std::string& who);
// The same, for an object that must be a clip or a text field; another kind of
// object is reported as such and gives null.
std::shared_ptr<stage::Clip> findClip(const stage::Node* parent, const std::string& path, const std::string& who);
std::shared_ptr<stage::TextField> findText(const stage::Node* parent, const std::string& path,
                                           const std::string& who);

// The number written after the prefix in a name ("btn12" with "btn" gives 12),
// or -1 when the rest of the name is not a number.
int nameIndex(const std::string& name, const std::string& prefix);

// A listener on `node` that runs only while `owner` lives, so that a handler
// never reaches a controller that has gone and never keeps one alive.
template <class Owner, class Fn>
stage::ListenerToken listen(stage::Node& node, const std::string& type, Owner& owner, Fn fn) {
    std::weak_ptr<stage::Node> weak = owner.weak_from_this();
    return node.addListener(type, [weak, fn](stage::Event& e) {
        if (auto o = weak.lock()) fn(static_cast<Owner&>(*o), e);
    });
}

}  // namespace Tovrane
