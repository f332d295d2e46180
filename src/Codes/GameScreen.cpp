#include "GameScreen.h"

namespace Codes {

const GameVariant* findVariant(const std::vector<GameVariant>& table, int number) {
    for (const auto& v : table)
        if (v.number == number) return &v;
    return nullptr;
}

GameScreen::GameScreen(const stage::ClipInit& init, const Tovrane::ScreenKind& kind, const GameVariant* variant)
    : Tovrane::Base(init, kind), m_variant(variant) {
    if (m_variant)
        setWiring(Tovrane::btnCheck, m_variant->check == GameVariant::CheckButton::Unwired ? Wiring::None
                                                                                        : Wiring::Required);
}

GameScreen::~GameScreen() = default;

void GameScreen::InitGame() {
    if (!m_variant) {
        // A movie without a variant is the bare screen frame; any other number
        // is a content fault.
        if (variant() != 0)
            common->trace(who() + ": there is no variant " + std::to_string(variant()) +
                          "; only the standard buttons work");
        return;
    }
    mechanics.build(m_variant->rows, shared_from_this());
    buildOwn();
}

void GameScreen::Restart() {
    if (!m_variant) return;  // the bare frame: nothing to put back
    mechanics.restart();
    restartOwn();
}

void GameScreen::Check() {
    // The bare frame has nothing to judge: its check cheers, so that a child
    // who presses it is not told off for a task there is not.
    if (!m_variant) {
        ShowCheer(true);
        return;
    }
    switch (m_variant->check) {
        case GameVariant::CheckButton::Standard: ShowCheer(mechanics.check()); break;
        case GameVariant::CheckButton::Own: ShowCheer(judge()); break;
        case GameVariant::CheckButton::Nothing:
        case GameVariant::CheckButton::Unwired: break;
    }
}

std::optional<bool> GameScreen::verdict() {
    if (!m_variant) return std::nullopt;
    switch (m_variant->check) {
        case GameVariant::CheckButton::Standard: return mechanics.check();
        case GameVariant::CheckButton::Own: return judge();
        case GameVariant::CheckButton::Nothing:
        case GameVariant::CheckButton::Unwired: break;
    }
    return std::nullopt;
}

void GameScreen::declareGame(const Tovrane::ScreenKind& kind, const GameVariant* variant,
                             Tovrane::MovieNeeds& needs) {
    if (variant && variant->check != GameVariant::CheckButton::Unwired)
        Base::declareScreen(kind, needs, {Tovrane::btnCheck});
    else
        Base::declareScreen(kind, needs);
    if (!variant) return;
    GameMechanics::declare(variant->rows, needs);
    needs.untouchedVerdict = [](stage::Node& root) -> std::optional<bool> {
        auto* screen = dynamic_cast<GameScreen*>(&root);
        return screen ? screen->verdict() : std::nullopt;
    };
}

}  // namespace Codes
