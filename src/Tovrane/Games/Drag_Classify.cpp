#include "Drag_Classify.h"

#include <algorithm>
#include <cmath>

#include "MechanicListen.h"
#include "PieceDrag.h"
#include "Tovrane/Common.h"

namespace Games {

Drag_Classify::Drag_Classify() : common(Tovrane::Common::getInstance()) {}

Drag_Classify::~Drag_Classify() = default;

void Drag_Classify::trace(const std::string& line) const { common->trace(m_who + ": " + line); }

void Drag_Classify::InitGame(const std::string& btnName, const std::string& _areaName, int areaCount,
                             const std::vector<int>& _ans, const stage::Node::Ptr& _container,
                             bool _isAutoPos, const std::vector<double>& _scales, double rotateTri) {
    if (!beginBuild(*this, m_built, _container, [this](const std::string& line) { trace(line); })) return;
    m_who = mechanicWho("Drag_Classify", _container.get());
    auto report = [this](const std::string& line) { trace(line); };

    // 1. What the build keeps.
    isAutoPos = _isAutoPos;
    areaName = _areaName;
    m_btnName = btnName;
    ans = _ans;
    container = _container;
    if (!_scales.empty()) {
        if (_scales.size() != 2)
            trace("a scale pair expected, " + std::to_string(_scales.size()) +
                  " numbers given; a missing one is 1");
        for (std::size_t k = 0; k < 2; ++k) {
            scales[k] = 1;
            if (k >= _scales.size()) continue;
            if (std::isfinite(_scales[k]))
                scales[k] = _scales[k];
            else
                trace("scale " + std::to_string(k) + " is not a number; it is 1");
        }
    }
    if (std::isfinite(rotateTri))
        perRotateValue = rotateTri;
    else
        trace("the rotation step is not a number; it is -1");
    if (areaCount < 0) {
        trace("an area count of " + std::to_string(areaCount) + "; there are no areas");
        areaCount = 0;
    }

    // Our choice: a piece or an area that the content lacks is one line here
    // and a hole in its list; the pieces that are there still drag, and a
    // check that needs a missing one fails with a line of its own.

    // 2. The pieces, one per key entry, each with its start position and its drag.
    btns = bindNamed(*_container, btnName, static_cast<int>(ans.size()), report);
    for (const auto& piece : btns) {
        if (!piece) continue;
        storeStartPos(*piece);
        makeDraggable<Drag_Classify>(
            *piece, *this, true,
            [](Drag_Classify& self, stage::Node& dropped, const stage::Node::Ptr&) { self.onDrop(dropped); });
    }

    // 3. The areas.
    areas = bindNamed(*_container, areaName, areaCount, report);
    std::string pastTheAreas;
    for (std::size_t i = 0; i < ans.size(); ++i)
        if (ans[i] >= areaCount)
            pastTheAreas += (pastTheAreas.empty() ? "" : ", ") + btnName + std::to_string(i) + " in " +
                            areaName + std::to_string(ans[i]);
    if (!pastTheAreas.empty())
        trace("the key puts " + pastTheAreas + ", past the " + std::to_string(areaCount) +
              " areas; those pieces never pass");

    // 4. The rotate button, when the screen has one.
    if (auto rotate = _container->childByName("btnRotate")) {
        if (rotate->kind() == stage::NodeKind::Clip)
            listenWhileAlive(*rotate, stage::events::Click, *this,
                             [](Drag_Classify& self, stage::Event&) { self.onRotate(); });
        else
            trace("btnRotate is not a clip; nothing turns the pieces");
    }

    // 5.
    Restart();
}

void Drag_Classify::Restart() {
    if (!m_built) {
        trace("Restart before InitGame; nothing to restart");
        return;
    }
    // The line as it stands, as every restart of a sorting game writes it.
    common->trace("restart");
    crtBtn.reset();
    for (const auto& piece : btns) {
        if (!piece) continue;
        // Our choice: a piece still held when the screen restarts is let go
        // first, so that the pointer does not carry it away from its start
        // again; the release that follows still makes it current.
        detail::endPieceDrag(*piece);
        piece->setScaleX(1);
        piece->setScaleY(1);
        piece->setRotation(0);
    }
    resetToStart(btns);
}

bool Drag_Classify::Check() const { return Check(ans); }

bool Drag_Classify::Check(const std::vector<int>& key) const {
    if (!m_built) {
        trace("Check before InitGame; nothing to judge, so it fails");
        return false;
    }
    if (key.size() < btns.size()) {
        // Our choice: a key that leaves pieces without an entry cannot confirm
        // the answer, so it fails rather than leaving those pieces unjudged.
        trace("a key of " + std::to_string(key.size()) + " entries for " + std::to_string(btns.size()) +
              " pieces; " + m_btnName + std::to_string(key.size()) + " has none, so the check fails");
        return false;
    }
    for (std::size_t i = 0; i < key.size(); ++i)
        if (!piecePasses(i, key[i])) return false;
    return true;
}

bool Drag_Classify::piecePasses(std::size_t i, int entry) const {
    if (entry < 0) return true;
    const std::string piece = m_btnName + std::to_string(i);
    const std::string area = areaName + std::to_string(entry);
    if (i >= btns.size()) {
        trace("the key puts " + piece + " in " + area + ", past the " + std::to_string(btns.size()) +
              " pieces; the check fails");
        return false;
    }
    if (!btns[i]) {
        trace(piece + " belongs in " + area + ", but the movie has no " + piece + "; the check fails");
        return false;
    }
    const auto at = static_cast<std::size_t>(entry);
    if (at >= areas.size()) {
        trace(piece + " belongs in " + area + ", past the " + std::to_string(areas.size()) +
              " areas; the check fails");
        return false;
    }
    if (!areas[at]) {
        trace(piece + " belongs in " + area + ", which the movie lacks; the check fails");
        return false;
    }
    return boxHoldsOrigin(*areas[at], *btns[i]);
}

void Drag_Classify::onDrop(stage::Node& piece) {
    const auto it = std::find_if(btns.begin(), btns.end(), [&](const auto& p) { return p.get() == &piece; });
    if (it == btns.end()) return;
    crtBtn = *it;
    if (!isAutoPos) return;
    const int at = firstAreaHolding(areas, piece);
    if (at < 0) return;
    const auto& area = areas[static_cast<std::size_t>(at)];
    piece.setPosition(area->x(), area->y());
}

void Drag_Classify::onRotate() {
    if (!crtBtn) return;
    crtBtn->setRotation(crtBtn->rotation() + perRotateValue);
}

}  // namespace Games
