#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "Tovrane/Requirements.h"
#include "stage/scene/Node.h"

namespace Games {
class Click_SwitchColorV2;
class Click_SwitchV2;
class Drag_Free_NoCopy;
class Drag_Free_NoCopy_CountArea;
class Drag_Free_NoCopy_CountAreaV2;
class Drag_Free_NoCopy_PinBan;
class Drag_Classify;
class Drag_Fill;
class DrawingBoard;
class Link_Single;
class Print_Color2;
}  // namespace Games

namespace Codes {

// One mechanic that a game screen builds, as a row of its variant's table: the
// mechanic and the parameters the screen gives it. The values of a key are the
// content's; they live beside the variant in the controller's table.
struct MechanicRow {
    enum class Kind {
        Board,     // DrawingBoard with its defaults; nothing judged
        Switch,    // Click_SwitchV2: frames 1 and 2, the swatch color0, one item per key entry
        Fill,      // Print_Color2 over `count` items with the palette and swatches btnC0, ...
        Link,      // Link_Single: one item per key entry
        DragFill,  // Drag_Fill: one piece and one area per key entry
        Classify,  // Drag_Classify: one piece per key entry, `areaCount` areas
        Paints,    // Click_SwitchColorV2: `count` items, swatches color0, ... offering `colours`
        FreeDrag,  // Drag_Free_NoCopy: `count` pieces, turned by `rotateStep`; nothing judged
        Count,     // Drag_Free_NoCopy_CountAreaV2: `count` pieces counted in `areaCount` areas
        CountArea, // Drag_Free_NoCopy_CountArea: the same count, its key fixed at the build
        PinBan,    // Drag_Free_NoCopy_PinBan: `count` pieces landing on `areaCount` areas; nothing judged
    };
    Kind kind;
    std::vector<int> key;
    std::string prefix = "btn";       // items or pieces
    std::string areaPrefix = "area";  // DragFill, Classify
    int count = 0;                    // Fill: the items (its key may be longer)
    std::vector<std::uint32_t> palette;  // Fill
    int areaCount = 0;                // Classify
    bool judged = true;               // asked by the screen's standard check
    bool pressedLook = false;         // Switch: the swatch shows a press on its bg
    std::vector<int> colours;         // Paints: the colour each swatch offers
    double rotateStep = -1;           // FreeDrag, PinBan
    bool rotateButton = false;        // FreeDrag, PinBan: the movie has btnRotate
};

// The palette of four that several colouring games share, and the colours
// that the games' tables name most.
const std::vector<std::uint32_t>& fourColours();
inline constexpr std::uint32_t Red = 0xE60027;
inline constexpr std::uint32_t Yellow = 0xFFFF00;
inline constexpr std::uint32_t Blue = 0x0000FF;

// A key written as runs of one value: repeat({{2, 3}, {1, 9}}) is three 2s, then nine 1s.
std::vector<int> repeat(std::initializer_list<std::pair<int, int>> runs);

// The mechanics of one game screen, built on its root in the order of its
// rows. A screen restarts them together and, in its standard check, asks the
// judged ones in row order until one fails.
class GameMechanics {
public:
    GameMechanics();
    ~GameMechanics();

    void build(const std::vector<MechanicRow>& rows, const stage::Node::Ptr& root);
    // Every mechanic's restart, in row order (InitState for lines).
    void restart();
    // Whether any row is judged: without one the check button stays unwired.
    static bool judges(const std::vector<MechanicRow>& rows);
    // The judged rows' checks with their own keys, in row order; false at the
    // first that fails.
    bool check() const;
    // What the movie must hold for these rows.
    static void declare(const std::vector<MechanicRow>& rows, Tovrane::MovieNeeds& needs);

    // The mechanics of a kind, in row order, for a screen's rules of its own.
    std::shared_ptr<Games::Drag_Fill> dragFill(std::size_t nth = 0) const;
    std::shared_ptr<Games::Drag_Classify> classify(std::size_t nth = 0) const;
    std::shared_ptr<Games::DrawingBoard> board(std::size_t nth = 0) const;
    std::shared_ptr<Games::Drag_Free_NoCopy> freeDrag(std::size_t nth = 0) const;

private:
    struct Built;
    std::vector<std::unique_ptr<Built>> m_built;
};

}  // namespace Codes
