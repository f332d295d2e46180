#pragma once

#include <memory>

#include "GameScreen.h"

namespace Codes {

// The fourth and last game of a lesson. It opens in silence; its previous
// button leads back to the third game and there is no next button. By the
// movie's variant (1 to 20) it builds one mechanic of its table, or, in
// variant 7, a button `btn` that shows frame 2 of the clip `mc` however often
// it is tapped, frame 1 again at the round arrow (no check).
class game4 : public GameScreen {
public:
    explicit game4(const stage::ClipInit& init);
    ~game4() override;

    static const GameVariant* variantOf(int number);
    static void declare(int variant, Tovrane::MovieNeeds& needs);

protected:
    void buildOwn() override;
    void restartOwn() override;

private:
    std::shared_ptr<stage::Clip> mc;  // variant 7
};

}  // namespace Codes
