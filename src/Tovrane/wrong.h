#pragma once

#include "stage/scene/Clip.h"

namespace Tovrane {

// A content clip that plays once and goes: at its frame 82 it stops and removes
// itself from the root clip of the movie it belongs to. Content places it
// directly on that root; no code makes it.
class wrong : public stage::Clip {
public:
    static constexpr int lastFrame = 82;

    explicit wrong(const stage::ClipInit& init) : stage::Clip(init) {}

protected:
    void onFrameEntered(int frame) override;
};

}  // namespace Tovrane
