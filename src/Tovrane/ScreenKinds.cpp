/*
 * Holds the table of lesson screens and finds an entry by its exact movie name. The table is built
 * on the first call and not changed afterwards, so the pointers that screenKindOf returns stay
 * valid while the program runs.
 */
#include "ScreenKinds.h"

#include "Common.h"

namespace Tovrane {

const std::vector<ScreenKind>& screenKinds() {
    static const std::vector<ScreenKind> kinds = [] {
        const std::vector<std::string> base = {btnIntro, btnReturn, btnRestart};
        // Copies the base list and appends to it, so with({btnNext}) gives btnIntro, btnReturn,
        // btnRestart, btnNext.
        auto with = [&](std::vector<std::string> extra) {
            auto all = base;
            all.insert(all.end(), extra.begin(), extra.end());
            return all;
        };
        using C = Common;
        // Links must agree in both directions: game2 leads on to game3, and game3 leads back to
        // game2. A row with btnPrev or btnNext needs the matching label, and a row without that
        // button leaves it empty.
        return std::vector<ScreenKind>{
            {"qingjing", C::lbQingjing, true, {btnIntro, btnReturn}, {btnRestart}, "", ""},
            {"tanmi1", C::lbTanMi1, true, with({btnNext}), {}, "", C::lbTanMi2},
            {"tanmi2", C::lbTanMi2, false, with({btnPrev}), {}, C::lbTanMi1, ""},
            {"game1", C::lbGame1, true, with({btnNext}), {btnCheck}, "", C::lbGame2},
            {"game2", C::lbGame2, false, with({btnPrev, btnNext}), {btnCheck}, C::lbGame1, C::lbGame3},
            {"game3", C::lbGame3, false, with({btnPrev, btnNext}), {btnCheck}, C::lbGame2, C::lbGame4},
            {"game4", C::lbGame4, false, with({btnPrev}), {btnCheck}, C::lbGame3, ""},
            {"baobao", C::lbBaobao, true, base, {btnCheck}, "", ""},
        };
    }();
    return kinds;
}

const ScreenKind* screenKindOf(const std::string& movie) {
    for (const auto& k : screenKinds())
        if (k.movie == movie) return &k;
    return nullptr;
}

}  // namespace Tovrane
