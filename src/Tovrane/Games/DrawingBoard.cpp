#include "DrawingBoard.h"

#include "Tovrane/Common.h"
#include "Tovrane/Named.h"
#include "stage/scene/Stage.h"

namespace Games {

namespace {

constexpr const char* kWho = "DrawingBoard";

bool validTool(int index) { return index >= 0 && index < DrawingBoard::ToolCount; }

}  // namespace

DrawingBoard::DrawingBoard() : common(Tovrane::Common::getInstance()) {}

DrawingBoard::~DrawingBoard() = default;

void DrawingBoard::trace(const std::string& line) const { common->trace(m_who + ": " + line); }

DrawingBoard::State DrawingBoard::state() const {
    if (!m_built) return State::Unbuilt;
    if (m_disabled) return State::Disabled;
    return m_move ? State::Drawing : State::Idle;
}

void DrawingBoard::InitDrawWithTools(const stage::Node::Ptr& _container, int boardIndex,
                                     int defaultColorIndex) {
    if (!beginBuild(*this, m_built, _container, [this](const std::string& line) { trace(line); }, "InitDrawWithTools")) return;

    // 1. The container, its named objects and the default colour.
    container = _container;
    m_who = mechanicWho(kWho, _container.get());
    mcBoard = Tovrane::findNamed(_container.get(), "mcBoard", m_who);
    mcColorBoard = Tovrane::findNamed(_container.get(), "mcColorBoard", m_who);
    region = Tovrane::findNamed(_container.get(), "region", m_who);
    mcPen = Tovrane::findClip(_container.get(), "mcPen", m_who);
    if (mcBoard && mcBoard->parent() != _container.get()) {
        trace("mcBoard is not a child of the container; it is left where it is and nothing can be drawn");
        mcBoard.reset();
    }
    if (defaultColorIndex != -1 && !validTool(defaultColorIndex)) {
        trace("default colour " + std::to_string(defaultColorIndex) +
              " is not -1 or 0 to 3; it is -1 (black ink)");
        defaultColorIndex = -1;
    }
    defaultColor = defaultColorIndex;
    if (mcPen) {
        // The pen lies over the board under the pointer: it must never take the
        // press or the moves that belong to the drawing area beneath it.
        mcPen->setTakesPointer(false);
        mcPen->setChildrenTakePointer(false);
    }

    // 2. The drawing area: the board picture at the bottom, the ink above it.
    area = std::make_shared<stage::Clip>();
    area->setName("area");
    shape = std::make_shared<stage::Shape>();
    shape->setName("shape");
    area->addChild(shape);
    if (mcBoard) {
        area->addChild(mcBoard);
        area->swap(shape.get(), mcBoard.get());
    }

    // 3. At the container's origin, in its stacking place.
    area->setPosition(0, 0);
    placeArea(*_container, boardIndex);

    // 4. The frame step, the stroke start and the stroke end.
    m_tick = listenWhileAlive(*_container, stage::events::Tick, *this,
                              [](DrawingBoard& self, stage::Event&) { self.onFrameBrush(); });
    m_press = listenWhileAlive(*_container, stage::events::Press, *this,
                               [](DrawingBoard& self, stage::Event&) { self.onDrawing(); });
    m_release = listenWhileAlive(*_container, stage::events::Release, *this,
                                 [](DrawingBoard& self, stage::Event&) { self.StopPenMoving(); });

    // 5. The thickness tools.
    thickArray.assign(Thicknesses.begin(), Thicknesses.end());
    btnThickArray.assign(ToolCount, nullptr);
    for (int i = 0; i < ToolCount; ++i) {
        auto btn = region ? Tovrane::findClip(region.get(), "btnL" + std::to_string(i + 1), m_who) : nullptr;
        if (!btn) continue;
        btnThickArray[static_cast<std::size_t>(i)] = btn;
        btn->showFrame(1);
        btn->setField(belongField, static_cast<std::int32_t>(i));
        listenWhileAlive(*btn, stage::events::Click, *this, [](DrawingBoard& self, stage::Event& e) {
            auto* node = e.currentNode();
            const auto* belong = node ? node->fieldAs<std::int32_t>(belongField) : nullptr;
            if (belong)
                self.SetThickness(*belong);
            else
                self.trace("a thickness button without its field belong; no thickness chosen");
        });
    }
    SetThickness(0);

    // 6. The colour tools. Their frames stay as the content shows them until a colour is chosen.
    selectedColor = 0;
    colorArray.assign(Colors.begin(), Colors.end());
    btnColorArray.assign(ToolCount, nullptr);
    for (int i = 0; i < ToolCount; ++i) {
        auto btn =
            mcColorBoard ? Tovrane::findClip(mcColorBoard.get(), "btnC" + std::to_string(i), m_who) : nullptr;
        if (!btn) continue;
        btnColorArray[static_cast<std::size_t>(i)] = btn;
        listenWhileAlive(*btn, stage::events::Click, *this, [](DrawingBoard& self, stage::Event& e) {
            auto* node = e.currentNode();
            if (!node) return;
            const int index = Tovrane::nameIndex(node->name(), "btnC");
            if (validTool(index))
                self.SetColor(index);
            else
                self.trace("clicked " + node->name() + ", which names no colour 0 to 3; no colour chosen");
        });
    }

    // 7.
    Restart();
}

void DrawingBoard::placeArea(stage::Node& holder, int boardIndex) {
    holder.addChild(area);
    const std::size_t top = holder.childCount() - 1;
    if (boardIndex < 0) return;  // added last, it is on top
    if (static_cast<std::size_t>(boardIndex) > top) {
        trace("board index " + std::to_string(boardIndex) + " is past the top stacking place " +
              std::to_string(top) + "; the drawing area is on top");
        return;
    }
    holder.moveChild(area.get(), static_cast<std::size_t>(boardIndex));
}

void DrawingBoard::SetThickness(int index) {
    if (!validTool(index)) {
        trace("thickness " + std::to_string(index) + " is not 0 to 3; the thickness stays");
        return;
    }
    selectedThick = index;
    crtSize = Thicknesses[static_cast<std::size_t>(index)];
    for (std::size_t i = 0; i < btnThickArray.size(); ++i)
        if (btnThickArray[i]) btnThickArray[i]->showFrame(static_cast<int>(i) == index ? 2 : 1);
}

void DrawingBoard::SetColor(int index) {
    if (!validTool(index)) {
        trace("colour " + std::to_string(index) + " is not 0 to 3; the colour stays");
        return;
    }
    selectedColor = index;
    crtColor = Colors[static_cast<std::size_t>(index)];
    if (mcPen) mcPen->showFrame(penFrameOf(index));
    for (std::size_t i = 0; i < btnColorArray.size(); ++i)
        if (btnColorArray[i]) btnColorArray[i]->showFrame(static_cast<int>(i) == index ? 2 : 1);
}

void DrawingBoard::Restart() {
    if (!m_built) {
        trace("Restart before InitDrawWithTools; nothing to restart");
        return;
    }
    // 1. and 2.
    ClearBoard();
    if (mcPen) mcPen->showFrame(NoColorPenFrame);
    // 3. and 4.
    if (defaultColor >= 0) {
        SetColor(defaultColor);
        return;
    }
    selectedColor = 0;
    crtColor = NoColorInk;
    // Black ink is no colour button's, so none of them stays selected: every
    // colour button goes back to its normal look with the pen's frame 1.
    for (const auto& btn : btnColorArray)
        if (btn) btn->showFrame(1);
}

void DrawingBoard::ClearBoard() {
    if (shape) shape->clear();
}

void DrawingBoard::MouseVisible(bool flag) {
    auto c = container.lock();
    if (!c) return;
    stage::Event e(flag ? ShowMouseEvent : HideMouseEvent, true);
    c->dispatch(e);
}

void DrawingBoard::UnableDraw() {
    auto c = container.lock();
    if (!c) return;
    for (auto* token : {&m_tick, &m_press, &m_release}) {
        if (*token) c->removeListener(*token);
        *token = {};
    }
    StopPenMoving();
    m_disabled = true;
    MouseVisible(true);
    ClearBoard();
}

void DrawingBoard::SetMousePos() {
    auto c = container.lock();
    if (!c) return;
    if (stage::Stage* st = c->stage()) {
        const stage::Point p = st->pointer();
        mouseX = p.x;
        mouseY = p.y;
        return;
    }
    // Off display: relative to the topmost ancestor, from the stage the services use.
    stage::Stage* st = common->attachedStage();
    stage::Node* screenRoot = c->root();
    if (!st || !screenRoot) return;
    const stage::Point p = screenRoot->stageToLocal(st->pointer());
    mouseX = p.x;
    mouseY = p.y;
}

void DrawingBoard::onFrameBrush() {
    SetMousePos();
    ChooseBrush();
}

void DrawingBoard::ChooseBrush() {
    const stage::Point sample{mouseX, mouseY};
    if (mcPen) {
        mcPen->setPosition(mouseX, mouseY);
        common->SetTop(mcPen.get());
    }
    const bool overArea = area && area->hitTest(sample, true);
    const bool overPanel = mcColorBoard && mcColorBoard->visible() && mcColorBoard->hitTest(sample, true);
    if (!overArea || overPanel) {
        if (mcPen) mcPen->setVisible(false);
        MouseVisible(true);
        StopPenMoving();
        return;
    }
    if (mcPen) mcPen->setVisible(true);
    MouseVisible(false);
}

void DrawingBoard::onDrawing() {
    if (m_disabled || !mcBoard || !shape || !area) return;
    // A finger on a touch screen does not hover: its press is the first the
    // board hears of it, far from the last frame's sample. The press takes a
    // sample of its own, so that the stroke begins under the finger (and only
    // if the finger is on the board), not where the last touch ended.
    SetMousePos();
    if (mcPen) mcPen->setPosition(mouseX, mouseY);
    const stage::Point at = mcPen ? stage::Point{mcPen->x(), mcPen->y()} : stage::Point{mouseX, mouseY};
    if (!mcBoard->visible() || !mcBoard->hitTest(at, true)) return;
    shape->moveTo(mouseX, mouseY);
    if (!m_move)
        m_move = listenWhileAlive(*area, stage::events::Move, *this,
                                  [](DrawingBoard& self, stage::Event&) { self.onPenMoveWithStatue(); });
}

void DrawingBoard::onPenMoveWithStatue() {
    if (!shape) return;
    shape->setLineStyle(crtSize, crtColor, 1);
    shape->lineTo(mouseX, mouseY);
}

void DrawingBoard::StopPenMoving() {
    if (!m_move) return;
    if (area) area->removeListener(m_move);
    m_move = {};
}

}  // namespace Games
