/*
 * Runs a screen where pictures are built from copies of palette pieces, in one variant with a
 * drawing board as well. The constructor looks up the variant's row; InitGame makes the palette
 * from it, then the board if the row asks for one, and ends with Restart, which resets both in
 * that order. declare reads the same row to say what the movie must contain. For a number without
 * a row neither part is built, and Restart passes over whatever is absent.
 */
#include "tanmi2.h"

#include "Tovrane/Games/DragCopyNeeds.h"
#include "Tovrane/Games/Drag_Free_Copy_Tanmi3.h"
#include "Tovrane/Games/DrawingBoard.h"
#include "Tovrane/Games/DrawingBoardNeeds.h"
#include "Tovrane/ScreenKinds.h"

namespace Codes {

namespace {

// Relies on an entry "tanmi2" among the screen kinds. Base keeps the address of the kind, so the
// entry has to outlive the screen.
const Tovrane::ScreenKind& build() { return *Tovrane::screenKindOf("tanmi2"); }

// each(8, 1) is eight ones. The parentheses matter: in braces the two values would be taken as the
// elements of the list.
std::vector<int> each(int count, int limit) { return std::vector<int>(static_cast<std::size_t>(count), limit); }

// In each row limits has exactly as many entries as pieces says, such as 12 and 12 in variant 3;
// keep the two in step when a row changes. A row without rotateStep passes on the default of -1.
const std::vector<Tanmi2Variant>& variants() {
    // clang-format off
    static const std::vector<Tanmi2Variant> table = {
        {.number = 1,  .pieces = 6,  .limits = {6, 6, 6, 6, 1, 1},                   .labelledScale = 5, .scale = 2, .board = true},
        {.number = 2,  .pieces = 1,  .limits = {10},                                 .labelledScale = 5, .scale = 1},
        {.number = 3,  .pieces = 12, .limits = {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 4, 4}, .labelledScale = 5, .scale = 1},
        {.number = 4,  .pieces = 6,  .limits = {1, 2, 3, 3, 2, 1},                   .labelledScale = 5, .scale = 1},
        {.number = 5,  .pieces = 9,  .limits = {1, 2, 3, 4, 1, 1, 1, 1, 4},          .labelledScale = 5, .scale = 1},
        {.number = 6,  .pieces = 11, .limits = {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 6},    .labelledScale = 5, .scale = 1},
        {.number = 7,  .pieces = 8,  .limits = each(8, 1),                           .labelledScale = 5, .scale = 1},
        {.number = 8,  .pieces = 8,  .limits = each(8, 1),                           .labelledScale = 5, .scale = 2},
        {.number = 9,  .pieces = 3,  .limits = {5, 5, 5},                            .labelledScale = 5, .scale = 2, .rotateStep = 45},
        {.number = 10, .pieces = 4,  .limits = each(4, 1),                           .labelledScale = 5, .scale = 2},
        {.number = 11, .pieces = 13, .limits = each(13, 1),                          .labelledScale = 5, .scale = 2},
        {.number = 12, .pieces = 9,  .limits = {2, 2, 2, 1, 1, 1, 1, 1, 1},          .labelledScale = 5, .scale = 2, .setTop = true},
        {.number = 13, .pieces = 6,  .limits = each(6, 1),                           .labelledScale = 5, .scale = 2, .rotateStep = 45},
        {.number = 14, .pieces = 5,  .limits = {1, 2, 3, 4, 5},                      .labelledScale = 5, .scale = 1.5},
        {.number = 15, .pieces = 8,  .limits = each(8, 1),                           .labelledScale = 5, .scale = 1.5},
        {.number = 16, .pieces = 16, .limits = each(16, 1),                          .labelledScale = 5, .scale = 1.5},
        {.number = 17, .pieces = 4,  .limits = {6, 6, 6, 6},                         .labelledScale = 5, .scale = 2},
        {.number = 18, .pieces = 6,  .limits = each(6, 1),                           .labelledScale = 5, .scale = 2, .rotateStep = 15},
        {.number = 19, .pieces = 6,  .limits = {6, 6, 6, 6, 1, 4},                   .labelledScale = 5, .scale = 1},
    };
    // clang-format on
    return table;
}

}  // namespace

// The pointer leads into the static table, so the screen can hold it without owning it. A number
// outside the table gives null.
const Tanmi2Variant* tanmi2::variantOf(int number) {
    for (const auto& v : variants())
        if (v.number == number) return &v;
    return nullptr;
}

tanmi2::tanmi2(const stage::ClipInit& init) : Tovrane::Base(init, build()), m_variant(variantOf(variant())) {}

tanmi2::~tanmi2() = default;

void tanmi2::InitGame() {
    if (!m_variant) {
        // A movie without a variant is the bare screen frame; any other number is a content fault.
        if (variant() != 0)
            common->trace(who() + ": there is no variant " + std::to_string(variant()) +
                          "; only the standard buttons work");
        return;
    }
    const Tanmi2Variant& v = *m_variant;
    game = std::make_shared<Games::Drag_Free_Copy_Tanmi3>();
    // shared_from_this() works only once a shared_ptr owns the screen, so this cannot move into
    // the constructor. Variant 9 passes 3 pieces, limits {5, 5, 5}, scales {5, 2} and a step of
    // 45.
    game->InitGame(v.pieces, "btn", v.limits, shared_from_this(), {v.labelledScale, v.scale}, v.rotateStep, {},
                   v.setTop);
    if (v.board) buildBoard();
    Restart();
}

// The base wires its buttons before InitGame and whatever the variant is, so a call can come with
// no palette built.
void tanmi2::Restart() {
    if (game) game->Restart();
    restartBoard();
}

void tanmi2::buildBoard() {
    // Built after the palette, so that its drawing area lies just above the
    // screen's bottom-most child (the backdrop) and below the copies.
    draw = std::make_shared<Games::DrawingBoard>();
    draw->InitDrawWithTools(shared_from_this());
}

// Only variant 1 sets board; on the other screens draw stays empty and this does nothing.
void tanmi2::restartBoard() {
    if (draw) draw->Restart();
}

void tanmi2::declareBoard(Tovrane::MovieNeeds& needs) { Games::declareDrawingBoard(needs); }

void tanmi2::declare(int variant, Tovrane::MovieNeeds& needs) {
    Base::declareScreen(build(), needs);
    const Tanmi2Variant* v = variantOf(variant);
    if (!v) return;
    // The count and the name must match what InitGame passes to the palette: variant 5 needs nine
    // buttons named from "btn". rotate is set for every variant, even where rotateStep stays at
    // -1.
    Games::DragCopyUse use;
    use.btnCount = v->pieces;
    use.btnName = "btn";
    use.inPanel = true;
    use.wrapper = true;
    use.rotate = true;
    Games::declareDragCopy(use, needs);
    if (v->board) declareBoard(needs);
}

}  // namespace Codes
