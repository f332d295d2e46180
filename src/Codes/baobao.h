#pragma once

#include <memory>
#include <vector>

#include "GameScreen.h"

namespace Codes {

// The creation screen, the fourth entry of a lesson's menu: the child makes
// something of the lesson's own. It plays its title, has no previous or next
// button, and by the movie's variant (1 to 20) builds the mechanics of its
// table, with rules of its own in five variants:
//   7   seventeen free pieces; the three first (btn0 to btn2) must each lie in
//       area0 or area1, and no other piece may lie in either
//   12  three pieces onto their slots; a passed check also plays the clip `mc`
//       from frame 2 and hides the pieces, which the round arrow brings back
//   13  three pieces that land on the board's areas and snap onto the slot
//       their point lies in; the second and third may change places
//   14  nine free pieces in three groups of three; the first of each group
//       decides the group of the area it lies in, every other piece in an area
//       must be of that area's group (no area holds two), neighbouring areas
//       hold different groups, and pieces left outside every area are not judged
//   16  nine pieces sorted into three areas, a group of three in each (any
//       group in any area), each group standing left to right in index order
// Variant 1 draws and judges nothing (its check button is left unwired);
// variant 2's check button is wired to a check that does nothing.
class baobao : public GameScreen {
public:
    explicit baobao(const stage::ClipInit& init);
    ~baobao() override;

    static const GameVariant* variantOf(int number);
    static void declare(int variant, Tovrane::MovieNeeds& needs);

protected:
    void buildOwn() override;
    void Restart() override;
    void Check() override;
    bool judge() override;

private:
    bool judgeRightPieces() const;  // variant 7
    bool judgeGroups();             // variant 14
    bool judgeRows() const;         // variant 16

    std::shared_ptr<stage::Clip> mc;                    // variant 12
    std::vector<std::shared_ptr<stage::Clip>> bs;       // variants 7, 12, 14: the pieces
    std::vector<std::shared_ptr<stage::Clip>> areas;    // variants 7, 14
};

}  // namespace Codes
