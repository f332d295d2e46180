/*
 * Exercises the display tree: how parents and children are linked and restacked, how position,
 * scale and rotation become bounds and stage points, and how points are tested against drawn
 * shapes and text boxes. Parents hold children by shared pointer while the stacking calls name
 * them by raw pointer, so each test keeps its own shared pointers and passes get(). Stacking is
 * checked by spelling the child order as a string. No stage is created; the nodes are called
 * directly.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "stage/scene/TextField.h"

using namespace stage;
using testing_support::square;

namespace {

std::shared_ptr<Clip> clip(const std::string& name) {
    auto c = std::make_shared<Clip>();
    c->setName(name);
    return c;
}

// Joins the names of the direct children from index 0, the bottom, upwards, so one-letter names
// make the whole stacking order readable as one string.
std::string order(const Node& n) {
    std::string s;
    for (auto& c : n.children()) s += c->name();
    return s;
}

}  // namespace

TEST(SceneTree, StackingOperations) {
    auto p = clip("p");
    auto a = clip("a"), b = clip("b"), c = clip("c"), d = clip("d");
    p->addChild(a);
    p->addChild(b);
    p->addChild(c);
    EXPECT_EQ(order(*p), "abc");
    // The new child takes index 1 and pushes b and c up one place, so nothing is replaced.
    p->insertChild(d, 1);
    EXPECT_EQ(order(*p), "adbc");
    p->bringToTop(a.get());
    EXPECT_EQ(order(*p), "dbca");
    p->moveDown(a.get());
    EXPECT_EQ(order(*p), "dbac");
    p->moveDown(d.get());  // already at the bottom
    EXPECT_EQ(order(*p), "dbac");
    // Only the two named places change over: d at 0 and c at 3 trade, and b and a between them
    // stay. swapAt with 0 and 3 then undoes it.
    p->swap(d.get(), c.get());
    EXPECT_EQ(order(*p), "cbad");
    p->swapAt(0, 3);
    EXPECT_EQ(order(*p), "dbac");
    p->addChild(b);  // adding a child again brings it to the top
    EXPECT_EQ(order(*p), "dacb");
    EXPECT_EQ(p->removeChild(a.get()), a);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(order(*p), "dcb");
    p->removeAllChildren();
    EXPECT_EQ(p->childCount(), 0u);
    EXPECT_EQ(b->parent(), nullptr);
}

TEST(SceneTree, BadStackingArgumentsAreRefused) {
    auto p = clip("p"), a = clip("a"), stranger = clip("x");
    p->addChild(a);
    EXPECT_FALSE(p->addChild(nullptr));
    EXPECT_FALSE(a->addChild(p));  // a node into its own subtree
    EXPECT_FALSE(p->addChild(p));
    // p has one child, so index 5 would leave a gap; the call refuses instead of falling back to
    // the top.
    EXPECT_FALSE(p->insertChild(clip("y"), 5));
    EXPECT_EQ(p->removeChild(stranger.get()), nullptr);
    // An integer picks the overload by index. Past the end it gives null, as the pointer overload
    // does for a node that is not a child.
    EXPECT_EQ(p->removeChild(3), nullptr);
    EXPECT_FALSE(p->bringToTop(stranger.get()));
    EXPECT_FALSE(p->swap(a.get(), stranger.get()));
    EXPECT_FALSE(p->swapAt(0, 9));
    // A refused call must leave the tree as it was, so after all of them a is still the one child.
    EXPECT_EQ(order(*p), "a");
}

TEST(SceneTree, MovingANodeTakesItFromItsOldParent) {
    auto p = clip("p"), q = clip("q"), a = clip("a");
    p->addChild(a);
    // addChild detaches the node from its old parent itself; no removeChild is needed first, and
    // the node is not listed under both.
    q->addChild(a);
    EXPECT_EQ(p->childCount(), 0u);
    EXPECT_EQ(a->parent(), q.get());
}

TEST(SceneTree, RemovedNodeStaysAliveWhileOwnedElsewhere) {
    auto p = clip("p");
    std::weak_ptr<Node> weak;
    {
        // The inner scope drops the local pointer, which leaves the parent as the one owner.
        auto a = clip("a");
        weak = a;
        p->addChild(a);
    }
    // This second owner becomes the last one once the children are removed, so the node must die
    // exactly at the reset below. A reference kept anywhere in the tree would show up there.
    auto held = p->childAt(0);
    p->removeAllChildren();
    EXPECT_FALSE(weak.expired());
    held.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(SceneTree, ChildrenByNameAndPath) {
    auto p = clip("p"), a = clip("a"), b = clip("b"), anon = clip("");
    p->addChild(a);
    a->addChild(anon);
    anon->addChild(b);
    EXPECT_EQ(p->childByName("a"), a);
    EXPECT_EQ(p->childByName("A"), nullptr);  // names are case-sensitive
    // A star matches one level whatever its name, which is how a path gets past the child with the
    // empty name. Levels are not skipped, so "a/b" finds nothing, and an empty path gives null,
    // not p itself.
    EXPECT_EQ(p->find("a/*/b"), b);
    EXPECT_EQ(p->find("a/b"), nullptr);
    EXPECT_EQ(p->find("*/*/b"), b);
    EXPECT_EQ(p->find(""), nullptr);
}

