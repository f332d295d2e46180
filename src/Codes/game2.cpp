/*
 * Runs a game screen whose variant number selects a table row of mechanics, and adds the behaviour
 * a row cannot express. Building stores the clips that the later steps use: pieces and areas for
 * the cover check of variant 2, buttons and scenes for variant 9. Taps then work on those stored
 * scenes, the restart puts them back, and judging either asks the mechanics or applies a rule of
 * its own. The static declaration must name the same clips and sounds that the building and the
 * taps use.
 */
#include "game2.h"

#include "Tovrane/Games/Drag_Classify.h"
#include "Tovrane/Named.h"
#include "Tovrane/ScreenKinds.h"

namespace Codes {

namespace {

const Tovrane::ScreenKind& screenKind() { return *Tovrane::screenKindOf("game2"); }

using K = MechanicRow::Kind;
using C = GameVariant::CheckButton;

// Variant 13's second grouping: the groups in each other's areas.
const std::vector<int>& swappedGroups() {
    // Entry i is the area for piece i: pieces 0 to 2 belong in area 1 and pieces 3 to 5 in area 0,
    // the reverse of row 13's key.
    static const std::vector<int> key = {1, 1, 1, 0, 0, 0};
    return key;
}

// Each row's key is the one its movie is laid out for: the items to switch or
// colour come first, pairs to join lie next to each other, and so on.
const std::vector<GameVariant>& variants() {
    // clang-format off
    static const std::vector<GameVariant> table = {
        {1,  {{.kind = K::Board}}, C::Unwired},
        {2,  {{.kind = K::DragFill, .key = {0, 1, 2, 3, 4, 5}}}, C::Own},
        {3,  {{.kind = K::Switch, .key = {2, 2, 2, 1, 1, 1}}}},
        // Twelve items, and two entries past them that no item answers.
        {4,  {{.kind = K::Fill, .key = repeat({{-1, 6}, {-2, 8}}), .prefix = "btn", .count = 12, .palette = fourColours()}}},
        {5,  {{.kind = K::Fill, .key = repeat({{0, 7}, {-2, 1}}), .prefix = "btnA", .count = 8, .palette = {Red}}}},
        {6,  {{.kind = K::Fill, .key = repeat({{-1, 14}, {-2, 10}}), .prefix = "btnA", .count = 24, .palette = fourColours()}}},
        {7,  {{.kind = K::Link, .key = {1, 0, 3, 2, -1, -1, -1, -1}},
              {.kind = K::Fill, .key = {-1, -1}, .prefix = "btn", .count = 2, .palette = fourColours(), .judged = false}}},
        {8,  {{.kind = K::Fill, .key = {-1, -1, -2, -2, -2}, .prefix = "btnA", .count = 5, .palette = fourColours()}}},
        {9,  {}, C::Nothing},
        {10, {{.kind = K::Switch, .key = {2, 2, 1, 1}}}},
        {11, {{.kind = K::Fill, .key = {0, 1, 2, 0, 1, 2, 0}, .prefix = "btn", .count = 7, .palette = {0xFE0000, 0xFDFE01, 0x00A2E8}}}},
        {12, {{.kind = K::DragFill, .key = {0, 1}}}},
        {13, {{.kind = K::Classify, .key = {0, 0, 0, 1, 1, 1}, .areaCount = 2}}, C::Own},
        {14, {{.kind = K::Link, .key = {1, 0, 3, 2, 5, 4}}}},
        {15, {{.kind = K::Fill, .key = {-2, -1, -1, -2}, .prefix = "btnA", .count = 4, .palette = fourColours()}}},
        // btn2 and btn3 are pictures; the pieces and areas are named with capitals.
        {16, {{.kind = K::Switch, .key = {2, 2}},
              {.kind = K::DragFill, .key = {0, 1}, .prefix = "Btn", .areaPrefix = "Area"}}},
        {17, {{.kind = K::DragFill, .key = {0, 1, 2}}}},
        {18, {{.kind = K::Classify, .key = repeat({{0, 2}, {1, 2}, {2, 6}}), .areaCount = 3}}},
        {19, {{.kind = K::Switch, .key = repeat({{2, 4}, {1, 12}})}}},
    };
    // clang-format on
    return table;
}

}  // namespace

const GameVariant* game2::variantOf(int number) { return findVariant(variants(), number); }

game2::game2(const stage::ClipInit& init) : GameScreen(init, screenKind(), variantOf(symbolVariant(init))) {}

game2::~game2() = default;

void game2::buildOwn() {
    if (m_variant->number == 2) {
        // The screen's own lists of the six pieces and areas, for the cover check.
        for (int i = 0; i < 6; ++i) {
            m_pieces.push_back(namedClip("btn" + std::to_string(i)));
            m_areas.push_back(namedClip("area" + std::to_string(i)));
        }
    } else if (m_variant->number == 9) {
        m_scene = namedClip("mc");
        for (int i = 0; i < soundButtons; ++i) {
            auto button = namedClip("btn" + std::to_string(i));
            auto scene = namedClip("mc" + std::to_string(i));
            m_buttons.push_back(button);
            // A missing clip is stored as null too, so that position i in the list remains the
            // scene of button i.
            m_scenes.push_back(scene);
            if (scene) scene->setVisible(false);
            if (!button) continue;
            // One handler serves the five buttons and takes the index from the name of the clicked
            // one, so btn3 opens scene 3.
            Tovrane::listen(*button, stage::events::Click, *this, [](game2& self, stage::Event& e) {
                if (auto* b = e.currentNode()) self.showScene(Tovrane::nameIndex(b->name(), "btn"));
            });
        }
    }
}

void game2::showScene(int index) {
    // The list holds exactly five scenes, so an index outside 0 to 4 must stop here before it is
    // used below.
    if (index < 0 || index >= soundButtons) return;
    if (m_scene) m_scene->setVisible(false);
    if (const auto& scene = m_scenes[static_cast<std::size_t>(index)]) scene->setVisible(true);
    // Sounds are numbered from 1 while buttons start at 0: btn0 plays sound 1 and btn4 sound 5.
    common->PlayGameSd(true, Tovrane::Common::lbGame2, index + 1);
}

void game2::restartOwn() {
    if (m_variant->number != 9) return;
    if (m_scene) m_scene->setVisible(true);
    for (const auto& scene : m_scenes)
        if (scene) scene->setVisible(false);
    // This also cuts off the DJ sound that the round arrow has just started.
    common->PlayGameSd(false);
}

// Positions are compared for exact equality, so a piece lying slightly off its area does not cover
// it. With six pieces for six areas, two pieces on one area leave another uncovered and the check
// fails. A missing area counts as uncovered. An empty list would pass, so this relies on buildOwn
// having filled the lists.
bool game2::everyAreaCovered() const {
    for (const auto& area : m_areas) {
        bool covered = false;
        for (const auto& piece : m_pieces)
            covered = covered || (area && piece && piece->x() == area->x() && piece->y() == area->y());
        if (!covered) return false;
    }
    return true;
}

bool game2::judge() {
    switch (m_variant->number) {
        case 2: return everyAreaCovered();
        case 13: {
            auto sort = mechanics.classify();
            // The stored key is tried first and the swapped one only if that fails. Pieces 0 to 2
            // in area 1 with 3 to 5 in area 0 fail the first and pass the second; a mixed area
            // fails both. Without the mechanic the answer is false.
            return sort && (sort->Check() || sort->Check(swappedGroups()));
        }
        default: return mechanics.check();
    }
}

void game2::declare(int variant, Tovrane::MovieNeeds& needs) {
    const GameVariant* v = variantOf(variant);
    declareGame(screenKind(), v, needs);
    // The row of variant 9 is empty, so its clips and sounds have to be listed by hand; an unknown
    // variant gives null and adds nothing here.
    if (v && v->number == 9) {
        needs.need("mc");
        for (int i = 0; i < soundButtons; ++i) {
            needs.need("btn" + std::to_string(i));
            needs.need("mc" + std::to_string(i));
            // The number is i + 1 to match the one showScene plays, so the names end in _Sd1.mp3
            // to _Sd5.mp3.
            needs.sounds.push_back("Sounds/" + std::string(Tovrane::Common::lbGame2) + "_Sd" +
                                   std::to_string(i + 1) + ".mp3");
        }
    }
}

}  // namespace Codes
