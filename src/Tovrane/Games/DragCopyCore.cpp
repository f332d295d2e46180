/*
 * Hands out draggable copies of palette pieces, up to a limit for each, and turns the copy last
 * put down. InitGame records each piece's place and scales in fields on the piece, hooks up the
 * handlers and ends with Restart, which reads those fields back. A press on a piece goes through
 * onPiecePress to CopyBtn, which starts the drag and notes the copy in m_lifted; onRelease ends
 * the drag and moves that copy to crtBtn, the one onRotate turns. Both are weak references, while
 * addedBtns holds the copies strongly until the next Restart.
 */
#include "DragCopyCore.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "MechanicListen.h"
#include "Tovrane/Common.h"
#include "Tovrane/Named.h"
#include "stage/scene/Stage.h"
#include "stage/scene/TextField.h"

namespace Games {

namespace {

// The text field `txt` of a piece, or null; one that is not a text field is reported.
std::shared_ptr<stage::TextField> labelOf(const stage::Node& piece,
                                          const std::function<void(std::string)>& report) {
    // A missing `txt` gives null silently and one of another kind is reported first, so callers
    // add their own line when they needed the label.
    auto txt = piece.childByName("txt");
    if (!txt) return nullptr;
    if (txt->kind() != stage::NodeKind::Text) {
        report(piece.name() + "/txt is not a text field");
        return nullptr;
    }
    return std::static_pointer_cast<stage::TextField>(txt);
}

double fieldOr(stage::Node& node, const char* name, double fallback) {
    const double* v = node.fieldAs<double>(name);
    return v ? *v : fallback;
}

}  // namespace

// m_who keeps the pointer and not the characters, so the name passed in must outlive the object;
// the derived classes pass string literals.
DragCopyCore::DragCopyCore(Palette palette, const char* who)
    : m_palette(palette), m_who(who), common(Tovrane::Common::getInstance()) {}

DragCopyCore::~DragCopyCore() = default;

void DragCopyCore::trace(const std::string& line) const { common->trace(std::string(m_who) + ": " + line); }

void DragCopyCore::InitGame(int btnCount, const std::string& _btnName, const std::vector<int>& _limits,
                            const stage::Node::Ptr& _container, const std::vector<double>& _scales,
                            double rotateTri, const std::vector<std::string>& btnTxts, bool _isSetTop) {
    if (!beginBuild(*this, m_built, _container, [this](const std::string& line) { trace(line); })) return;

    // 1. What the build keeps.
    if (btnCount < 0) {
        // A negative count has to become 0 before the casts to size_t below, where -1 would ask
        // for a gigantic vector.
        trace("a palette of " + std::to_string(btnCount) + " pieces; it has none");
        btnCount = 0;
    }
    btnName = _btnName;
    limits = _limits;
    if (static_cast<int>(limits.size()) < btnCount)
        trace("copy limits for " + std::to_string(limits.size()) + " of " + std::to_string(btnCount) +
              " pieces; the others give no copy");
    container = _container;
    if (!_scales.empty()) {
        if (_scales.size() != 2)
            trace("two copy scales expected, " + std::to_string(_scales.size()) +
                  " given; a missing one is 1");
        // Entries past the second are ignored, and an absent one keeps its default: {0.5} gives
        // labelled pieces copies at 0.5 and the others copies at 1.
        for (std::size_t k = 0; k < 2 && k < _scales.size(); ++k) {
            if (std::isfinite(_scales[k]))
                scales[k] = _scales[k];
            else
                trace("copy scale " + std::to_string(k) + " is not a number; it is 1");
        }
    }
    if (std::isfinite(rotateTri))
        perRotateValue = rotateTri;
    else
        trace("the rotation step is not a number; it is -1");
    txts = btnTxts;
    isSetTop = _isSetTop;
    // counts and btns get the same length, which Restart relies on when it indexes both with one
    // i.
    counts.assign(static_cast<std::size_t>(btnCount), 0);

    const std::string who = m_who;
    m_host = Tovrane::findNamed(_container.get(), "host", who);
    stage::Node::Ptr holder = _container;
    if (m_palette == Palette::InPanel) holder = Tovrane::findNamed(_container.get(), "panelHost", who);

    // 2. and 3. The palette pieces, their fields and their presses.
    btns.assign(static_cast<std::size_t>(btnCount), nullptr);
    for (int i = 0; i < btnCount; ++i) {
        const std::string name = btnName + std::to_string(i);
        auto piece = holder ? Tovrane::findNamed(holder.get(), name, who) : nullptr;
        // The slot stays null, so the later pieces keep their own index; without a holder every
        // slot does.
        if (!piece) continue;
        btns[static_cast<std::size_t>(i)] = piece;
        // These fields must be set before the Restart at the end of the build, which puts the
        // piece back from them.
        piece->setField(posField, stage::Point{piece->x(), piece->y()});
        piece->setField(scaleValueField, scales[1]);
        piece->setField(oriScaleXField, piece->scaleX());
        piece->setField(oriScaleYField, piece->scaleY());
        if (i < static_cast<int>(txts.size())) {
            if (auto txt = labelOf(*piece, [this](const std::string& l) { trace(l); }))
                txt->setText(txts[static_cast<std::size_t>(i)]);
            else
                trace(name + " has no text field txt for its label \"" + txts[static_cast<std::size_t>(i)] +
                      "\"");
            // Having an entry in txts is what selects the first scale, even if the text field is
            // missing. With two labels and scales {0.5, 0.8}, pieces 0 and 1 give copies at 0.5
            // and piece 2 gives them at 0.8.
            piece->setField(scaleValueField, scales[0]);
        }
        // onPiecePress takes the index from the piece's name and not from its slot in btns, so a
        // name that disagrees is reported here.
        if (Tovrane::nameIndex(piece->name(), btnName) != i)
            trace(name + " is named \"" + piece->name() + "\", without its index after \"" + btnName +
                  "\"; it gives no copy");
        listenWhileAlive(*piece, stage::events::Press, *this, [](DragCopyCore& self, stage::Event& e) {
            if (auto* node = e.currentNode()) self.onPiecePress(*node, e);
        });
        // Palette pieces and copies share onRelease, which looks at m_lifted and not at the node
        // that got the event.
        listenWhileAlive(*piece, stage::events::Release, *this,
                         [](DragCopyCore& self, stage::Event&) { self.onRelease(); });
    }

    // 4. The rotate button, when the screen has one.
    if (auto rotate = _container->childByName("btnRotate"))
        listenWhileAlive(*rotate, stage::events::Click, *this,
                         [](DragCopyCore& self, stage::Event&) { self.onRotate(); });

    // 5.
    Restart();
}

void DragCopyCore::Restart() {
    if (!m_built) {
        trace("Restart before InitGame; nothing to restart");
        return;
    }
    crtBtn.reset();
    // With this reference gone, a release that arrives after the restart finds nothing to put
    // down.
    m_lifted.reset();
    for (std::size_t i = 0; i < btns.size(); ++i) {
        counts[i] = 0;
        const auto& piece = btns[i];
        if (!piece) continue;
        piece->setScaleX(fieldOr(*piece, oriScaleXField, piece->scaleX()));
        piece->setScaleY(fieldOr(*piece, oriScaleYField, piece->scaleY()));
        if (const auto* pos = piece->fieldAs<stage::Point>(posField)) piece->setPosition(pos->x, pos->y);
        piece->setRotation(0);
        // Pieces that had given their last copy were hidden by onPiecePress.
        piece->setVisible(true);
    }
    // Removing a copy that is being dragged ends its drag.
    if (m_host) common->ClearMcChildren(m_host.get());
    addedBtns.clear();
}

void DragCopyCore::onPiecePress(stage::Node& piece, stage::Event&) {
    const int i = Tovrane::nameIndex(piece.name(), btnName);
    if (i < 0 || i >= static_cast<int>(counts.size())) {
        trace("pressed " + piece.name() + ", which has no palette index after \"" + btnName + "\"; no copy");
        return;
    }
    const auto at = static_cast<std::size_t>(i);
    // A piece without a limit counts as 0, and the test below then refuses every press, as it does
    // for a negative limit.
    const int limit = at < limits.size() ? limits[at] : 0;
    if (counts[at] >= limit) return;
    // The default point off stage is never used as a position, since CopyBtn refuses a piece
    // without a stage.
    auto copy = CopyBtn(piece, piece.stage() ? piece.stage()->pointer() : stage::Point{});
    // A failed copy leaves the count alone, so it uses up nothing of the limit.
    if (!copy) return;
    addedBtns.push_back(copy);
    ++counts[at];
    // With a limit of 2, the first press leaves the count at 1 and the piece visible; the second
    // makes it 2 and hides the piece.
    if (counts[at] >= limit) piece.setVisible(false);
}

stage::Node::Ptr DragCopyCore::CopyBtn(stage::Node& piece, stage::Point stagePoint) {
    stage::Stage* st = piece.stage();
    // The host must be on the same stage as the piece, because that stage runs the drag and
    // supplied the pointer position.
    if (!m_host || !st || m_host->stage() != st) {
        trace(std::string("no copy of ") + piece.name() +
              (m_host ? ": host is not on display" : ": no host"));
        return nullptr;
    }
    // 1. A fresh piece of the same kind, just beneath the topmost child of host.
    auto copy = common->CopyItem(&piece, "", m_host.get());
    if (!copy) return nullptr;
    // 2. The absolute scale of the copies, whatever the palette piece's own.
    const double scale = fieldOr(piece, scaleValueField, scales[1]);
    copy->setScaleX(scale);
    copy->setScaleY(scale);
    // 3. Under the pointer, its registration point on it, and dragged.
    if (m_palette == Palette::InPanel) {
        const stage::Point local = m_host->stageToLocal(stagePoint);
        copy->setPosition(local.x, local.y);
    }
    st->startDrag(*copy, true);
    m_lifted = copy;
    // 4. The label goes with it.
    auto report = [this](const std::string& l) { trace(l); };
    // The text is read from the palette piece at this moment, so the copy shows what the piece
    // shows now.
    if (auto label = labelOf(piece, report)) {
        if (auto copyLabel = labelOf(*copy, report))
            copyLabel->setText(label->text());
        else
            trace("the copy of " + piece.name() + " has no text field txt for its label");
    }
    // 5. and 6. Picked up again later; put down at the release.
    listenWhileAlive(*copy, stage::events::Press, *this, [](DragCopyCore& self, stage::Event& e) {
        if (auto* node = e.currentNode()) self.onCopyPress(*node);
    });
    listenWhileAlive(*copy, stage::events::Release, *this,
                     [](DragCopyCore& self, stage::Event&) { self.onRelease(); });
    return copy;
}

void DragCopyCore::onCopyPress(stage::Node& copy) {
    stage::Stage* st = copy.stage();
    if (!st) return;
    st->startDrag(copy, false);
    m_lifted = copy.weak_from_this();
    if (isSetTop) common->SetTop(&copy);
}

void DragCopyCore::onRelease() {
    auto lifted = m_lifted.lock();
    // Cleared before anything else, so a second release for the same drag returns at the test
    // below.
    m_lifted.reset();
    // A palette piece released without a copy (its limit reached, or none given).
    if (!lifted) return;
    // The drag is stopped only if it is this copy's; another node being dragged is left alone.
    if (stage::Stage* st = lifted->stage(); st && st->dragged() == lifted.get()) st->stopDrag();
    // A copy that Restart removed meanwhile is no longer anything to turn.
    if (lifted->parent() == m_host.get()) crtBtn = lifted;
}

void DragCopyCore::onRotate() {
    auto crt = crtBtn.lock();
    // Null until a first copy is put down, and again after Restart. During a new drag it is still
    // the copy put down before.
    if (!crt) return;
    // The step adds up over clicks: with a step of 45, two clicks take a copy from 0 to 90.
    crt->setRotation(crt->rotation() + perRotateValue);
}

}  // namespace Games
