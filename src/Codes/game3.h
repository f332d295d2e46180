#pragma once

#include <memory>
#include <vector>

#include "GameScreen.h"

namespace Codes {

// The third game of a lesson. It opens in silence; its previous button leads
// back to the second game and its next button on to the fourth. By the
// movie's variant (1 to 20) it builds one mechanic of its table, with rules of
// their own in three variants:
//   4   the three pieces may stand on the three slots in any order
//   6   a chain of five clips btn0 to btn4, each showing the next when tapped,
//       beside a count of the pieces Btn0 to Btn5 in the area Area0 (names
//       are case-sensitive); the round arrow brings the chain back to btn0 and
//       silences the sound channel before the pieces go back
//   10  the drawing board, whose round arrow first writes "restart"
class game3 : public GameScreen {
public:
    explicit game3(const stage::ClipInit& init);
    ~game3() override;

    static const GameVariant* variantOf(int number);
    static void declare(int variant, Tovrane::MovieNeeds& needs);

    static constexpr int chainLength = 5;  // variant 6

protected:
    void Restart() override;
    void buildOwn() override;
    bool judge() override;

private:
    void showChain(int shown);  // variant 6: only btn + shown visible (none past the end)

    std::vector<std::shared_ptr<stage::Clip>> btns;  // variant 6's chain
};

}  // namespace Codes
