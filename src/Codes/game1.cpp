/*
 * Chooses one row of a fixed table by the variant number read from the movie's symbol and hands it
 * to the shared game screen. The row says which mechanic to build, so most variants need no code
 * here. Variant 8 has an empty row, and its click handlers and reset are written by hand. The
 * static declaration looks up the same row, so what a movie must contain and what the screen uses
 * stay in step.
 */
#include "game1.h"

#include "Tovrane/Named.h"
#include "Tovrane/ScreenKinds.h"

namespace Codes {

namespace {

const Tovrane::ScreenKind& screenKind() { return *Tovrane::screenKindOf("game1"); }

using K = MechanicRow::Kind;
using C = GameVariant::CheckButton;

// Each row's key is the one its movie is laid out for: the items to switch
// come first, pairs to join lie next to each other, and so on.
const std::vector<GameVariant>& variants() {
    // clang-format off
    static const std::vector<GameVariant> table = {
        {1,  {{.kind = K::Board}}, C::Unwired},
        {2,  {{.kind = K::Switch, .key = {2, 2, 2, 1, 1, 1, 1, 1, 1}, .pressedLook = true}}},
        {3,  {{.kind = K::Fill, .key = {0, -2}, .prefix = "btnA", .count = 2, .palette = {Red}}}},
        {4,  {{.kind = K::Link, .key = {1, 0, 3, 2, 5, 4}}}},
        {5,  {{.kind = K::Switch, .key = {2, 2, 1, 1}}}},
        {6,  {{.kind = K::Switch, .key = {2, 1, 1, 1}}}},
        {7,  {{.kind = K::Switch, .key = {2, 2, 2, 1, 1, 1}}}},
        {8,  {}, C::Unwired},
        {9,  {{.kind = K::Link, .key = {1, 0, 3, 2}}}},
        {10, {{.kind = K::Fill, .key = {0, 0, 0, 1, 1, 1}, .prefix = "btnA", .count = 6, .palette = {Red, Blue}}}},
        {11, {{.kind = K::DragFill, .key = {1, 2, 0}}}},
        {12, {{.kind = K::DragFill, .key = {0, 1}}}},
        {13, {{.kind = K::Classify, .key = {0, 0, 1, 1}, .areaCount = 2}}},
        {14, {{.kind = K::Link, .key = {1, 0, 3, 2, 5, 4, 7, 6}}}},
        {15, {{.kind = K::Switch, .key = {2, 2, 2, 1, 1, 1}}}},
        {16, {{.kind = K::DragFill, .key = {0, 1, 2, 3}}}},
        {17, {{.kind = K::Link, .key = {1, 0, 3, 2, 5, 4}}}},
        {18, {{.kind = K::Switch, .key = {2, 2, 2, 1, 1}}}},
    };
    // clang-format on
    return table;
}

}  // namespace

// Gives null for a number without a row, which declare tests for; buildOwn reads the variant
// untested and needs a row.
const GameVariant* game1::variantOf(int number) { return findVariant(variants(), number); }

game1::game1(const stage::ClipInit& init) : GameScreen(init, screenKind(), variantOf(symbolVariant(init))) {}

game1::~game1() = default;

void game1::buildOwn() {
    if (m_variant->number != 8) return;
    for (int i = 0; i < pictureButtons; ++i) {
        auto pic = namedClip("btn" + std::to_string(i));
        m_pictures.push_back(pic);
        if (!pic) continue;
        // The handler holds a raw pointer, since a shared one kept by the clip's own listener
        // would make the clip own itself.
        Tovrane::listen(*pic, stage::events::Click, *this, [pic = pic.get()](game1&, stage::Event&) {
            pic->playFrom(2);
        });
    }
}

// In the other variants the list is empty, so nothing happens.
void game1::restartOwn() {
    for (const auto& pic : m_pictures)
        if (pic) pic->showFrame(1);
}

void game1::declare(int variant, Tovrane::MovieNeeds& needs) {
    const GameVariant* v = variantOf(variant);
    declareGame(screenKind(), v, needs);
    // Two frames are required because a tap plays from frame 2.
    if (v && v->number == 8)
        for (int i = 0; i < pictureButtons; ++i) needs.need("btn" + std::to_string(i), 2);
}

}  // namespace Codes
