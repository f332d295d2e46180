#pragma once

#include "Tovrane/Base.h"

namespace Codes {

// Stands in for the controller of a screen kind that is not built yet, so that a
// screen movie of that kind opens and leaves like the real one: it has the
// kind's label, title sound and standard buttons (the optional ones where the
// content has them) with their previous and next targets, and a check always
// cheers. It is registered under the real class names (qingjing, tanmi1, ...),
// so the content needs no change when the real controllers replace it.
class PlaceholderScreen : public Tovrane::Base {
public:
    PlaceholderScreen(const stage::ClipInit& init, const Tovrane::ScreenKind& kind) : Tovrane::Base(init, kind) {}

protected:
    void Check() override { ShowCheer(true); }
};

}  // namespace Codes
