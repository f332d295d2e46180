#pragma once

#include <memory>
#include <vector>

#include "GameScreen.h"

namespace Codes {

// The first game of a lesson. It opens with the games' title sound; its next
// button leads to the second game, and it has no previous button. By the
// movie's variant (1 to 18) it builds one mechanic from its table, or, in
// variant 8, five picture buttons btn0 to btn4 that play their own animation
// from frame 2 when tapped and go back to frame 1 at the round arrow (no check).
class game1 : public GameScreen {
public:
    explicit game1(const stage::ClipInit& init);
    ~game1() override;

    static const GameVariant* variantOf(int number);
    static void declare(int variant, Tovrane::MovieNeeds& needs);

    static constexpr int pictureButtons = 5;  // variant 8

protected:
    void buildOwn() override;
    void restartOwn() override;

private:
    std::vector<std::shared_ptr<stage::Clip>> m_pictures;  // variant 8
};

}  // namespace Codes
