/*
 * Turns the answer key's length into declared items: three entries give prefix0, prefix1 and
 * prefix2.
 */
#include "LinkNeeds.h"

namespace Games {

void declareLink(const LinkUse& use, Tovrane::MovieNeeds& needs) {
    for (std::size_t i = 0; i < use.ansArray.size(); ++i) {
        needs.need(use.btnName + std::to_string(i));
        needs.touch(use.btnName + std::to_string(i));
    }
}

}  // namespace Games
