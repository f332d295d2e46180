#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Tovrane/Base.h"
#include "tanmi1Variants.h"

namespace Codes {

// The first explore screen of a lesson: the child presses one of the screen's
// own buttons and a clip plays or changes its look, most often with a game
// sound (TanMi1_Sd1.mp3, TanMi1_Sd2.mp3, ... of the lesson). Its next button
// leads to the second explore screen. The movie's variant (1 to 20) says which
// buttons and clips the screen has and what a click, Restart and the start do.
// A movie without a variant is only the screen frame: its standard buttons.
class tanmi1 : public Tovrane::Base {
public:
    explicit tanmi1(const stage::ClipInit& init);

    // What a screen of the variant needs of its movie.
    static void declare(int variant, Tovrane::MovieNeeds& needs);

protected:
    void InitGame() override;
    void Restart() override;

private:
    void onButton(int k);
    // The clips' action for button k, the first half of a click.
    void act(int k);
    // Exclusive play of clip k (-1: none chosen).
    void Show(int k);
    static void goTo(stage::Clip& mc, const Tanmi1Target& target, bool play);

    const Tanmi1Variant* m_variant = nullptr;
    std::vector<std::shared_ptr<stage::Clip>> m_mcs;  // in index order; null where the movie lacks one
};

}  // namespace Codes
