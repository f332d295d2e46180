#include "game3.h"

#include <array>

#include "Tovrane/Games/Drag_Fill.h"
#include "Tovrane/Named.h"
#include "Tovrane/ScreenKinds.h"

namespace Codes {

namespace {

const Tovrane::ScreenKind& screenKind() { return *Tovrane::screenKindOf("game3"); }

using K = MechanicRow::Kind;
using C = GameVariant::CheckButton;

// Each row's key is the one its movie is laid out for: the items to switch or
// colour come first, pairs to join lie next to each other, slot k takes piece k.
const std::vector<GameVariant>& variants() {
    // clang-format off
    static const std::vector<GameVariant> table = {
        {1,  {{.kind = K::Board}}, C::Unwired},
        // Our choice: the check judges every region filled, in any colour, as
        // the fourth game's variant 19 does, so that a child who presses it
        // hears an answer.
        {2,  {{.kind = K::Fill, .key = repeat({{-1, 10}}), .prefix = "btnA", .count = 10, .palette = {Red, Yellow, Blue}}}},
        {3,  {{.kind = K::Switch, .key = {2, 1}}}},
        {4,  {{.kind = K::DragFill, .key = {0, 1, 2}}}, C::Own},
        {5,  {{.kind = K::Fill, .key = {-1, -2, -2}, .prefix = "btnA", .count = 3, .palette = fourColours()}}},
        // Three of the six pieces in the area (the count is the movie's).
        {6,  {{.kind = K::Count, .key = {3}, .prefix = "Btn", .areaPrefix = "Area", .count = 6, .areaCount = 1}}},
        {7,  {{.kind = K::Fill, .key = repeat({{0, 3}, {1, 3}, {-2, 3}}), .prefix = "btnA", .count = 9, .palette = {Red, Blue}}}},
        {8,  {{.kind = K::Switch, .key = repeat({{2, 3}, {1, 3}})}}},
        {9,  {{.kind = K::FreeDrag, .count = 14, .rotateStep = 15, .rotateButton = true}}, C::Unwired},
        {10, {{.kind = K::Board}}, C::Unwired},
        {11, {{.kind = K::Switch, .key = repeat({{2, 4}, {1, 4}})}}},
        {12, {{.kind = K::Fill, .key = {0, 1, 2}, .prefix = "btn", .count = 3, .palette = {Red, 0xFDFE01, 0x2D63FA}}}},
        {13, {{.kind = K::DragFill, .key = {0, 1}}}},
        {14, {{.kind = K::Classify, .key = {0, 0, 1, 1}, .areaCount = 2}}},
        {15, {{.kind = K::Link, .key = {1, 0, 3, 2, 5, 4, 7, 6}}}},
        {16, {{.kind = K::Switch, .key = repeat({{2, 4}, {1, 8}})}}},
        {17, {{.kind = K::Fill, .key = {0, 2, 0, 2}, .prefix = "btnA", .count = 4, .palette = {Red, Yellow, Blue}}}},
        {18, {{.kind = K::Link, .key = {1, 0, 3, 2, 5, 4, 7, 6}}}},
        {19, {{.kind = K::Switch, .key = repeat({{2, 5}, {1, 1}})}}},
        {20, {{.kind = K::Switch, .key = repeat({{2, 1}, {1, 4}})}}},
    };
    // clang-format on
    return table;
}

// Variant 4's orders of the three pieces over the three slots, tried in turn.
constexpr std::array<std::array<int, 3>, 6> kOrders = {{{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};

}  // namespace

const GameVariant* game3::variantOf(int number) { return findVariant(variants(), number); }

game3::game3(const stage::ClipInit& init) : GameScreen(init, screenKind(), variantOf(symbolVariant(init))) {}

game3::~game3() = default;

void game3::buildOwn() {
    if (m_variant->number != 6) return;
    // The chain's clips are found and wired after the counting mechanic here;
    // both only read the content, so the order leaves nothing different.
    for (int i = 0; i < chainLength; ++i) {
        auto clip = namedClip("btn" + std::to_string(i));
        btns.push_back(clip);
        if (!clip) continue;
        Tovrane::listen(*clip, stage::events::Click, *this, [](game3& self, stage::Event& e) {
            if (auto* b = e.currentNode()) self.showChain(Tovrane::nameIndex(b->name(), "btn") + 1);
        });
    }
    showChain(0);
}

void game3::showChain(int shown) {
    for (std::size_t i = 0; i < btns.size(); ++i)
        if (btns[i]) btns[i]->setVisible(static_cast<int>(i) == shown);
}

void game3::Restart() {
    if (!m_variant) return;
    if (m_variant->number == 6) {
        showChain(0);
        // This also cuts off the DJ sound that the round arrow has just started.
        common->PlayGameSd(false);
    } else if (m_variant->number == 10) {
        common->trace("restart");
    }
    GameScreen::Restart();
}

bool game3::judge() {
    if (m_variant->number != 4) return mechanics.check();
    auto slots = mechanics.dragFill();
    if (!slots) return false;
    for (const auto& order : kOrders)
        if (slots->Check(std::vector<int>(order.begin(), order.end()))) return true;
    return false;
}

void game3::declare(int variant, Tovrane::MovieNeeds& needs) {
    const GameVariant* v = variantOf(variant);
    declareGame(screenKind(), v, needs);
    if (v && v->number == 6)
        for (int i = 0; i < chainLength; ++i) {
            needs.need("btn" + std::to_string(i));
            needs.touch("btn" + std::to_string(i));
        }
}

}  // namespace Codes