TEST(SceneTree, TransformsBoundsAndSize) {
    auto root = clip("root");
    auto c = clip("c");
    auto s = square("s", 0, 0, 40);  // covers -30..30 across and -20..20 down
    root->addChild(c);
    c->addChild(s);
    c->setPosition(100, 50);
    // Given no target node, the bounds come out in stage space. With c at (100, 50) the square
    // runs from 100 - 30 = 70 to 130 across and from 50 - 20 = 30 to 70 down.
    Rect b = c->boundsIn(nullptr);
    EXPECT_NEAR(b.x, 70, 1e-9);
    EXPECT_NEAR(b.width, 60, 1e-9);
    EXPECT_NEAR(b.y, 30, 1e-9);
    EXPECT_NEAR(b.height, 40, 1e-9);
    EXPECT_NEAR(c->width(), 60, 1e-9);

    c->setScaleX(2);
    EXPECT_NEAR(c->width(), 120, 1e-9);
    // A size is set through the scale, worked out from the unscaled content: 30 / 60 = 0.5,
    // although the scale was 2 before. The height gives 80 / 40 = 2 in the same way.
    c->setWidth(30);
    EXPECT_NEAR(c->scaleX(), 0.5, 1e-9);
    c->setHeight(80);
    EXPECT_NEAR(c->scaleY(), 2, 1e-9);

    // The scales go back to 1 so that the points below show rotation and position alone: (10, 0)
    // turns into (0, 10), and adding (100, 50) gives (100, 60).
    c->setScaleX(1);
    c->setScaleY(1);
    c->setRotation(90);  // clockwise on screen: local +x points down
    Point p = c->localToStage({10, 0});
    EXPECT_NEAR(p.x, 100, 1e-9);
    EXPECT_NEAR(p.y, 60, 1e-9);
    Point back = c->stageToLocal(p);
    EXPECT_NEAR(back.x, 10, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
    // Angles read back as their equivalent around zero: 270 - 360 = -90.
    c->setRotation(270);
    EXPECT_NEAR(c->rotation(), -90, 1e-9);

    s->setVisible(false);  // hidden children do not count in the displayed bounds
    EXPECT_EQ(c->width(), 0);
}

TEST(SceneTree, NonFiniteValuesAreIgnored) {
    auto c = clip("c");
    c->setX(5);
    // A value that is not finite leaves the earlier one standing, here 5 for x and the initial 1
    // for the scale. The alpha of 3 is finite but out of range, and reads back as 1.
    c->setX(std::nan(""));
    c->setScaleY(std::numeric_limits<double>::infinity());
    c->setAlpha(3);
    EXPECT_EQ(c->x(), 5);
    EXPECT_EQ(c->scaleY(), 1);
    EXPECT_EQ(c->alpha(), 1);
    c->setWidth(std::nan(""));  // no content: nothing to size either
    EXPECT_EQ(c->scaleX(), 1);
}

TEST(SceneTree, HitTestsOnPixelsAndBounds) {
    auto root = clip("root");
    auto c = clip("c");
    root->addChild(c);
    auto ring = std::make_shared<Shape>();
    // Two thick dots far apart: the middle is inside the bounds but not on pixels.
    ring->setLineStyle(20, 0);
    // A line from a point to itself still paints a dot as wide as the line, so each of these has a
    // radius of 10.
    ring->moveTo(0, 0);
    ring->lineTo(0, 0);
    ring->moveTo(100, 0);
    ring->lineTo(100, 0);
    c->addChild(ring);
    c->setPosition(200, 200);
    EXPECT_TRUE(c->hitTest({200, 200}, true));
    // The second dot is centred on (300, 200), and this point is about 7.1 away from it. The
    // middle, (250, 200), is 50 from either centre, while y = 230 lies below the dots' lower edge
    // at 210.
    EXPECT_TRUE(c->hitTest({305, 205}, true));
    EXPECT_FALSE(c->hitTest({250, 200}, true));
    EXPECT_TRUE(c->hitTest({250, 200}, false));
    EXPECT_FALSE(c->hitTest({250, 230}, false));
    ring->setVisible(false);
    EXPECT_FALSE(c->hitTest({200, 200}, true));
}

TEST(SceneTree, TextFieldsAreDrawnOverTheirBox) {
    TextDef def;
    def.box = Rect::make(0, 0, 100, 30);
    auto t = std::make_shared<TextField>(def);
    t->setPosition(10, 10);
    auto root = clip("root");
    root->addChild(t);
    // On the stage the box covers 10..110 by 10..40, so this point hits although no text has been
    // set, and the next lies below the box.
    EXPECT_TRUE(t->hitTest({50, 20}, true));
    EXPECT_FALSE(t->hitTest({50, 50}, true));
    t->setText("hello");
    EXPECT_EQ(t->text(), "hello");
    // The new instance carries the text the field has now, not the one it was built with.
    EXPECT_EQ(std::static_pointer_cast<TextField>(t->freshInstance())->text(), "hello");
}

TEST(SceneTree, FieldsKeptOnNodes) {
    auto c = clip("c");
    EXPECT_EQ(c->fieldAs<Point>("pos"), nullptr);
    c->setField("pos", Point{3, 4});
    ASSERT_NE(c->fieldAs<Point>("pos"), nullptr);
    EXPECT_EQ(c->fieldAs<Point>("pos")->y, 4);
    EXPECT_EQ(c->fieldAs<int>("pos"), nullptr);  // wrong type: no value, no throw
}

TEST(SceneTree, LongLinesAreHitAlongThemselvesAtAnySlant) {
    struct Line {
        Point from, to;
        double thickness;
    };
    // Distance from a point to a segment: t is how far along the segment the nearest point lies,
    // clamped to 0..1 so that past an end the distance is to that end. The check on len2 avoids
    // dividing by zero for the line that is a single point.
    auto distance = [](Point p, Point a, Point b) {
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
    };
    const Line lines[] = {{{160, 200}, {1060, 640}, 3}, {{900, 30}, {20, 700}, 6},
                          {{10, 300}, {1200, 301}, 3},  {{400, 20}, {401, 700}, 2},
                          {{50, 50}, {650, 50.2}, 10},  {{300, 300}, {300, 300}, 12},
                          {{700, 600}, {100, 580}, 1}};
    for (const auto& l : lines) {
        SCOPED_TRACE(::testing::Message() << "(" << l.from.x << ", " << l.from.y << ") to (" << l.to.x << ", "
                                          << l.to.y << ") " << l.thickness << " wide");
        auto s = std::make_shared<Shape>();
        s->setLineStyle(l.thickness, 0xFF0000);
        s->moveTo(l.from.x, l.from.y);
        s->lineTo(l.to.x, l.to.y);
        // Every unit cell of its box: on the line well inside its width, hit; well outside, not.
        const double half = l.thickness / 2;
        // Failures are counted, not asserted cell by cell: the first line alone has some 400000
        // cells, and one number per line keeps a failure readable.
        int wrong = 0;
        for (double y = std::floor(std::min(l.from.y, l.to.y) - half - 3);
             y <= std::max(l.from.y, l.to.y) + half + 3; ++y)
            for (double x = std::floor(std::min(l.from.x, l.to.x) - half - 3);
                 x <= std::max(l.from.x, l.to.x) + half + 3; ++x) {
                const Point p{x + 0.5, y + 0.5};
                const double d = distance(p, l.from, l.to);
                // Cells near the edge are left unjudged, since rounding may put them on either
                // side. For a width of 3 a hit is required up to 0.75 from the line and a miss
                // beyond 3. For a width of 1 the first limit is -0.25, so only misses are checked
                // there.
                if (d <= half - 0.75 && !s->hitOwnPixels(p)) ++wrong;
                if (d > half + 1.5 && s->hitOwnPixels(p)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(SceneTree, DrawnLinesGrowAndClear) {
    auto s = std::make_shared<Shape>();
    s->setLineStyle(4, 0xE60027);
    s->moveTo(0, 0);
    for (int i = 1; i <= 1000; ++i) s->lineTo(i, (i % 2) * 10);
    EXPECT_EQ(s->graphics().segments().size(), 1000u);
    // The zigzag climbs from (500, 0) to (501, 10), so its middle lies on the line; y = 30 is well
    // clear of the highest point at 10.
    EXPECT_TRUE(s->hitOwnPixels({500.5, 5}));
    EXPECT_FALSE(s->hitOwnPixels({500, 30}));
    s->setLineStyle(0, 0);
    s->lineTo(2000, 0);  // no thickness: the pen moves, nothing is drawn
    EXPECT_EQ(s->graphics().segments().size(), 1000u);
    // Clearing must raise the generation too, so that whoever remembers the old number can tell
    // that the drawing changed.
    auto gen = s->graphics().generation();
    s->clear();
    EXPECT_TRUE(s->graphics().empty());
    EXPECT_GT(s->graphics().generation(), gen);
    EXPECT_FALSE(s->hitOwnPixels({500.5, 5}));
    EXPECT_TRUE(s->ownBounds().empty());
}
