/*
 * Stores a replacement key when one is given, then leaves the judging to the base check.
 */
#include "Drag_Free_NoCopy_CountAreaV2.h"

namespace Games {

Drag_Free_NoCopy_CountAreaV2::Drag_Free_NoCopy_CountAreaV2()
    : Drag_Free_NoCopy_CountArea("Drag_Free_NoCopy_CountAreaV2") {}

bool Drag_Free_NoCopy_CountAreaV2::Check(const std::optional<std::vector<int>>& _ans) {
    // Before InitGame a given key is not stored.
    if (_ans && built()) takeKey(*_ans);
    return Drag_Free_NoCopy_CountArea::Check();
}

}  // namespace Games
