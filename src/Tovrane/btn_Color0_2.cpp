#include "btn_Color0_2.h"

#include "Common.h"

namespace Tovrane {

void btn_Color0_2::onFrameEntered(int frame) {
    if (frame != 1 || m_started) return;
    m_started = true;
    stop();
    // Listeners on the clip itself end with it, so they may hold it by `this`.
    addListener(stage::events::Press, [this](stage::Event&) { showBackground(2); });
    addListener(stage::events::Release, [this](stage::Event&) { showBackground(1); });
}

void btn_Color0_2::showBackground(int frame) {
    auto bg = childByName("bg");
    if (!bg || bg->kind() != stage::NodeKind::Clip) {
        if (!m_reported)
            Common::getInstance()->trace("btn_Color0_2: " + std::string(bg ? "object \"bg\" is not a clip" : "no object \"bg\""));
        m_reported = true;
        return;
    }
    static_cast<stage::Clip&>(*bg).showFrame(frame);
}

}  // namespace Tovrane
