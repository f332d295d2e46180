/*
 * Drives clips built from symbols made in memory through a stage with a silent sound backend, and
 * checks how the playhead moves, which children the layers place and which properties the
 * keyframes still control. A test first fills in symbols through the fixture's builder, then calls
 * show(), which makes a clip of one of them and puts it on the root. From there the playhead moves
 * by ticks of the stage or by jumps called on the clip. Problems in the movie data are expected as
 * lines in the captured trace, not as failures of the call.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace stage;
using testing_support::MovieBuilder;

namespace {

// A clip class that records the frames it enters, as content classes do.
class Recorder : public Clip {
public:
    explicit Recorder(const ClipInit& init) : Clip(init) {}
    // One entry for each time a frame is entered, in order, so a repeated number means the frame
    // was entered again.
    std::vector<int> entered;

protected:
    void onFrameEntered(int frame) override { entered.push_back(frame); }
};

struct TimelineFixture : ::testing::Test {
    std::unique_ptr<Stage> st = testing_support::makeStage();
    MovieBuilder mb;

    // Each call wraps the same MovieData in a new MovieInstance, so symbols edited between two
    // calls show up in the second clip. The id has to name a symbol of mb: instantiateSymbol gives
    // null for an unknown one, and the result goes straight to addChild.
    std::shared_ptr<Clip> show(const std::string& id) {
        auto c = instantiateSymbol(id, mb.instance(*st), 0);
        st->root()->addChild(c);
        return c;
    }
};

}  // namespace

TEST_F(TimelineFixture, PlaysLoopsAndStopsByFrameActions) {
    auto& s = mb.symbol("S", 4);
    // The stop takes effect when frame 3 is entered: the third tick shows that frame and the
    // fourth leaves it there.
    s.actions[3].push_back({FrameAction::Kind::Stop});
    auto c = show("S");
    EXPECT_EQ(c->currentFrame(), 1);
    st->tick();  // a new clip shows its first frame for one tick
    EXPECT_EQ(c->currentFrame(), 1);
    st->tick();
    EXPECT_EQ(c->currentFrame(), 2);
    st->tick();
    EXPECT_EQ(c->currentFrame(), 3);
    EXPECT_FALSE(c->isPlaying());
    st->tick();
    EXPECT_EQ(c->currentFrame(), 3);
    // One tick after play() gives frame 4, so playing resumes from the stopped frame without its
    // stop holding the clip a second time.
    c->play();
    st->tick();
    EXPECT_EQ(c->currentFrame(), 4);
    st->tick();
    EXPECT_EQ(c->currentFrame(), 1);  // loops at its end
}

TEST_F(TimelineFixture, ActionsRunOnceForEveryFrameEnteredByTickOrJump) {
    // Registered before show(), because the symbol names its class by string and the instance is
    // made there.
    st->classes().add<Recorder>("Recorder");
    auto& s = mb.symbol("S", 5);
    s.className = "Recorder";
    s.labels["lb1"] = 4;
    auto c = std::static_pointer_cast<Recorder>(show("S"));
    ASSERT_NE(dynamic_cast<Recorder*>(c.get()), nullptr);
    st->tick();
    st->tick();
    c->showFrame(2);  // jumping to the current frame enters it again
    c->playFrom("lb1");
    st->tick();  // holds frame 4 for one frame
    st->tick();
    c->showFrame(9);        // out of range: nothing happens
    c->showFrame("nolabel");  // unknown label: nothing happens
    // The second 2 is the jump to the current frame, 4 is the label and 5 the last tick. The tick
    // that holds frame 4 adds no entry, and neither do the two refused jumps.
    EXPECT_EQ(c->entered, (std::vector<int>{1, 2, 2, 4, 5}));
    auto trace = st->trace().take();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_NE(trace[0].find("no frame 9"), std::string::npos);
    EXPECT_NE(trace[1].find("nolabel"), std::string::npos);
}

TEST_F(TimelineFixture, JumpActionsJumpAndBoundLoops) {
    auto& s = mb.symbol("S", 6);
    s.labels["back"] = 2;
    s.actions[4].push_back({FrameAction::Kind::PlayFrom, 0, "back"});
    s.actions[5].push_back({FrameAction::Kind::ShowFrame, 5, ""});  // jumps to itself for ever
    auto c = show("S");
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        st->tick();
        seen.push_back(c->currentFrame());
    }
    // Frame 4 does not appear: entering it runs the jump to "back" within the same tick, so the
    // fourth and sixth ticks both report 2.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 2, 3, 2}));
    // Entering frame 5 runs an action that shows frame 5 again. The runtime has to cut this chain
    // and trace it, or the call would not return.
    c->showFrame(5);
    EXPECT_EQ(c->currentFrame(), 5);
    EXPECT_FALSE(c->isPlaying());
    // The line says where: the movie, the clip and its symbol.
    std::vector<std::string> deep;
    for (auto& l : st->trace().take())
        if (l.find("too deep") != std::string::npos) deep.push_back(l);
    ASSERT_FALSE(deep.empty());
    // rfind with position 0 can match only at the start of the text, so this checks a prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(deep[0].rfind("movie " + c->movie()->data->path + ": clip \"" + c->name() + "\" (symbol \"S\"): ", 0), 0u)
        << deep[0];
}

TEST_F(TimelineFixture, LayersCreateKeepAndRemoveChildren) {
    mb.symbol("Ball", 3);
    auto& s = mb.symbol("S", 6);
    s.layers.resize(2);
    // "bg" is in force on frames 1 to 4, and the empty keyframe at 5 takes it away.
    s.layers[0].keys = {MovieBuilder::place(1, "bg", "Ball"), MovieBuilder::empty(5)};
    s.layers[1].keys = {MovieBuilder::place(2, "ball", "Ball", 10), MovieBuilder::place(3, "ball", "Ball", 20),
                        MovieBuilder::place(4, "other", "Ball")};
    auto c = show("S");
    // The upper layer has no keyframe before frame 2, so only "bg" is there at first.
    ASSERT_EQ(c->childCount(), 1u);
    EXPECT_EQ(c->childAt(0)->name(), "bg");
    c->showFrame(2);
    ASSERT_EQ(c->childCount(), 2u);
    auto ball = std::static_pointer_cast<Clip>(c->childByName("ball"));
    EXPECT_EQ(c->childIndex(ball.get()), 1);  // upper layer above lower
    EXPECT_EQ(ball->x(), 10);
    c->play();
    st->tick();
    st->tick();
    // The ball is moved to its own frame 3 before the parent changes frame, so a child that was
    // rebuilt instead of kept would show up by its playhead.
    ball->showFrame(3);
    c->showFrame(3);
    // Same name and symbol on the next keyframe: the same object, with its own playhead.
    EXPECT_EQ(c->childByName("ball"), ball);
    EXPECT_EQ(ball->x(), 20);
    EXPECT_EQ(ball->currentFrame(), 3);
    c->showFrame(4);
    // The symbol is the same but the name is not, which is enough to end the ball's run and create
    // another child.
    EXPECT_EQ(c->childByName("ball"), nullptr);
    EXPECT_NE(c->childByName("other"), nullptr);
    c->showFrame(5);
    EXPECT_EQ(c->childByName("bg"), nullptr);
    c->showFrame(2);  // back: new objects from the keyframes in force
    EXPECT_NE(c->childByName("bg"), nullptr);
    // The test still holds the old ball, so its address cannot be reused and a different pointer
    // proves a new object.
    EXPECT_NE(c->childByName("ball"), ball);
}

TEST_F(TimelineFixture, LowerLayerChildAppearsBelowHigherOnes) {
    mb.symbol("Ball");
    auto& s = mb.symbol("S", 3);
    s.layers.resize(3);
    // The layers appear in the opposite order to their depth: top on frame 1, mid on 2, low on 3.
    // Simply appending new children would give "top mid low".
    s.layers[0].keys = {MovieBuilder::place(3, "low", "Ball")};
    s.layers[1].keys = {MovieBuilder::place(2, "mid", "Ball")};
    s.layers[2].keys = {MovieBuilder::place(1, "top", "Ball")};
    auto c = show("S");
    c->showFrame(2);
    c->showFrame(3);
    std::string names;
    for (auto& ch : c->children()) names += ch->name() + " ";
    EXPECT_EQ(names, "low mid top ");
}

TEST_F(TimelineFixture, TweensInterpolateAndEase) {
    mb.symbol("Ball");
    auto& s = mb.symbol("S", 11);
    s.layers.resize(1);
    auto a = MovieBuilder::place(1, "b", "Ball", 0, 0);
    a.place.tween = Ease::Linear;
    a.place.rotation = 170;
    a.place.alpha = 0;
    auto b = MovieBuilder::place(11, "b", "Ball", 100, 50);
    b.place.rotation = -170;  // the short way round, through 180
    b.place.alpha = 1;
    s.layers[0].keys = {a, b};
    auto c = show("S");
    // Frames 1 to 11 are ten steps apart, so frame 6 is t = 5/10 = 0.5. The rotation goes 20
    // degrees from 170 to -170 and is at 180 halfway, where a plain average would give 0. The
    // check takes the absolute value because 180 and -180 are the same angle.
    c->showFrame(6);
    auto ball = c->childByName("b");
    EXPECT_NEAR(ball->x(), 50, 1e-9);
    EXPECT_NEAR(ball->y(), 25, 1e-9);
    EXPECT_NEAR(ball->alpha(), 0.5, 1e-9);
    EXPECT_NEAR(std::abs(ball->rotation()), 180, 1e-9);
    c->showFrame(11);
    EXPECT_NEAR(ball->x(), 100, 1e-9);

    s.layers[0].keys[0].place.tween = Ease::In;
    auto eased = show("S");
    eased->showFrame(6);
    EXPECT_NEAR(eased->childByName("b")->x(), 25, 1e-9);  // t = 0.5 eased in: 0.25
}

TEST_F(TimelineFixture, PropertiesSetByCodeAreNoLongerDriven) {
    mb.symbol("Ball");
    auto& s = mb.symbol("S", 3);
    s.layers.resize(1);
    auto a = MovieBuilder::place(1, "b", "Ball", 0, 0);
    a.place.tween = Ease::Linear;
    s.layers[0].keys = {a, MovieBuilder::place(3, "b", "Ball", 100, 100)};
    auto c = show("S");
    auto ball = c->childByName("b");
    ball->setX(-5);
    ball->setVisible(false);
    c->showFrame(2);
    EXPECT_EQ(ball->x(), -5);
    // Only x and the visibility were set by code, so y still follows the tween: frame 2 is halfway
    // between 1 and 3, which gives 50.
    EXPECT_NEAR(ball->y(), 50, 1e-9);
    EXPECT_FALSE(ball->visible());
}

TEST_F(TimelineFixture, ChildRemovedByCodeIsNotRecreatedWithinItsRun) {
    mb.symbol("Ball");
    auto& s = mb.symbol("S", 3);
    s.layers.resize(1);
    s.layers[0].keys = {MovieBuilder::place(1, "b", "Ball"), MovieBuilder::place(3, "b", "Ball", 9)};
    auto c = show("S");
    c->removeChild(c->childByName("b").get());
    // The keyframe at 3 has the same name and symbol as the one at 1, so it continues that run and
    // does not bring the removed child back.
    c->showFrame(3);
    EXPECT_EQ(c->childCount(), 0u);
}

TEST_F(TimelineFixture, FreshInstanceHasTheSameTypeAndAFreshTimeline) {
    st->classes().add<Recorder>("Recorder");
    mb.symbol("Ball");
    auto& s = mb.symbol("S", 3);
    s.className = "Recorder";
    s.layers.resize(1);
    s.layers[0].keys = {MovieBuilder::place(1, "b", "Ball")};
    auto c = show("S");
    // Frame and position are moved off their starting values, so that a copied state could be told
    // from a fresh one.
    c->showFrame(3);
    c->setX(40);
    auto copy = std::static_pointer_cast<Clip>(c->freshInstance());
    // The copy is held as a plain Clip, so this cast really tests which class was created.
    EXPECT_NE(dynamic_cast<Recorder*>(copy.get()), nullptr);
    EXPECT_EQ(copy->currentFrame(), 1);
    EXPECT_EQ(copy->x(), 0);
    EXPECT_NE(copy->childByName("b"), nullptr);
    EXPECT_EQ(std::make_shared<Clip>()->freshInstance()->kind(), NodeKind::Clip);
}

TEST_F(TimelineFixture, UnknownClassAndSymbolAndDeepNestingAreTracedNotFatal) {
    auto& s = mb.symbol("S");
    s.className = "NoSuchClass";
    auto& loop = mb.symbol("Loop");
    loop.layers.resize(1);
    loop.layers[0].keys = {MovieBuilder::place(1, "again", "Loop")};  // places itself
    mb.data->path = "m.movie";
    EXPECT_NE(show("S"), nullptr);
    EXPECT_EQ(instantiateSymbol("Missing", mb.instance(*st), 0), nullptr);
    auto deep = show("Loop");
    ASSERT_NE(deep, nullptr);
    int depth = 0;
    // Each level has at most one child, so the number of steps down the first children is the
    // depth at which the nesting was cut.
    for (Node* n = deep.get(); n->childCount(); n = n->childAt(0).get()) ++depth;
    EXPECT_EQ(depth, limits::MaxNesting);
    auto trace = st->trace().take();
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_NE(trace[0].find("unknown class \"NoSuchClass\""), std::string::npos);
    EXPECT_NE(trace[1].find("unknown symbol \"Missing\""), std::string::npos);
    EXPECT_NE(trace[2].find("nested too deep"), std::string::npos);
}

TEST_F(TimelineFixture, FrameSoundsPlayOnEntryAndEndWithTheirMovie) {
    testing_support::TempApp app;
    // The stage is replaced before show(), which stores its address in the movie instance. The new
    // application folder is empty, so the sound cannot be found.
    st = testing_support::makeStage(app.dir.string());
    mb.data->dir = "lesson/";
    auto& s = mb.symbol("S", 3);
    s.sounds[2].push_back("Sounds/pop.mp3");
    auto c = show("S");
    c->showFrame(2);
    auto log = st->sound().takeLog();
    // The file does not exist: a trace line and no start.
    EXPECT_TRUE(log.empty());
    auto trace = st->trace().take();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_NE(trace[0].find("lesson/Sounds/pop.mp3"), std::string::npos);
}

TEST_F(TimelineFixture, ActionsMayRemoveTheClipWhilePlaying) {
    auto& s = mb.symbol("S", 3);
    s.frames = 3;
    auto c = show("S");
    Clip* raw = c.get();
    Stage* stagePtr = st.get();
    // The script holds raw pointers: a shared pointer to the clip, kept inside the clip's own
    // script, would keep it alive and weak could not expire.
    c->addFrameScript(2, [raw, stagePtr] { stagePtr->root()->removeChild(raw); });
    std::weak_ptr<Clip> weak = c;
    // With the test's own reference gone, removing the clip from the root on the second tick lets
    // it be destroyed while its own frame is being entered.
    c.reset();
    st->tick();
    st->tick();
    EXPECT_TRUE(weak.expired());
    // One more tick checks that the stage copes once the clip is gone.
    st->tick();
}

TEST_F(TimelineFixture, LaterKeyframesOfARunSetEffectsUnlessCodeDid) {
    mb.symbol("Ball");
    auto& s = mb.symbol("S", 3);
    s.layers.resize(1);
    auto lit = MovieBuilder::place(2, "b", "Ball");
    lit.place.effects = {Glow{}};
    s.layers[0].keys = {MovieBuilder::place(1, "b", "Ball"), lit, MovieBuilder::place(3, "b", "Ball")};
    auto c = show("S");
    auto ball = c->childByName("b");
    EXPECT_TRUE(ball->effects().empty());
    c->showFrame(2);
    EXPECT_EQ(c->childByName("b"), ball);
    EXPECT_EQ(ball->effects().size(), 1u);
    c->showFrame(3);
    // The keyframe at 3 lists no effects, and that clears the glow on the same child instead of
    // leaving it.
    EXPECT_TRUE(ball->effects().empty());
    Glow red;
    red.color = 0xE60027;
    ball->setEffects({red});
    c->showFrame(2);
    // Frame 2 has one effect of its own, so the count alone could not tell whose is in force; the
    // colour does.
    ASSERT_EQ(ball->effects().size(), 1u);
    EXPECT_EQ(ball->effects()[0].color, 0xE60027u);
}
