/*
 * Finds content objects by name and reads the number at the end of a name. findClip and findText
 * both go through findNamed, which reports a missing object, so they add a trace line only for an
 * object of the wrong kind.
 */
#include "Named.h"

#include "Common.h"

namespace Tovrane {

stage::Node::Ptr findNamed(const stage::Node* parent, const std::string& path, const std::string& who) {
    stage::Node::Ptr found = parent ? parent->find(path) : nullptr;
    if (!found) Common::getInstance()->trace(who + ": no object \"" + path + "\"");
    return found;
}

std::shared_ptr<stage::Clip> findClip(const stage::Node* parent, const std::string& path, const std::string& who) {
    auto node = findNamed(parent, path, who);
    if (!node) return nullptr;
    // The static cast below checks nothing itself, so the kind must be tested first.
    if (node->kind() != stage::NodeKind::Clip) {
        Common::getInstance()->trace(who + ": object \"" + path + "\" is not a clip");
        return nullptr;
    }
    return std::static_pointer_cast<stage::Clip>(node);
}

std::shared_ptr<stage::TextField> findText(const stage::Node* parent, const std::string& path,
                                           const std::string& who) {
    auto node = findNamed(parent, path, who);
    if (!node) return nullptr;
    if (node->kind() != stage::NodeKind::Text) {
        Common::getInstance()->trace(who + ": object \"" + path + "\" is not a text field");
        return nullptr;
    }
    return std::static_pointer_cast<stage::TextField>(node);
}

int nameIndex(const std::string& name, const std::string& prefix) {
    // A name equal to the prefix has no number and gives -1.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    const std::string digits = name.substr(prefix.size());
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow. Leading zeros are accepted: "btn007" gives 7.
    if (digits.size() > 9) return -1;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace Tovrane
