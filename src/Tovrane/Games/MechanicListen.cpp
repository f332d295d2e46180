/*
 * Ties a mechanic's lifetime to its container and builds the speaker name for its trace lines.
 */
#include "MechanicListen.h"

#include <algorithm>
#include <vector>

#include "stage/scene/Clip.h"

namespace Games {

void keepWithContainer(stage::Node& container, const std::shared_ptr<void>& mechanic) {
    using List = std::vector<std::shared_ptr<void>>;
    List* list = container.fieldAs<List>("mechanics");
    // The first mechanic finds no list, so an empty one is stored and fetched again; the push then
    // lands in the container's own field.
    if (!list) {
        container.setField("mechanics", List{});
        list = container.fieldAs<List>("mechanics");
    }
    if (std::find(list->begin(), list->end(), mechanic) == list->end()) list->push_back(mechanic);
}

std::string mechanicWho(const std::string& mechanic, const stage::Node* container) {
    // The nearest clip at or above the container that came from a movie file.
    for (const stage::Node* n = container; n; n = n->parent()) {
        if (n->kind() != stage::NodeKind::Clip) continue;
        const auto& movie = static_cast<const stage::Clip*>(n)->movie();
        // Clips without movie data are passed over and the climb goes on; if none names a movie,
        // the bare mechanic name is returned.
        if (!movie || !movie->data) continue;
        const auto& data = *movie->data;
        if (!data.path.empty()) return mechanic + " in " + data.path;
        if (!data.root.empty()) return mechanic + " in the movie of " + data.root;
    }
    return mechanic;
}

}  // namespace Games
