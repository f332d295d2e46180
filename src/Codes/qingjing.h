#pragma once

#include <memory>

#include "Tovrane/Base.h"

namespace Games {
class Drag_Free_Copy;
}

namespace Codes {

// The scenario screen, the first entry of a lesson's menu: its title and intro
// sounds, and by the movie's variant (1 to 6) what the child can start:
//   1  btn0 makes `mc` play from its label lb1
//   2, 3  nothing of its own: the story plays on the timeline
//   4  btnT0 and btnT1 show two looks of `anime` and `mc`, each with its game
//      sound (Qingjing_Sd1.mp3, Qingjing_Sd2.mp3); the round arrow shows
//      frame 1 of both again and silences the sound
//   5  a copy-and-drag palette of seven pieces, btn0 to btn6, on the screen:
//      btn1 gives two copies and the others one, each copy at the absolute
//      scale 1.361099, and btnRotate turns the piece last dropped by 15 degrees;
//      the round arrow takes every copy away and brings the pieces back
//   6  btn lets `mc` play on from where it is and hides itself for good
// The child leaves by the house; there is no check, previous or next button.
class qingjing : public Tovrane::Base {
public:
    explicit qingjing(const stage::ClipInit& init);
    ~qingjing() override;

    // What a screen of the variant needs of its movie.
    static void declare(int variant, Tovrane::MovieNeeds& needs);

    // Variant 5's palette.
    static constexpr int paletteCount = 7;
    static constexpr double copyScale = 1.361099;
    static constexpr double rotateStep = 15;

protected:
    void InitGame() override;
    void Restart() override;

private:
    int m_variant = 0;
    std::shared_ptr<stage::Clip> anime;
    std::shared_ptr<stage::Clip> mc;
    std::shared_ptr<Games::Drag_Free_Copy> game;
};

}  // namespace Codes
