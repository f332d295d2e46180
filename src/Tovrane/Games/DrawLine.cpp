#include "DrawLine.h"

#include <cmath>
#include <sstream>

#include "Tovrane/Common.h"
#include "stage/scene/Stage.h"

namespace Games {

namespace {
constexpr const char* kWho = "DrawLine";
}  // namespace

DrawLine::DrawLine() : line(std::make_shared<stage::Shape>()) {}

DrawLine::~DrawLine() { stopFollowing(); }

void DrawLine::trace(const std::string& text) const {
    const auto c = container.lock();
    Tovrane::Common::getInstance()->trace(mechanicWho(kWho, c.get()) + ": " + text);
}

void DrawLine::InitLine(double _lineThickness, std::uint32_t _lineColor, const stage::Node::Ptr& _container) {
    stopFollowing();
    if (!(std::isfinite(_lineThickness) && _lineThickness > 0)) {
        std::ostringstream width;
        width << _lineThickness;
        trace("line width " + width.str() + " draws nothing; lines are " +
              std::to_string(int(DefaultThickness)) + " wide");
        _lineThickness = DefaultThickness;
    }
    if (_lineColor > 0xFFFFFF) {
        std::ostringstream colour;
        colour << std::hex << std::uppercase << _lineColor;
        trace("line colour 0x" + colour.str() + " is not 0xRRGGBB; its low 24 bits are used");
        _lineColor &= 0xFFFFFF;
    }
    lineThickness = _lineThickness;
    lineColor = _lineColor;
    container = _container;
    if (!_container) trace("no container; no line can be drawn");
    tempLines.clear();
}

stage::Stage* DrawLine::pointerStage() const {
    if (const auto c = container.lock(); c && c->stage()) return c->stage();
    return Tovrane::Common::getInstance()->attachedStage();
}

void DrawLine::SetMousePos() {
    // With no stage at all the last reading stays.
    if (stage::Stage* st = pointerStage()) {
        const stage::Point p = st->pointer();
        mouseX = p.x;
        mouseY = p.y;
    }
}

void DrawLine::StartDraw() {
    const auto c = container.lock();
    if (!c) {
        trace("StartDraw without a container (InitLine sets one); no line is drawn");
        return;
    }
    if (weak_from_this().expired()) {
        trace("made outside std::make_shared; a line could not follow the pointer, so none is drawn");
        return;
    }
    // A drawer has one current line: one that still followed the pointer stops here.
    stopFollowing();

    // 1. A new, empty line on top of the container.
    line = std::make_shared<stage::Shape>();
    line->setName("line");
    line->setTakesPointer(false);
    c->addChild(line);

    // 2. The start point.
    SetMousePos();
    x0 = mouseX;
    y0 = mouseY;

    // 3. Following the pointer: the moves that bubble up to the stage's root
    // clip, and the frame's look for a pointer that moved where no move was
    // reported (over empty stage).
    if (stage::Stage* st = pointerStage()) {
        const auto& stageRoot = st->root();
        m_move = listenWhileAlive(*stageRoot, stage::events::Move, *this,
                                  [](DrawLine& self, stage::Event&) { self.onDrawingLine(); });
        m_moveOn = stageRoot;
    }
    m_tick = listenWhileAlive(*c, stage::events::Tick, *this,
                              [](DrawLine& self, stage::Event&) { self.onFrame(); });
    m_tickOn = c;

    // 4.
    tempLines.push_back(line);
}

void DrawLine::onDrawingLine() {
    if (!line) return;
    SetMousePos();
    line->clear();
    line->setLineStyle(lineThickness, lineColor, 1);
    line->moveTo(x0, y0);
    line->lineTo(mouseX, mouseY);
}

void DrawLine::onFrame() {
    const stage::Stage* st = pointerStage();
    if (!st) return;
    const stage::Point p = st->pointer();
    if (p.x != mouseX || p.y != mouseY) onDrawingLine();
}

void DrawLine::stopFollowing() {
    if (auto on = m_moveOn.lock(); on && m_move) on->removeListener(m_move);
    if (auto on = m_tickOn.lock(); on && m_tick) on->removeListener(m_tick);
    m_move = {};
    m_tick = {};
    m_moveOn.reset();
    m_tickOn.reset();
}

void DrawLine::StopLine() {
    if (!following()) return;
    // Our choice: the line stops where the pointer is now. A touch screen
    // reports no move before a tap: the finger's press is the first the stage
    // hears of the new place, and the frame that would carry the line there may
    // not come between the press and the release. Without this look a tap on
    // the second item would leave the line empty, or ending at the first tap.
    onFrame();
    stopFollowing();
}

void DrawLine::ClearLines() {
    const auto c = container.lock();
    for (auto& l : tempLines) {
        if (l && c && l->parent() == c.get()) c->removeChild(l.get());
        l.reset();
    }
}

std::shared_ptr<stage::Shape> DrawLine::GetCrtLine() const { return line; }

void DrawLine::DelLine(const std::shared_ptr<stage::Shape>& _line) {
    const auto c = container.lock();
    if (_line && c && _line->parent() == c.get()) c->removeChild(_line.get());
}

void DrawLine::ClearLastLine() {
    if (tempLines.empty()) return;
    const auto last = tempLines.back();
    tempLines.pop_back();
    if (!last) return;
    // A line that has left the display has nothing left to follow.
    if (last == line) stopFollowing();
    DelLine(last);
}

}  // namespace Games
