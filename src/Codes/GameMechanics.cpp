/*
 * Turns a table of mechanic rows into running game objects and answers questions about them as a
 * group. One pass over the rows records what each kind needs from the movie, and a separate pass
 * creates the objects against the stage tree and keeps them in row order. Restarting, judging and
 * the lookups by position then walk that kept list, telling kinds apart by which pointer is set.
 * The list refers back to the caller's rows, so those must stay in place for as long as the
 * mechanics are judged.
 */
#include "GameMechanics.h"

#include <algorithm>

#include "Tovrane/Games/ClassifyNeeds.h"
#include "Tovrane/Games/ClickSwitchNeeds.h"
#include "Tovrane/Games/Click_SwitchColorV2.h"
#include "Tovrane/Games/Click_SwitchV2.h"
#include "Tovrane/Games/Drag_Free_NoCopy.h"
#include "Tovrane/Games/Drag_Free_NoCopy_CountArea.h"
#include "Tovrane/Games/Drag_Free_NoCopy_CountAreaV2.h"
#include "Tovrane/Games/Drag_Free_NoCopy_PinBan.h"
#include "Tovrane/Games/FreeDragNeeds.h"
#include "Tovrane/Games/DragFillNeeds.h"
#include "Tovrane/Games/Drag_Classify.h"
#include "Tovrane/Games/Drag_Fill.h"
#include "Tovrane/Games/DrawingBoard.h"
#include "Tovrane/Games/DrawingBoardNeeds.h"
#include "Tovrane/Games/LinkNeeds.h"
#include "Tovrane/Games/Link_Single.h"
#include "Tovrane/Games/PrintColorNeeds.h"
#include "Tovrane/Games/Print_Color2.h"

namespace Codes {

using Kind = MechanicRow::Kind;

// Expands runs of (value, count) into a flat list, so {{1, 3}, {2, 2}} gives 1, 1, 1, 2, 2. A
// negative count is raised to 0 before the cast, since as a size_t it would become a huge length;
// such a run adds nothing.
std::vector<int> repeat(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> key;
    for (auto [value, count] : runs) key.insert(key.end(), static_cast<std::size_t>(std::max(count, 0)), value);
    return key;
}

// The list is created on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::uint32_t>& fourColours() {
    static const std::vector<std::uint32_t> palette = {0xE60027, 0xFFFF00, 0x94DD2F, 0xFC9812};
    return palette;
}

// One built mechanic: its row and the instance of the row's kind.
struct GameMechanics::Built {
    // Points into the vector given to build and owns nothing; check reads it later, so that vector
    // must not be destroyed, reallocated or reordered meanwhile.
    const MechanicRow* row = nullptr;
    // build sets just the one pointer that matches the row's kind and leaves the others null. The
    // rest of the class uses that as the kind test, so a new kind needs its own pointer here and
    // its own line in restart, and in check if it can be judged.
    std::shared_ptr<Games::DrawingBoard> board;
    std::shared_ptr<Games::Click_SwitchV2> toggle;
    std::shared_ptr<Games::Print_Color2> fill;
    std::shared_ptr<Games::Link_Single> link;
    std::shared_ptr<Games::Drag_Fill> slots;
    std::shared_ptr<Games::Drag_Classify> sort;
    std::shared_ptr<Games::Click_SwitchColorV2> paints;
    std::shared_ptr<Games::Drag_Free_NoCopy> free;
    std::shared_ptr<Games::Drag_Free_NoCopy_CountAreaV2> count;
    std::shared_ptr<Games::Drag_Free_NoCopy_CountArea> countFixed;
    std::shared_ptr<Games::Drag_Free_NoCopy_PinBan> board2;
};

// Constructor and destructor are defined here, below Built, because destroying a unique_ptr needs
// the complete type.
GameMechanics::GameMechanics() = default;
GameMechanics::~GameMechanics() = default;

