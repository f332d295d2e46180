/*
 * Works out which items and swatches a click-to-switch screen needs in its movie, and how many
 * frames each must have, and adds them to the requirements.
 */
#include "ClickSwitchNeeds.h"

#include <algorithm>

namespace Games {

void declareClickSwitch(const ClickSwitchUse& use, Tovrane::MovieNeeds& needs) {
    constexpr int pressedLooks = 2;  // up, pressed
    const bool paints = use.kind == ClickSwitchUse::Kind::Paints;
    int itemFrames = std::max(use.btnDefaultFrame, use.btnJumpFrame);
    if (paints) {
        const int largest =
            use.colorIndexs.empty() ? 0 : *std::max_element(use.colorIndexs.begin(), use.colorIndexs.end());
        // Colours {1, 3} give 3 + 1 = 4 item frames; with no colours, or none above 0, one frame
        // remains.
        itemFrames = std::max(largest, 0) + 1;  // colour n on frame n + 1, uncoloured on frame 1
    }
    for (int i = 0; i < use.btnCount; ++i) {
        needs.need(use.btnName + std::to_string(i), itemFrames);
        needs.touch(use.btnName + std::to_string(i));
    }

    std::vector<std::pair<std::string, int>> swatches;  // path, frames
    if (paints) {
        // A swatch stands on the frame of its own colour, so colour 3 asks for three frames; a
        // negative colour counts as 0.
        for (std::size_t i = 0; i < use.colorIndexs.size(); ++i)
            swatches.emplace_back("color" + std::to_string(i), std::max(use.colorIndexs[i], 0));
    } else {
        swatches.emplace_back(use.swatch, 0);
    }
    for (const auto& [path, frames] : swatches) {
        needs.need(path, frames);
        needs.touch(path);
        if (paints) needs.need(path + "/light");
        if (use.pressedLook) needs.need(path + "/bg", pressedLooks);
    }
}

}  // namespace Games
