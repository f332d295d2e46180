#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FreeDragPieces.h"

namespace Games {

// Free dragging of the screen's own pieces (the children btnName + 0, 1, ...
// of the container) with a check that counts the pieces lying in each of a
// row of areas (_areaName + 0, 1, ...) and compares the counts with an answer
// key: entry i is the number of pieces that must lie in area i. A piece lies in
// an area when its registration point, taken as a stage point, is inside the
// area's bounding box on the stage: the picture around it plays no part, and a
// piece in two overlapping areas counts in both. Restart puts every piece back
// where it was at the build; scale, rotation and stacking stay as they are.
//
// Made with std::make_shared and built once with InitGame; the container
// keeps it from then on.
class Drag_Free_NoCopy_CountArea : public FreeDragPieces {
public:
    Drag_Free_NoCopy_CountArea();

    // Binds the pieces and the areas and ends with a Restart.
    //  btnName, btnCount    pieces btnName + 0 .. btnName + (btnCount - 1)
    //  _areaName, areaCount areas _areaName + 0 .. _areaName + (areaCount - 1)
    //  _ans                 the answer key: per area, the number of pieces in it
    //  _container           the screen root that holds them
    //  isSetTop             a pressed piece comes to the front
    void InitGame(const std::string& btnName, const std::string& _areaName, int btnCount, int areaCount,
                  const std::vector<int>& _ans, const stage::Node::Ptr& _container, bool isSetTop = false);

    // Every piece back at its "pos".
    void Restart();

    // Whether every area holds exactly the number of pieces its answer entry
    // says. The counts and the key go to the debug trace first. Entries beyond
    // the areas are ignored; an area without an entry, or missing from the
    // screen, fails.
    bool Check();

    // The number of pieces whose registration point lies in each area's box,
    // by area index; -1 for an area missing from the screen.
    std::vector<int> Counts() const;

    // The mechanic's fields (read them; the mechanic alone changes them).
    std::vector<std::shared_ptr<stage::Clip>> btns;   // by index; null where the content lacks one
    std::vector<std::shared_ptr<stage::Clip>> areas;  // by index; null where the content lacks one
    std::vector<int> ans;
    std::string areaName;
    std::weak_ptr<stage::Node> container;  // the container owns this mechanic

protected:
    explicit Drag_Free_NoCopy_CountArea(const char* className);
    // Takes a key as the answer key, with a line for each entry that can never
    // be met and for a length other than the number of areas.
    void takeKey(const std::vector<int>& key);

private:
    void onDrop(stage::Clip& piece, const stage::Node::Ptr& dropTarget) override;
};

}  // namespace Games
