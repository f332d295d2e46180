#include "game4.h"

#include "Tovrane/Named.h"
#include "Tovrane/ScreenKinds.h"

namespace Codes {

namespace {

const Tovrane::ScreenKind& screenKind() { return *Tovrane::screenKindOf("game4"); }

using K = MechanicRow::Kind;
using C = GameVariant::CheckButton;

// Each row's key is the one its movie is laid out for: the items to switch or
// colour come first, pairs to join lie next to each other, slot k takes piece k.
const std::vector<GameVariant>& variants() {
    // clang-format off
    static const std::vector<GameVariant> table = {
        {1,  {{.kind = K::Board}}, C::Unwired},
        {2,  {{.kind = K::Switch, .key = repeat({{2, 4}, {1, 4}})}}},
        {3,  {{.kind = K::Fill, .key = {0, -2, -2}, .prefix = "btn", .count = 3, .palette = {Red}}}},
        {4,  {{.kind = K::Link, .key = {1, 0, 3, 2}}}},
        // Ten pieces counted in three areas (the counts are the movie's).
        {5,  {{.kind = K::CountArea, .key = {2, 3, 5}, .count = 10, .areaCount = 3}}},
        {6,  {{.kind = K::Link, .key = {1, 0, 3, 2, 5, 4}}}},
        {7,  {}, C::Unwired},
        {8,  {{.kind = K::Board}}, C::Unwired},
        // Our choice: the check judges every region filled, in any colour, as
        // variant 19 does, so that a child who presses it hears an answer.
        // The movie's regions past btnA8 are pictures the mechanic leaves alone.
        {9,  {{.kind = K::Fill, .key = repeat({{-1, 9}}), .prefix = "btnA", .count = 9, .palette = fourColours()}}},
        {10, {{.kind = K::Switch, .key = repeat({{2, 1}, {1, 5}})}}},
        {11, {{.kind = K::Paints, .key = {1, 1, 3, 3}, .count = 4, .colours = {1, 3}}}},
        {12, {{.kind = K::Link, .key = {1, 0, 3, 2, 5, 4}}}},
        {13, {{.kind = K::DragFill, .key = {0, 1}}}},
        {14, {{.kind = K::Switch, .key = repeat({{2, 3}, {1, 9}})}}},
        {15, {{.kind = K::DragFill, .key = {0, 1, 2}}}},
        {16, {{.kind = K::Fill, .key = repeat({{0, 3}, {1, 3}, {-2, 3}}), .prefix = "btnA", .count = 9, .palette = {Red, Yellow}}}},
        {17, {{.kind = K::DragFill, .key = {0, 1, 2}}}},
        {18, {{.kind = K::Switch, .key = repeat({{2, 2}, {1, 4}})}}},
        {19, {{.kind = K::Fill, .key = repeat({{-1, 6}}), .prefix = "btnA", .count = 6, .palette = {Red, Yellow, Blue, 0xFF00FF}}}},
        {20, {{.kind = K::Switch, .key = repeat({{2, 4}, {1, 16}})}}},
    };
    // clang-format on
    return table;
}

}  // namespace

const GameVariant* game4::variantOf(int number) { return findVariant(variants(), number); }

game4::game4(const stage::ClipInit& init) : GameScreen(init, screenKind(), variantOf(symbolVariant(init))) {}

game4::~game4() = default;

void game4::buildOwn() {
    if (m_variant->number != 7) return;
    mc = namedClip("mc");
    if (mc) mc->showFrame(1);
    if (auto btn = named("btn"))
        Tovrane::listen(*btn, stage::events::Click, *this, [](game4& self, stage::Event&) {
            if (self.mc) self.mc->showFrame(2);
        });
}

void game4::restartOwn() {
    if (mc) mc->showFrame(1);
}

void game4::declare(int variant, Tovrane::MovieNeeds& needs) {
    const GameVariant* v = variantOf(variant);
    declareGame(screenKind(), v, needs);
    if (v && v->number == 7) {
        needs.need("btn");
        needs.touch("btn");
        needs.need("mc", 2);
    }
}

}  // namespace Codes
