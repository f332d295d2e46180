#pragma once

#include <memory>
#include <vector>

#include "GameScreen.h"

namespace Codes {

// The second game of a lesson. It opens in silence (no title sound); its
// previous button leads back to the first game and its next button on to the
// third. By the movie's variant (1 to 19) it builds the mechanics of its
// table, with rules of their own in four variants:
//   2   the six pieces are interchangeable: the check passes when every area
//       has a piece exactly on it, whichever piece
//   7   lines and colouring on the same items (btn0, btn1 do both); only the
//       lines are judged
//   9   five buttons btn0 to btn4, each showing its clip mc0 to mc4 (and hiding
//       mc) with its game sound; the round arrow shows mc again, hides the
//       five and stops the sound; the check does nothing
//   13  two groupings pass: the stored one, or the groups in each other's areas
class game2 : public GameScreen {
public:
    explicit game2(const stage::ClipInit& init);
    ~game2() override;

    static const GameVariant* variantOf(int number);
    static void declare(int variant, Tovrane::MovieNeeds& needs);

    static constexpr int soundButtons = 5;  // variant 9

protected:
    void buildOwn() override;
    void restartOwn() override;
    bool judge() override;

private:
    void showScene(int index);  // variant 9
    bool everyAreaCovered() const;  // variant 2

    std::vector<std::shared_ptr<stage::Clip>> m_pieces, m_areas;  // variant 2
    std::vector<std::shared_ptr<stage::Clip>> m_buttons, m_scenes;  // variant 9
    std::shared_ptr<stage::Clip> m_scene;                          // variant 9: mc
};

}  // namespace Codes
