/*
 * Judges freely dragged pieces by how many lie in each area. InitGame binds pieces and areas,
 * stores the key and restarts. Nothing is tallied during dragging: Check has Counts work
 * everything out anew from where the pieces are at that moment. Counts, areas and key entries are
 * matched by index, so a missing area keeps its slot, marked -1.
 */
#include "Drag_Free_NoCopy_CountArea.h"

#include "PieceDrag.h"

namespace Games {

namespace {

// A negative count prints as a dash: {2, -1, 0} gives "2,-,0".
std::string listed(const std::vector<int>& values) {
    std::string out;
    for (int v : values) out += (out.empty() ? "" : ",") + (v < 0 ? std::string("-") : std::to_string(v));
    return out.empty() ? "none" : out;
}

// Keeps the sign, unlike listed: in a key, -1 is an ordinary entry that no count can equal, not
// the mark of a missing area.
std::string keyListed(const std::vector<int>& values) {
    std::string out;
    for (int v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
    return out.empty() ? "none" : out;
}

}  // namespace

Drag_Free_NoCopy_CountArea::Drag_Free_NoCopy_CountArea()
    : Drag_Free_NoCopy_CountArea("Drag_Free_NoCopy_CountArea") {}

Drag_Free_NoCopy_CountArea::Drag_Free_NoCopy_CountArea(const char* className) : FreeDragPieces(className) {}

void Drag_Free_NoCopy_CountArea::InitGame(const std::string& btnName, const std::string& _areaName,
                                          int btnCount, int areaCount, const std::vector<int>& _ans,
                                          const stage::Node::Ptr& _container, bool isSetTop) {
    if (!beginFreeDrag(_container)) return;
    btns = bindPieces(*_container, btnName, countOf(btnCount, "pieces"), isSetTop);
    areas = bindAreas(*_container, _areaName, countOf(areaCount, "areas"));
    // Must follow bindAreas, because takeKey measures the key against areas.
    takeKey(_ans);
    areaName = _areaName;
    container = _container;
    Restart();
}

void Drag_Free_NoCopy_CountArea::takeKey(const std::vector<int>& key) {
    ans = key;
    // Looks only at entries that have an area; surplus ones are covered by the length message
    // below.
    for (std::size_t i = 0; i < ans.size() && i < areas.size(); ++i)
        if (ans[i] < 0)
            trace("the answer entry " + std::to_string(ans[i]) + " of area " + std::to_string(i) +
                  " is below zero; no count meets it and every check fails");
    if (ans.size() < areas.size())
        trace("an answer key of " + std::to_string(ans.size()) + " entries for " +
              std::to_string(areas.size()) + " areas; an area without an entry fails every check");
    else if (ans.size() > areas.size())
        trace("an answer key of " + std::to_string(ans.size()) + " entries for " +
              std::to_string(areas.size()) + " areas; the entries beyond the areas are not used");
}

void Drag_Free_NoCopy_CountArea::Restart() {
    if (!built()) {
        trace("Restart before InitGame; nothing to restart");
        return;
    }
    dropHeldPiece(btns);
    resetToStart(btns);
}

std::vector<int> Drag_Free_NoCopy_CountArea::Counts() const {
    std::vector<int> counts;
    counts.reserve(areas.size());
    for (const auto& area : areas) {
        if (!area) {
            // Skipping the slot instead would shift every later count onto the wrong key entry.
            counts.push_back(-1);
            continue;
        }
        int n = 0;
        for (const auto& piece : btns)
            if (piece && boxHoldsOrigin(*area, *piece)) ++n;
        counts.push_back(n);
    }
    return counts;
}

bool Drag_Free_NoCopy_CountArea::Check() {
    if (!built()) {
        trace("Check before InitGame; nothing to check");
        return false;
    }
    const std::vector<int> counts = Counts();
    trace("counts " + listed(counts) + " key " + keyListed(ans));
    // Stops at the first failing area. Counts {1, -1} with key {2, 0} return false at area 0, so
    // the missing area 1 gets no line of its own.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] < 0) {
            trace("no area \"" + areaName + std::to_string(i) + "\" to count in; the check fails");
            return false;
        }
        // Has to come before the comparison, which would otherwise read past the end of a short
        // key.
        if (i >= ans.size()) {
            trace("area \"" + areaName + std::to_string(i) + "\" has no answer entry; the check fails");
            return false;
        }
        if (ans[i] != counts[i]) return false;
    }
    return true;
}

// A drop needs no bookkeeping, as Counts reads positions afresh.
void Drag_Free_NoCopy_CountArea::onDrop(stage::Clip&, const stage::Node::Ptr&) {}

}  // namespace Games
