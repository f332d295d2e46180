/*
 * Takes a clip off the display when it reaches its last frame. It looks for the root of its own
 * movie, then leaves its parent in either case, with a trace line if that parent is not the root.
 */
#include "wrong.h"

#include "Common.h"

namespace Tovrane {

void wrong::onFrameEntered(int frame) {
    if (frame != lastFrame) return;
    stop();
    // The movie's root: the outermost ancestor that belongs to the same movie.
    stage::Node* root = nullptr;
    // The walk ends at the first ancestor that is no clip or belongs to another movie; if that is
    // the parent itself, root stays null.
    for (stage::Node* n = parent(); n && n->kind() == stage::NodeKind::Clip; n = n->parent()) {
        if (static_cast<stage::Clip*>(n)->movie() != movie()) break;
        root = n;
    }
    if (root && root == parent()) {
        root->removeChild(this);
        return;
    }
    if (parent()) {
        Common::getInstance()->trace("wrong: " + name() + " is not placed on its movie's root clip; removed from " +
                                     (parent()->name().empty() ? std::string("its parent") : parent()->name()));
        parent()->removeChild(this);
    }
}

}  // namespace Tovrane
