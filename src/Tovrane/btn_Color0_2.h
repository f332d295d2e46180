#pragma once

#include "stage/scene/Clip.h"

namespace Tovrane {

// A swatch with a pressed look: when it first shows its frame 1 it stops there,
// and from then on a press on it shows frame 2 of its child "bg" and a release
// shows frame 1 again. It gives the child a pressed look and nothing more.
class btn_Color0_2 : public stage::Clip {
public:
    explicit btn_Color0_2(const stage::ClipInit& init) : stage::Clip(init) {}

protected:
    void onFrameEntered(int frame) override;

private:
    void showBackground(int frame);

    bool m_started = false;
    bool m_reported = false;
};

}  // namespace Tovrane