// Appends to what is already built and clears nothing, so a second call adds a second set of
// mechanics. The switch has to stay in step with the one in declare, which reads the same rows.
void GameMechanics::build(const std::vector<MechanicRow>& rows, const stage::Node::Ptr& root) {
    for (const MechanicRow& row : rows) {
        auto b = std::make_unique<Built>();
        // Takes the address of the caller's element, which is why the loop variable must remain a
        // reference; a copy would leave this pointer dangling after the iteration.
        b->row = &row;
        const int keyLength = static_cast<int>(row.key.size());
        switch (row.kind) {
            case Kind::Board:
                b->board = std::make_shared<Games::DrawingBoard>();
                b->board->InitDrawWithTools(root);
                break;
            case Kind::Switch:
                b->toggle = std::make_shared<Games::Click_SwitchV2>();
                // The root is tested first because the child lookup would otherwise go through a
                // null pointer; without a root, null is passed for color0 too.
                b->toggle->Init(1, 2, row.key, keyLength, root, root ? root->childByName("color0") : nullptr,
                                row.prefix);
                break;
            case Kind::Fill:
                b->fill = std::make_shared<Games::Print_Color2>();
                b->fill->Init(row.prefix, row.count, row.palette, row.key, root);
                break;
            case Kind::Link:
                b->link = std::make_shared<Games::Link_Single>();
                b->link->Init(row.prefix, row.key, root);
                break;
            case Kind::DragFill:
                b->slots = std::make_shared<Games::Drag_Fill>();
                b->slots->Init(row.prefix, row.areaPrefix, row.key, root);
                break;
            case Kind::Classify:
                b->sort = std::make_shared<Games::Drag_Classify>();
                b->sort->InitGame(row.prefix, row.areaPrefix, row.areaCount, row.key, root);
                break;
            case Kind::Paints:
                b->paints = std::make_shared<Games::Click_SwitchColorV2>();
                b->paints->Init(row.prefix, row.count, row.colours, row.key, root);
                break;
            case Kind::FreeDrag:
                b->free = std::make_shared<Games::Drag_Free_NoCopy>();
                b->free->InitGame(row.count, row.prefix, root, {}, row.rotateStep, true);
                break;
            case Kind::Count:
                b->count = std::make_shared<Games::Drag_Free_NoCopy_CountAreaV2>();
                b->count->InitGame(row.prefix, row.areaPrefix, row.count, row.areaCount, row.key, root);
                break;
            case Kind::CountArea:
                b->countFixed = std::make_shared<Games::Drag_Free_NoCopy_CountArea>();
                b->countFixed->InitGame(row.prefix, row.areaPrefix, row.count, row.areaCount, row.key, root);
                break;
            case Kind::PinBan:
                b->board2 = std::make_shared<Games::Drag_Free_NoCopy_PinBan>();
                b->board2->InitGame(row.count, row.prefix, row.areaCount, root, {}, row.rotateStep);
                break;
        }
        // Keeps row order, which the lookups by position count on.
        m_built.push_back(std::move(b));
    }
}

// Resets every built mechanic, judged or not, and keeps the objects, so pointers handed out
// earlier by the lookups still refer to the live ones.
void GameMechanics::restart() {
    for (const auto& b : m_built) {
        if (b->board) b->board->Restart();
        if (b->toggle) b->toggle->Restart();
        if (b->fill) b->fill->Restart();
        // The link game goes back to its start through InitState, where the other kinds use
        // Restart.
        if (b->link) b->link->InitState();
        if (b->slots) b->slots->Restart();
        if (b->sort) b->sort->Restart();
        if (b->paints) b->paints->Restart();
        if (b->free) b->free->Restart();
        if (b->count) b->count->Restart();
        if (b->countFixed) b->countFixed->Restart();
        if (b->board2) b->board2->Restart();
    }
}

// Tells whether a table has anything to judge. Boards, free drags and pin boards do not count even
// when their row is marked judged, which matches the kinds that check passes over.
bool GameMechanics::judges(const std::vector<MechanicRow>& rows) {
    for (const auto& row : rows)
        if (row.judged && row.kind != Kind::Board && row.kind != Kind::FreeDrag && row.kind != Kind::PinBan)
            return true;
    return false;
}

// True when no judged mechanic fails, stopping at the first that does. With nothing to judge it is
// also true: a table of one judged Board gives true here but false from judges, so only judges
// tells a solved page from one without a question.
bool GameMechanics::check() const {
    for (const auto& b : m_built) {
        if (!b->row->judged) continue;
        if (b->toggle && !b->toggle->Check()) return false;
        if (b->fill && !b->fill->Check()) return false;
        if (b->link && !b->link->Check()) return false;
        if (b->slots && !b->slots->Check()) return false;
        if (b->sort && !b->sort->Check()) return false;
        if (b->paints && !b->paints->Check()) return false;
        if (b->count && !b->count->Check()) return false;
        if (b->countFixed && !b->countFixed->Check()) return false;
    }
    return true;
}

