/*
 * Drives a stage with pointer presses, moves and releases at stage coordinates and checks which
 * node receives them, which events follow and how dragging moves a node. The fixture builds
 * buttons, each a clip around one drawn square, whose listeners append to a shared log, so one
 * string shows both the receivers and their order. Drag tests read node positions and the drop
 * target instead. The stage remembers the pressed node, the dragged node and the last pointer
 * position between calls, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace stage;
using testing_support::square;

namespace {

struct PointerFixture : ::testing::Test {
    std::unique_ptr<Stage> st = testing_support::makeStage();
    std::string log;

    // The listeners sit on the clip while the square is what gets hit, so an entry in the log also
    // shows that the event reached the parent. Buttons added later lie above earlier ones.
    std::shared_ptr<Clip> button(const std::string& name, double x, double y) {
        auto b = std::make_shared<Clip>();
        b->setName(name);
        b->addChild(square(name + "_face", 0, 0, 60));
        b->setPosition(x, y);
        st->root()->addChild(b);
        // The name is captured by copy because the listener outlives this call, and its parameter
        // is only a reference.
        for (const char* type : {events::Press, events::Release, events::Click, events::Move, events::Leave})
            b->addListener(type, [this, name, type](Event&) { log += name + ":" + type + " "; });
        return b;
    }
    void click(double x, double y) {
        st->pointerDown({x, y});
        st->pointerUp({x, y});
    }
};

}  // namespace

TEST_F(PointerFixture, TopmostDrawnNodeTakesThePress) {
    auto a = button("a", 100, 100);
    auto b = button("b", 120, 100);  // overlaps a, on top
    // The target is the drawn square, so the button is its parent. At x = 125 both buttons are hit
    // and the later one wins; x = 60 reaches only the first.
    EXPECT_EQ(st->pointerTarget({125, 100})->parent(), b.get());
    EXPECT_EQ(st->pointerTarget({60, 100})->parent(), a.get());
    EXPECT_EQ(st->pointerTarget({500, 500}), nullptr);
    click(125, 100);
    EXPECT_EQ(log, "b:press b:release b:click ");
}

TEST_F(PointerFixture, InputFlagsDecideTargetAndTransparency) {
    auto a = button("a", 100, 100);
    auto b = button("b", 100, 100);
    // Both buttons share one position, so whenever the upper one declines the press, the lower one
    // shows up as the target.
    struct Case {
        bool enabled, children;
        const char* expect;  // which button's subtree takes the press at the shared point
    } cases[] = {
        {true, true, "b_face"},  // the drawn child itself
        {true, false, "b"},      // the clip takes it for its children
        {false, true, "b_face"}, // children still take input
        {false, false, "a_face"},// transparent: the press falls through to what lies beneath
    };
    for (auto& c : cases) {
        b->setTakesPointer(c.enabled);
        b->setChildrenTakePointer(c.children);
        Node* t = st->pointerTarget({100, 100});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->name(), c.expect) << c.enabled << c.children;
    }
    b->setVisible(false);
    EXPECT_EQ(st->pointerTarget({100, 100})->name(), "a_face");
}

TEST_F(PointerFixture, WhileHeldEventsGoToThePressedNode) {
    auto a = button("a", 100, 100);
    auto b = button("b", 300, 100);
    st->pointerDown({100, 100});
    // Leaving the pressed button is reported before the move, and both go to it; b hears nothing
    // until the release has ended the hold.
    st->pointerMove({300, 100});  // over b, but a holds the pointer
    st->pointerUp({300, 100});
    EXPECT_EQ(log, "a:press a:leave a:move a:release ");  // no click: released elsewhere
    log.clear();
    st->pointerMove({310, 100});
    EXPECT_EQ(log, "b:move ");
}

// The release comes over a child added on top of the face. A click needs press and release within
// the same clip, not on the same drawn child.
TEST_F(PointerFixture, ClickCountsAcrossDrawnPartsOfOneClip) {
    auto a = button("a", 100, 100);
    a->addChild(square("a_eye", 30, 0, 30));
    st->pointerDown({100, 100});
    st->pointerUp({130, 100});
    EXPECT_EQ(log, "a:press a:release a:click ");
}

TEST_F(PointerFixture, PointerEventsCarryStageAndLocalPoints) {
    auto a = button("a", 100, 100);
    a->setScaleX(2);
    Point local;
    a->addListener(events::Press, [&](Event& e) { local = static_cast<PointerEvent&>(e).localPoint(); });
    // The press is 10 right of and 4 below the clip's origin; undoing the horizontal scale of 2
    // gives the local point (5, 4).
    st->pointerDown({110, 104});
    EXPECT_NEAR(local.x, 5, 1e-9);
    EXPECT_NEAR(local.y, 4, 1e-9);
}

TEST_F(PointerFixture, HandlerRemovingNodesDuringPressIsSafe) {
    auto a = button("a", 100, 100);
    a->addListener(events::Press, [this](Event&) { st->root()->removeAllChildren(); });
    // Without the test's own reference, the handler's removal can drop the last owner of the clip
    // while its listener is still running. The move and release that follow must cope with a
    // pressed node that is gone.
    a.reset();
    st->pointerDown({100, 100});
    st->pointerMove({120, 100});
    st->pointerUp({120, 100});
    EXPECT_EQ(st->root()->childCount(), 0u);
}

TEST_F(PointerFixture, DragKeepsOffsetOrCentresAndStaysInBounds) {
    auto a = button("a", 100, 100);
    // Pressed 10 right of and 5 below the origin, the node keeps that offset: a move to (210, 155)
    // puts it at (200, 150).
    st->pointerDown({110, 105});
    st->startDrag(*a);
    st->pointerMove({210, 155});
    EXPECT_EQ(a->x(), 200);
    EXPECT_EQ(a->y(), 150);
    st->stopDrag();
    st->pointerMove({400, 400});
    EXPECT_EQ(a->x(), 200);  // no longer dragged

    // Folded, the bounds run from y = -100 to 0. Centring applies at once with the last pointer
    // position, (400, 400), which is clamped to (300, 0) before any further move.
    st->startDrag(*a, true, Rect::make(0, 0, 300, -100));  // a negative size is folded
    EXPECT_EQ(a->x(), 300);
    EXPECT_EQ(a->y(), 0);
    st->pointerMove({150, -40});
    EXPECT_EQ(a->x(), 150);
    EXPECT_EQ(a->y(), -40);
    st->stopDrag();
}

TEST_F(PointerFixture, DropTargetIsInnermostDrawnNodeOtherThanTheDragged) {
    auto area = std::make_shared<Clip>();
    area->setName("area0");
    area->addChild(square("area0_pixels", 0, 0, 100));
    area->setPosition(500, 300);
    st->root()->addChild(area);
    auto piece = button("piece", 100, 100);
    st->pointerDown({100, 100});
    // The piece is centred on the pointer and lies above the area, so it would be the hit itself
    // if the search did not pass over it.
    st->startDrag(*piece, true);
    st->pointerMove({505, 300});
    auto drop = st->stopDrag();
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->name(), "area0_pixels");
    EXPECT_EQ(drop->parent(), area.get());
    st->pointerDown({505, 300});
    st->startDrag(*piece, true);
    // Only the dragged piece is under the pointer here, so there is no drop target.
    st->pointerMove({900, 600});
    EXPECT_EQ(st->stopDrag(), nullptr);
}

TEST_F(PointerFixture, NodeRemovedWhileDraggedEndsTheDrag) {
    auto piece = button("piece", 100, 100);
    st->pointerDown({100, 100});
    st->startDrag(*piece, true);
    st->root()->removeChild(piece.get());
    // The test's reference keeps the removed piece alive, so its position can still be read: it
    // stays at 100 instead of following to 300.
    st->pointerMove({300, 300});
    EXPECT_EQ(piece->x(), 100);
    EXPECT_EQ(st->dragged(), nullptr);
    EXPECT_EQ(st->stopDrag(), nullptr);
    // Gives up that reference before the release, which must then cope with a pressed node that
    // may no longer exist.
    piece.reset();
    st->pointerUp({300, 300});
}
