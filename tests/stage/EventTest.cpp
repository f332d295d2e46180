/*
 * Checks how events travel through a tree of clips: which nodes a dispatch visits, what happens
 * when listeners or nodes come and go while it runs, and when the stage itself sends Added and
 * Tick. The tests on bare clips dispatch by hand and let listeners add to a string or a counter,
 * so a call too many shows as well as one that is lacking. The last two need a stage, since their
 * events come from attaching a subtree to its root and from tick().
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace stage;

namespace {
// `out` must come in empty, because parents are looked up by index from 0, and n must be at least
// 1, because front() of an empty vector is undefined. n0 is the top of the line.
std::shared_ptr<Clip> chain(std::vector<std::shared_ptr<Clip>>& out, int n) {
    for (int i = 0; i < n; ++i) {
        out.push_back(std::make_shared<Clip>());
        out.back()->setName("n" + std::to_string(i));
        if (i) out[static_cast<std::size_t>(i - 1)]->addChild(out.back());
    }
    return out.front();
}
}  // namespace

TEST(Events, BubblingVisitsTargetThenEveryAncestorInOrder) {
    std::vector<std::shared_ptr<Clip>> n;
    chain(n, 4);
    std::string seen;
    for (auto& c : n)
        c->addListener("ping", [&seen](Event& e) {
            // currentNode changes at each stop while targetNode must stay n3; a wrong target would
            // put a "?" into the string.
            seen += e.currentNode()->name() + (e.targetNode()->name() == "n3" ? "" : "?") + " ";
        });
    Event bubbling("ping", true);
    n[3]->dispatch(bubbling);
    EXPECT_EQ(seen, "n3 n2 n1 n0 ");
    seen.clear();
    Event plain("ping", false);
    n[3]->dispatch(plain);
    EXPECT_EQ(seen, "n3 ");
}

TEST(Events, ListenersRemovedDuringDispatchAreNotCalled) {
    auto c = std::make_shared<Clip>();
    std::string seen;
    // Declared before the first listener, whose lambda captures it by reference, and filled in
    // before anything is dispatched.
    ListenerToken second;
    auto first = c->addListener("e", [&](Event&) {
        seen += "1";
        c->removeListener(second);
    });
    second = c->addListener("e", [&](Event&) { seen += "2"; });
    c->addListener("e", [&](Event&) { seen += "3"; });
    Event e("e");
    c->dispatch(e);
    c->dispatch(e);
    EXPECT_EQ(seen, "1313");
    EXPECT_TRUE(c->removeListener(first));
    EXPECT_FALSE(c->removeListener(first));  // a token works once
    EXPECT_FALSE(c->removeListener(ListenerToken{}));
}

TEST(Events, ListenerAddedDuringDispatchWaitsForTheNextOne) {
    auto c = std::make_shared<Clip>();
    int late = 0;
    // The outer listener adds one more on each dispatch. The second dispatch runs the one added by
    // the first but not its own, so `late` is 1.
    c->addListener("e", [&](Event&) { c->addListener("e", [&](Event&) { ++late; }); });
    Event e("e");
    c->dispatch(e);
    EXPECT_EQ(late, 0);
    c->dispatch(e);
    EXPECT_EQ(late, 1);
}

TEST(Events, ListenerThatRemovesItselfAndTheNodesOnThePath) {
    std::vector<std::shared_ptr<Clip>> n;
    chain(n, 3);
    std::string seen;
    ListenerToken self;
    self = n[2]->addListener("e", [&](Event&) {
        seen += "a";
        n[2]->removeListener(self);
        n[1]->removeChild(n[2].get());  // detach the target while its event bubbles
        n[0]->removeAllChildren();
        n[2].reset();
        n[1].reset();
    });
    n[1]->addListener("e", [&](Event&) { seen += "b"; });
    n[0]->addListener("e", [&](Event&) { seen += "c"; });
    Event e("e", true);
    // The listener resets n[2] and n[1], so this copy keeps the target alive for the call made on
    // it.
    auto target = n[2];
    target->dispatch(e);
    // The path was fixed before delivery and kept alive through it.
    EXPECT_EQ(seen, "abc");
}

TEST(Events, StopPropagationEndsBubbling) {
    std::vector<std::shared_ptr<Clip>> n;
    chain(n, 3);
    int top = 0;
    n[1]->addListener("e", [](Event& e) { e.stopPropagation(); });
    n[0]->addListener("e", [&](Event&) { ++top; });
    Event e("e", true);
    EXPECT_FALSE(n[2]->dispatch(e));
    EXPECT_EQ(top, 0);
}

TEST(Events, AddedToTheDisplayReachesEveryNodeOfTheSubtree) {
    auto st = testing_support::makeStage();
    auto a = std::make_shared<Clip>();
    auto b = std::make_shared<Clip>();
    a->addChild(b);
    std::string seen;
    a->addListener(events::Added, [&](Event&) { seen += "a"; });
    b->addListener(events::Added, [&](Event&) { seen += "b"; });
    auto holder = std::make_shared<Clip>();
    holder->addChild(a);  // off display: nothing yet
    EXPECT_EQ(seen, "");
    st->root()->addChild(holder);
    EXPECT_EQ(seen, "ab");
    EXPECT_EQ(b->stage(), st.get());
    st->root()->removeChild(holder.get());
    EXPECT_EQ(b->stage(), nullptr);
    // Coming back on display sends Added anew to both nodes, although neither is new to the other.
    st->root()->addChild(a);
    EXPECT_EQ(seen, "abab");
}

TEST(Events, TickReachesDisplayedListenersOnceAFrameAfterTheTimelines) {
    auto st = testing_support::makeStage();
    testing_support::MovieBuilder mb;
    mb.symbol("S", 5);
    auto c = instantiateSymbol("S", mb.instance(*st), 0);
    st->root()->addChild(c);
    std::vector<int> frames;
    c->addListener(events::Tick, [&](Event&) { frames.push_back(c->currentFrame()); });
    auto off = std::make_shared<Clip>();
    int offTicks = 0;
    off->addListener(events::Tick, [&](Event&) { ++offTicks; });
    st->tick();
    st->tick();
    st->tick();
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(offTicks, 0);
    EXPECT_NEAR(st->timeMs(), 50, 1e-9);
}
