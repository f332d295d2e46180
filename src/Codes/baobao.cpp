#include "baobao.h"

#include <array>
#include <cstdint>

#include "Tovrane/Games/Drag_Classify.h"
#include "Tovrane/Games/Drag_Fill.h"
#include "Tovrane/Games/Drag_Free_NoCopy.h"
#include "Tovrane/Games/PieceDrag.h"
#include "Tovrane/ScreenKinds.h"

namespace Codes {

namespace {

const Tovrane::ScreenKind& screenKind() { return *Tovrane::screenKindOf("baobao"); }

using K = MechanicRow::Kind;
using C = GameVariant::CheckButton;

// The pieces of variant 7 that belong in the baskets, and the count of all.
constexpr int kRightPieces = 3;
constexpr int kVariant7Pieces = 17;
// Variant 14's nine pieces, three groups of three, over three areas.
constexpr int kGroupPieces = 9;
constexpr int kGroupSize = 3;
constexpr int kGroupAreas = 3;
// The per-object fields of variant 14: a piece's group, an area's group.
constexpr const char* kBelong = "belong";
constexpr const char* kAns = "ans";

// Each row's key is the one its movie is laid out for: the items to switch or
// colour come first, slot k takes piece k, groups are runs of pieces.
const std::vector<GameVariant>& variants() {
    // clang-format off
    static const std::vector<GameVariant> table = {
        {1,  {{.kind = K::Board}}, C::Unwired},
        {2,  {{.kind = K::FreeDrag, .count = 6}}, C::Nothing},
        // Five fish to colour, three shells that stay as they are.
        {3,  {{.kind = K::Switch, .key = repeat({{2, 5}, {1, 3}})}}},
        {4,  {{.kind = K::Classify, .key = {0, 0, 1, 1, 1}, .areaCount = 2}}},
        {5,  {{.kind = K::CountArea, .key = {1, 2, 3, 4}, .count = 12, .areaCount = 4}}},
        {6,  {{.kind = K::CountArea, .key = {5, 4, 3, 2}, .count = 15, .areaCount = 4}}},
        {7,  {{.kind = K::FreeDrag, .count = kVariant7Pieces}}, C::Own},
        {8,  {{.kind = K::Fill, .key = repeat({{-1, 3}, {-2, 6}}), .prefix = "btnA", .count = 9, .palette = fourColours()}}},
        {9,  {{.kind = K::Switch, .key = repeat({{2, 4}, {1, 3}})}}},
        {10, {{.kind = K::Classify, .key = {0, 0, 0, 1, 1, 1}, .areaCount = 2}}},
        {11, {{.kind = K::Paints, .key = {1, 0, 0, 0, 3}, .count = 5, .colours = {1, 3}}}},
        {12, {{.kind = K::DragFill, .key = {0, 1, 2}}}},
        // The board snaps a piece onto the area under the finger, then the
        // slots take it by its point; the check is the screen's (both keys).
        {13, {{.kind = K::PinBan, .count = 3, .areaCount = 3, .rotateStep = 45, .rotateButton = true},
              {.kind = K::DragFill, .key = {0, 1, 2}, .judged = false}}, C::Own},
        // The screen has no rotate button: the pieces never turn.
        {14, {{.kind = K::FreeDrag, .count = kGroupPieces, .rotateStep = 90}}, C::Own},
        {15, {{.kind = K::DragFill, .key = {0, 1, 2, 3, 4}}}},
        {16, {{.kind = K::Classify, .key = repeat({{0, 3}, {1, 3}, {2, 3}}), .areaCount = 3}}, C::Own},
        {17, {{.kind = K::DragFill, .key = {0, 1}}}},
        {18, {{.kind = K::DragFill, .key = {0, 1, 2}}}},
        // Six to switch, four that stay.
        {19, {{.kind = K::Switch, .key = repeat({{2, 6}, {1, 4}})}}},
        {20, {{.kind = K::Switch, .key = repeat({{2, 4}, {1, 12}})}}},
    };
    // clang-format on
    return table;
}

// Variant 13's second key: the second and third pieces changed places.
const std::vector<int> kSwappedKey = {0, 2, 1};

// Variant 16: the six ways of giving the three groups three different areas.
constexpr std::array<std::array<int, 3>, 6> kAreaOrders = {{{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};

std::vector<int> groupKey(const std::array<int, 3>& areaOfGroup) {
    std::vector<int> key;
    for (int g = 0; g < 3; ++g) key.insert(key.end(), kGroupSize, areaOfGroup[static_cast<std::size_t>(g)]);
    return key;
}

bool inAny(const std::vector<std::shared_ptr<stage::Clip>>& areas, const stage::Node& piece) {
    return Games::firstAreaHolding(areas, piece) >= 0;
}

}  // namespace

const GameVariant* baobao::variantOf(int number) { return findVariant(variants(), number); }

baobao::baobao(const stage::ClipInit& init) : GameScreen(init, screenKind(), variantOf(symbolVariant(init))) {}

baobao::~baobao() = default;

void baobao::buildOwn() {
    const int n = m_variant->number;
    if (n == 7 || n == 14) {
        if (auto free = mechanics.freeDrag()) bs = free->btns;
        const int areaCount = n == 7 ? 2 : kGroupAreas;
        for (int i = 0; i < areaCount; ++i) {
            auto area = namedClip("area" + std::to_string(i));
            if (area) area->setField(kAns, std::int32_t{-1});
            areas.push_back(area);
        }
        if (n == 14)
            for (std::size_t i = 0; i < bs.size(); ++i)
                if (bs[i]) bs[i]->setField(kBelong, static_cast<std::int32_t>(i / kGroupSize));
    } else if (n == 12) {
        if (auto slots = mechanics.dragFill()) bs = slots->btns;
        mc = namedClip("mc");
        if (mc) mc->showFrame(1);
    }
}

void baobao::Restart() {
    if (m_variant && m_variant->number == 12) {
        if (mc) mc->showFrame(1);
        for (const auto& piece : bs)
            if (piece) piece->setVisible(true);
    }
    GameScreen::Restart();
}

void baobao::Check() {
    if (!m_variant || m_variant->number != 12) {
        GameScreen::Check();
        return;
    }
    const bool passed = mechanics.check();
    ShowCheer(passed);
    if (!passed) return;
    if (mc) mc->playFrom(2);
    for (const auto& piece : bs)
        if (piece) piece->setVisible(false);
}

bool baobao::judge() {
    switch (m_variant->number) {
        case 7: return judgeRightPieces();
        case 13: {
            auto slots = mechanics.dragFill();
            return slots && (slots->Check() || slots->Check(kSwappedKey));
        }
        case 14: return judgeGroups();
        case 16: return judgeRows();
        default: return mechanics.check();
    }
}

bool baobao::judgeRightPieces() const {
    // No other piece may lie in a basket, whatever the right ones do.
    for (std::size_t i = kRightPieces; i < bs.size(); ++i)
        if (bs[i] && inAny(areas, *bs[i])) return false;
    for (int i = 0; i < kRightPieces; ++i) {
        const auto& piece = i < static_cast<int>(bs.size()) ? bs[static_cast<std::size_t>(i)] : nullptr;
        if (!piece || !inAny(areas, *piece)) return false;
    }
    return true;
}

bool baobao::judgeGroups() {
    auto groupOf = [](stage::Node& node, const char* field) {
        const auto* v = node.fieldAs<std::int32_t>(field);
        return v ? *v : -1;
    };
    for (const auto& area : areas)
        if (area) area->setField(kAns, std::int32_t{-1});
    for (std::size_t i = 0; i < bs.size(); ++i) {
        if (!bs[i]) continue;
        const int at = Games::firstAreaHolding(areas, *bs[i]);
        if (at < 0) continue;  // a piece outside every area is not judged
        auto& area = *areas[static_cast<std::size_t>(at)];
        const std::int32_t group = groupOf(*bs[i], kBelong);
        if (i % kGroupSize == 0) {
            // Our choice: the first of a group in an area that another group's
            // first already holds would make it hold two groups; taking the
            // later one as the area's group would pass all nine in one area.
            if (groupOf(area, kAns) >= 0 && groupOf(area, kAns) != group) return false;
            area.setField(kAns, group);
        } else if (groupOf(area, kAns) != group) {
            return false;
        }
    }
    // Only neighbouring areas must hold different groups; a missing area
    // cannot hold a group at all.
    for (std::size_t a = 0; a + 1 < areas.size(); ++a) {
        if (!areas[a] || !areas[a + 1]) return false;
        if (groupOf(*areas[a], kAns) == groupOf(*areas[a + 1], kAns)) return false;
    }
    return true;
}

bool baobao::judgeRows() const {
    auto sort = mechanics.classify();
    if (!sort) return false;
    const auto& pieces = sort->btns;
    for (std::size_t first = 0; first + kGroupSize <= pieces.size(); first += kGroupSize)
        for (std::size_t i = first; i + 1 < first + kGroupSize; ++i) {
            if (!pieces[i] || !pieces[i + 1]) return false;
            if (!(pieces[i]->x() < pieces[i + 1]->x())) return false;
        }
    for (const auto& order : kAreaOrders)
        if (sort->Check(groupKey(order))) return true;
    return false;
}

void baobao::declare(int variant, Tovrane::MovieNeeds& needs) {
    const GameVariant* v = variantOf(variant);
    declareGame(screenKind(), v, needs);
    if (!v) return;
    auto areaName = [](int i) { return "area" + std::to_string(i); };
    auto pieceName = [](int i) { return "btn" + std::to_string(i); };
    switch (v->number) {
        case 7:
            for (int i = 0; i < 2; ++i) needs.need(areaName(i));
            for (int i = 0; i < kRightPieces; ++i) needs.slot(pieceName(i), areaName(0));
            break;
        case 12: needs.need("mc", 2); break;
        case 14:
            for (int i = 0; i < kGroupAreas; ++i) {
                needs.need(areaName(i));
                needs.slot(pieceName(i * kGroupSize), areaName(i));
            }
            break;
        default: break;
    }
}

}  // namespace Codes
