#pragma once

#include <optional>
#include <vector>

#include "Drag_Free_NoCopy_CountArea.h"

namespace Games {

// Drag_Free_NoCopy_CountArea whose check can take a replacement answer key:
// a key given to Check becomes the answer key for that check and every later
// one, until the next replacement.
class Drag_Free_NoCopy_CountAreaV2 : public Drag_Free_NoCopy_CountArea {
public:
    Drag_Free_NoCopy_CountAreaV2();

    // With a key, the key first replaces the answer key (an empty list is a
    // key of no entries, which no area meets); without one, the stored key
    // judges. Then the check of Drag_Free_NoCopy_CountArea.
    bool Check(const std::optional<std::vector<int>>& _ans = std::nullopt);
};

}  // namespace Games
