/*
 * Lets a child paint items by picking a colour swatch and then clicking items, and judges the
 * result against an answer key. Colours live in frame numbers: a swatch of colour n stands on
 * frame n, an item painted with it on frame n + 1, and an unpainted item on frame 1. Init binds
 * items and swatches and must come first, since Restart and the checks refuse to work before it. A
 * swatch click sets crtColor, which later item clicks read; the checks go by the items' frames.
 */
#include "Click_SwitchColorV2.h"

#include <algorithm>

#include "Click_SwitchV2.h"
#include "PieceDrag.h"
#include "Tovrane/Common.h"
#include "Tovrane/Named.h"

namespace Games {

namespace {

constexpr const char* kSwatchPrefix = "color";
constexpr const char* kLight = "light";
constexpr int kUncoloured = 1;  // the item frame of no colour

}  // namespace

void Click_SwitchColorV2::trace(const std::string& line) const {
    Tovrane::Common::getInstance()->trace(m_who + ": " + line);
}

void Click_SwitchColorV2::Init(const std::string& btnName, int btnCount, const std::vector<int>& colorIndexs,
                               const std::vector<int>& _ans, const stage::Node::Ptr& container) {
    if (!m_built)
        m_who = mechanicWho("Click_SwitchColorV2", container.get());  // a second call speaks as the first
    if (!beginBuild(*this, m_built, container, [this](const std::string& line) { trace(line); }, "Init")) return;
    m_btnName = btnName;
    const auto say = [this](const std::string& l) { trace(l); };

    // 1. The key.
    ans = _ans;
    // Set to 0 before the cast below, which would turn a negative count into a huge one.
    if (btnCount < 0) {
        trace(std::to_string(btnCount) + " items asked for; there are none");
        btnCount = 0;
    }
    if (ans.size() > static_cast<std::size_t>(btnCount))
        trace("the answer key has " + std::to_string(ans.size()) + " entries for " +
              std::to_string(btnCount) + " items; the check can never pass");
    for (std::size_t k = 0; k < ans.size(); ++k) {
        const int n = ans[k];
        // Entry 0 means unpainted and needs no swatch.
        if (n != 0 && std::find(colorIndexs.begin(), colorIndexs.end(), n) == colorIndexs.end())
            trace("answer entry " + std::to_string(k) + " is colour " + std::to_string(n) +
                  ", which no swatch offers; the check can never pass");
    }

    // 2. The items.
    btns = bindNamed(*container, btnName, btnCount, say);
    for (const auto& item : btns) {
        // A missing item is passed over but keeps its place, so that later items still line up
        // with their key entries.
        if (!item) continue;
        listenWhileAlive(*item, stage::events::Click, *this, [](Click_SwitchColorV2& self, stage::Event& e) {
            if (auto* node = e.currentNode(); node && node->kind() == stage::NodeKind::Clip)
                self.onItem(static_cast<stage::Clip&>(*node));
        });
    }

    // 3. The swatches, each on the frame of its colour.
    if (colorIndexs.empty()) trace("no swatches; only a restart makes a colour current");
    colors = bindNamed(*container, kSwatchPrefix, static_cast<int>(colorIndexs.size()), say);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const auto& swatch = colors[i];
        if (!swatch) continue;
        // The swatch's frame is also its stored colour: onSwatch reads it back from there at a
        // click.
        detail::showSwitchFrame(*swatch, colorIndexs[i], m_refused, say);
        if (!swatch->childByName(kLight)) trace(swatch->name() + " has no child light; it is never lit");
        listenWhileAlive(*swatch, stage::events::Click, *this,
                         [](Click_SwitchColorV2& self, stage::Event& e) {
                             if (auto* node = e.currentNode(); node && node->kind() == stage::NodeKind::Clip)
                                 self.onSwatch(static_cast<stage::Clip&>(*node));
                         });
    }
}

void Click_SwitchColorV2::onSwatch(stage::Clip& swatch) {
    const int index = Tovrane::nameIndex(swatch.name(), kSwatchPrefix);
    if (index < 0) {
        trace("clicked swatch \"" + swatch.name() +
              "\", which has no number after \"color\"; the colour stays");
        return;
    }
    // A swatch of colour 3 stands on frame 3 and passes c = 2, so crtColor becomes 4, the item
    // frame that Check reads back as 4 - 1 = 3.
    SetCrtColor(swatch.currentFrame() - 1, index);
}

void Click_SwitchColorV2::SetCrtColor(int c, int s) {
    crtColor = c + 2;
    // With no swatches at all this stays quiet, since Init has already reported it.
    if (!colors.empty() && (s < 0 || static_cast<std::size_t>(s) >= colors.size()))
        trace("swatch " + std::to_string(s) + " is not one of the " + std::to_string(colors.size()) +
              " swatches; none is lit");
    for (std::size_t k = 0; k < colors.size(); ++k) {
        // Looked up at each change: the swatch's timeline may have placed a new one.
        if (auto light = colors[k] ? colors[k]->childByName(kLight) : nullptr)
            light->setVisible(static_cast<int>(k) == s);
    }
}

void Click_SwitchColorV2::onItem(stage::Clip& item) {
    // Our choice: before any swatch click or restart no colour is current
    // (crtColor 0 names no item frame), and a click shows, or keeps, the
    // uncoloured frame 1: a child who starts with the picture sees nothing
    // painted rather than a broken look.
    if (crtColor == 0) {
        if (item.currentFrame() != kUncoloured)
            detail::showSwitchFrame(item, kUncoloured, m_refused, [this](const std::string& l) { trace(l); });
        return;
    }
    // A second click with the same colour takes the paint off: with crtColor 4 an item on frame 2
    // goes to 4, and one on 4 goes back to 1.
    const int frame = item.currentFrame() == crtColor ? kUncoloured : crtColor;
    detail::showSwitchFrame(item, frame, m_refused, [this](const std::string& l) { trace(l); });
}

void Click_SwitchColorV2::Restart() {
    if (!m_built) {
        trace("Restart before Init; nothing to restart");
        return;
    }
    // Makes colour 1 current, as crtColor becomes 0 + 2, and lights swatch 0, so painting works at
    // once after a restart.
    SetCrtColor(0, 0);
    for (const auto& item : btns)
        if (item)
            detail::showSwitchFrame(*item, kUncoloured, m_refused,
                                    [this](const std::string& l) { trace(l); });
}

bool Click_SwitchColorV2::judge(const std::vector<int>& key, bool (*matches)(int frame, int entry)) const {
    if (!m_built) {
        trace("Check before Init; nothing to judge, so it fails");
        return false;
    }
    return detail::judgeItems(btns, key, m_btnName, matches, [this](const std::string& l) { trace(l); });
}

bool Click_SwitchColorV2::Check() const { return Check(ans); }

bool Click_SwitchColorV2::Check(const std::vector<int>& key) const {
    // A key entry of 0 matches frame 1, the unpainted look.
    return judge(key, [](int frame, int entry) { return frame - 1 == entry; });
}

bool Click_SwitchColorV2::CheckIngoreColor() const { return CheckIngoreColor(ans); }

bool Click_SwitchColorV2::CheckIngoreColor(const std::vector<int>& key) const {
    // Key {0, 3} asks for the first item on frame 1 and the second on any other frame, whatever
    // its colour.
    return judge(
        key, [](int frame, int entry) { return entry == 0 ? frame == kUncoloured : frame != kUncoloured; });
}

}  // namespace Games
