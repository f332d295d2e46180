#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "GameMechanics.h"
#include "Tovrane/Base.h"

namespace Codes {

// One variant of a game screen: the mechanics it builds, as rows, and what its
// check button does.
struct GameVariant {
    enum class CheckButton {
        Standard,  // the judged rows' checks, in row order, to the cheer or the fail clip
        Own,       // the screen's own judgement (judge())
        Nothing,   // wired, and does nothing
        Unwired,   // left unwired
    };
    int number;
    std::vector<MechanicRow> rows;
    CheckButton check = CheckButton::Standard;
};

// The frame of a game screen: the kind's label, buttons and title sound (the
// base), then the variant's mechanics built on the screen root, restarted
// together by the round arrow and, in the standard check, asked in row order.
// A controller of a game kind is its table of variants and the rules of its
// own that some variants add (buildOwn, restartOwn, judge).
class GameScreen : public Tovrane::Base {
public:
    GameScreen(const stage::ClipInit& init, const Tovrane::ScreenKind& kind, const GameVariant* variant);
    ~GameScreen() override;

    // What a screen of the kind and variant needs of its movie: the frame, the
    // check button where it is wired, and every row's objects.
    static void declareGame(const Tovrane::ScreenKind& kind, const GameVariant* variant,
                            Tovrane::MovieNeeds& needs);
    // What the check button would answer now, without showing it; nullopt on a
    // screen that judges nothing (no variant, a check that is unwired or does nothing).
    std::optional<bool> verdict();

protected:
    void InitGame() override;
    void Restart() override;
    void Check() override;

    // A variant's rules of its own: built after the rows, restarted after them
    // (called only on a screen with a variant).
    virtual void buildOwn() {}
    virtual void restartOwn() {}
    // The judgement of a variant whose check is its own.
    virtual bool judge() { return mechanics.check(); }

    const GameVariant* m_variant = nullptr;
    GameMechanics mechanics;
};

// The variant of the table with the number, or null.
const GameVariant* findVariant(const std::vector<GameVariant>& table, int number);
// The variant number of the movie symbol a controller is made from (0: none).
inline int symbolVariant(const stage::ClipInit& init) { return init.symbol ? init.symbol->variant : 0; }

}  // namespace Codes