// Counts from 0 among the mechanics of this kind only, not among all rows. The pointer test comes
// first, so nth drops only on a match: with nth 1, the first match lowers it to 0 and the second
// is returned. Null means there are too few.
std::shared_ptr<Games::Drag_Fill> GameMechanics::dragFill(std::size_t nth) const {
    for (const auto& b : m_built)
        if (b->slots && nth-- == 0) return b->slots;
    return nullptr;
}

// Same counting as dragFill, over drawing boards; the caller shares ownership of the result.
std::shared_ptr<Games::DrawingBoard> GameMechanics::board(std::size_t nth) const {
    for (const auto& b : m_built)
        if (b->board && nth-- == 0) return b->board;
    return nullptr;
}

// Finds FreeDrag rows only; the counting and pin board kinds sit in other pointers and do not use
// up a position.
std::shared_ptr<Games::Drag_Free_NoCopy> GameMechanics::freeDrag(std::size_t nth) const {
    for (const auto& b : m_built)
        if (b->free && nth-- == 0) return b->free;
    return nullptr;
}

// Position is again among its own kind, and null is returned past the last one.
std::shared_ptr<Games::Drag_Classify> GameMechanics::classify(std::size_t nth) const {
    for (const auto& b : m_built)
        if (b->sort && nth-- == 0) return b->sort;
    return nullptr;
}

// Works from the rows alone and touches nothing built, so it does not depend on build having run.
void GameMechanics::declare(const std::vector<MechanicRow>& rows, Tovrane::MovieNeeds& needs) {
    for (const MechanicRow& row : rows) {
        const int keyLength = static_cast<int>(row.key.size());
        switch (row.kind) {
            case Kind::Board:
                Games::declareDrawingBoard(needs);
                break;
            case Kind::Switch: {
                Games::ClickSwitchUse use;
                use.btnName = row.prefix;
                // One button per key entry; row.count is not read for this kind.
                use.btnCount = keyLength;
                use.pressedLook = row.pressedLook;
                Games::declareClickSwitch(use, needs);
                break;
            }
            case Kind::Fill: {
                Games::PrintColorUse use;
                use.btnName = row.prefix;
                use.btnCount = row.count;
                // Only the number of colours is declared, while build hands over the palette
                // itself; with fourColours this is 4.
                use.colorCount = static_cast<int>(row.palette.size());
                Games::declarePrintColor(use, needs);
                break;
            }
            case Kind::Link: {
                Games::LinkUse use;
                use.btnName = row.prefix;
                use.ansArray = row.key;
                Games::declareLink(use, needs);
                break;
            }
            case Kind::DragFill: {
                Games::DragFillUse use;
                use.btnName = row.prefix;
                use.areaName = row.areaPrefix;
                // The key's length gives both counts, so a key of 5 entries declares 5 buttons and
                // 5 areas.
                use.btnCount = keyLength;
                use.areaCount = keyLength;
                use.key = row.key;
                Games::declareDragFill(use, needs);
                break;
            }
            case Kind::Classify: {
                Games::ClassifyUse use;
                // Buttons come from the key but areas from the row: 6 key entries with an
                // areaCount of 2 declare 6 buttons and 2 areas.
                use.btnCount = keyLength;
                use.btnName = row.prefix;
                use.areaCount = row.areaCount;
                use.areaName = row.areaPrefix;
                use.key = row.key;
                Games::declareClassify(use, needs);
                break;
            }
            case Kind::Paints: {
                Games::ClickSwitchUse use;
                // Shares the declaration of the Switch kind, told apart by this field, and takes
                // its button count from the row instead of the key.
                use.kind = Games::ClickSwitchUse::Kind::Paints;
                use.btnName = row.prefix;
                use.btnCount = row.count;
                use.colorIndexs = row.colours;
                Games::declareClickSwitch(use, needs);
                break;
            }
            case Kind::FreeDrag:
            case Kind::Count:
            case Kind::CountArea:
            case Kind::PinBan: {
                using U = Games::FreeDragUse::Kind;
                Games::FreeDragUse use;
                // Count and CountArea rows both end up as U::CountArea, although build creates a
                // different class for each.
                use.kind = row.kind == Kind::FreeDrag ? U::Free : row.kind == Kind::PinBan ? U::PinBan : U::CountArea;
                use.btnCount = row.count;
                use.btnName = row.prefix;
                use.areaCount = row.areaCount;
                use.areaName = row.areaPrefix;
                // Read from rotateButton, whereas build passes rotateStep to the free drag and pin
                // board; changing one in a row does not change the other.
                use.rotate = row.rotateButton;
                Games::declareFreeDrag(use, needs);
                break;
            }
        }
    }
}

}  // namespace Codes
