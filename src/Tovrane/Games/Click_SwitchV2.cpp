/*
 * Switches a row of clips between two frames on click and judges the result against a key of frame
 * numbers. Init stores the frames and the key, binds the clips, hooks up the clicks and finishes
 * with Restart, which shows the plain frame. An item's state is nothing but the frame its clip
 * shows, so clicks, restarts and checks share no other record of it. The functions in detail
 * change the frame and run the judging loop, with the comparison handed in by the caller.
 */
#include "Click_SwitchV2.h"

#include <algorithm>

#include "PieceDrag.h"
#include "Tovrane/Common.h"

namespace Games {

namespace detail {

// Frames run from 1 to frameCount(), both included: a clip with 2 frames accepts 1 and 2 and
// refuses 0 and 3.
bool showSwitchFrame(stage::Clip& clip, int frame, std::set<std::pair<const stage::Node*, int>>& refused,
                     const std::function<void(const std::string&)>& trace) {
    if (frame >= 1 && frame <= clip.frameCount()) {
        clip.showFrame(frame);
        return true;
    }
    // insert yields true just for a pair not yet in the set, so repeated clicks on the same clip
    // don't repeat the line.
    if (refused.insert({&clip, frame}).second)
        trace(clip.name() + " has no frame " + std::to_string(frame) + " (it has " +
              std::to_string(clip.frameCount()) + "); it stays on frame " +
              std::to_string(clip.currentFrame()));
    return false;
}

bool judgeItems(const std::vector<std::shared_ptr<stage::Clip>>& items, const std::vector<int>& key,
                const std::string& btnName, const std::function<bool(int frame, int entry)>& matches,
                const std::function<void(const std::string&)>& trace) {
    // An empty key passes, because the loop finds nothing to refuse.
    for (std::size_t k = 0; k < key.size(); ++k) {
        const std::string name = btnName + std::to_string(k);
        if (k >= items.size()) {
            trace("the key has " + std::to_string(key.size()) + " entries for " +
                  std::to_string(items.size()) + " items: " + name + " is not an item; the check fails");
            return false;
        }
        if (!items[k]) {
            trace("the key judges " + name + ", which the movie lacks; the check fails");
            return false;
        }
        if (!matches(items[k]->currentFrame(), key[k])) return false;
    }
    return true;
}

}  // namespace detail

void Click_SwitchV2::trace(const std::string& line) const {
    Tovrane::Common::getInstance()->trace(m_who + ": " + line);
}

void Click_SwitchV2::Init(int _btnDefaultFrame, int _btnJumpFrame, const std::vector<int>& _ans, int btnCount,
                          const stage::Node::Ptr& container, const stage::Node::Ptr& color,
                          const std::string& btnName) {
    if (!m_built)
        m_who = mechanicWho("Click_SwitchV2", container.get());  // a second call speaks as the first
    if (!beginBuild(*this, m_built, container, [this](const std::string& line) { trace(line); }, "Init")) return;
    m_btnName = btnName;

    // 1. The swatch picks up the paint.
    if (color)
        listenWhileAlive(*color, stage::events::Click, *this,
                         [](Click_SwitchV2& self, stage::Event&) { self.selectedColor = true; });
    else
        trace("no swatch; nothing picks up the paint, so the items never switch");

    // 2. The key and the two looks.
    ans = _ans;
    btnDefaultFrame = _btnDefaultFrame;
    btnJumpFrame = _btnJumpFrame;
    if (btnDefaultFrame < 1) {
        trace("the plain frame " + std::to_string(btnDefaultFrame) + " is not a frame; it is 1");
        btnDefaultFrame = 1;
    }
    if (btnJumpFrame < 1) {
        trace("the switched frame " + std::to_string(btnJumpFrame) + " is not a frame; it is 2");
        btnJumpFrame = 2;
    }
    // The count must be clamped before the cast to size_t below: -1 would turn into the largest
    // value, and a key that is too long would go unreported.
    if (btnCount < 0) {
        trace(std::to_string(btnCount) + " items asked for; there are none");
        btnCount = 0;
    }
    if (ans.size() > static_cast<std::size_t>(btnCount))
        trace("the answer key has " + std::to_string(ans.size()) + " entries for " +
              std::to_string(btnCount) + " items; the check can never pass");
    // Entries are compared with the frames as corrected above, so this loop has to stay after
    // those corrections. A bad entry is only reported; the build goes on.
    for (std::size_t k = 0; k < ans.size(); ++k)
        if (ans[k] != btnDefaultFrame && ans[k] != btnJumpFrame)
            trace("answer entry " + std::to_string(k) + " is frame " + std::to_string(ans[k]) +
                  ", which an item never shows (plain " + std::to_string(btnDefaultFrame) + ", switched " +
                  std::to_string(btnJumpFrame) + "); the check can never pass");

    // 3. The items.
    btns = bindNamed(*container, btnName, btnCount, [this](const std::string& l) { trace(l); });
    for (const auto& item : btns) {
        if (!item) continue;
        listenWhileAlive(*item, stage::events::Click, *this, [](Click_SwitchV2& self, stage::Event& e) {
            // The static_cast in onItem's argument relies on this kind test.
            if (auto* node = e.currentNode(); node && node->kind() == stage::NodeKind::Clip)
                self.onItem(static_cast<stage::Clip&>(*node));
        });
    }

    // 4.
    Restart();
}

void Click_SwitchV2::onItem(stage::Clip& item) {
    if (!selectedColor) return;
    // Whatever frame is not the plain one leads back to it. With plain 1 and switched 2, clicks
    // give 1, 2, 1; an item found on frame 3 goes to 1.
    const int frame = item.currentFrame() == btnDefaultFrame ? btnJumpFrame : btnDefaultFrame;
    detail::showSwitchFrame(item, frame, m_refused, [this](const std::string& l) { trace(l); });
}

void Click_SwitchV2::Restart() {
    if (!m_built) {
        trace("Restart before Init; nothing to restart");
        return;
    }
    for (const auto& item : btns)
        if (item)
            detail::showSwitchFrame(*item, btnDefaultFrame, m_refused,
                                    [this](const std::string& l) { trace(l); });
}

bool Click_SwitchV2::Check() const { return Check(ans); }

bool Click_SwitchV2::Check(const std::vector<int>& key) const {
    // Before Init the key is empty, and judgeItems passes an empty key, so without this test
    // Check() would succeed on nothing.
    if (!m_built) {
        trace("Check before Init; nothing to judge, so it fails");
        return false;
    }
    return detail::judgeItems(
        btns, key, m_btnName, [](int frame, int entry) { return frame == entry; },
        [this](const std::string& l) { trace(l); });
}

}  // namespace Games
