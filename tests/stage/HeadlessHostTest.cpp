/*
 * Drives an application folder without a window and checks what the host makes of it: loading,
 * stepping, finding and dumping nodes by path, pointer input, and the sound log, trace and
 * snapshot it hands out. HostFixture writes a small movie and its sound to a temporary folder and
 * loads them before each of its tests, which then hang nodes of their own under the movie's root.
 * Clicks are delivered at once, while timelines and sounds move on with the ticks of step() and
 * drag(). The take calls empty what they return, so each expectation covers just what happened
 * since the one before.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "stage/host/HeadlessHost.h"
#include "stage/scene/TextField.h"

using namespace stage;
using testing_support::square;

namespace {

// Spinner loops over three frames; Chime plays a sound on its second frame and
// stops there; Broken names a sound file that is not there.
const char* kMain = R"({"format": 2, "stage": {"width": 1280, "height": 720, "fps": 30}, "root": "Main",
  "symbols": {
    "Main": {"frames": 1, "layers": [
        [{"frame": 1, "place": {"name": "spinner", "symbol": "Spinner", "x": 100, "y": 50}}],
        [{"frame": 1, "place": {"name": "chime", "symbol": "Chime"}}]]},
    "Spinner": {"frames": 3},
    "Chime": {"frames": 2, "actions": {"2": "stop"}, "sounds": {"2": "Sounds/pop.mp3"}},
    "Broken": {"frames": 2, "actions": {"2": "stop"}, "sounds": {"2": "Sounds/missing.mp3"}}
  }})";

constexpr int kPopFrames = 10;  // 10 frames of 1152 samples at 44.1 kHz: about 261 ms

struct HostFixture : ::testing::Test {
    testing_support::TempApp app;
    // Built from app's folder, so it must stay declared after app: members are made in this order
    // and destroyed in reverse.
    HeadlessHost host{app.dir.string()};

    // Both files must be on disk before the load. A fatal failure here keeps gtest from running
    // the test body, so the tests can use mainRoot() without checking it first.
    void SetUp() override {
        app.write("main.movie", kMain);
        app.write("Sounds/pop.mp3", testing_support::fakeMp3(kPopFrames));
        std::string error;
        ASSERT_TRUE(host.loadMain(error)) << error;
    }
    // Hangs the node under `parent`, or under the movie's root when none is given, and hands it
    // back with its own type so that a call can go on to set it up.
    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> node, Node* parent = nullptr) {
        (parent ? parent : host.mainRoot().get())->addChild(node);
        return node;
    }
    std::shared_ptr<Clip> clip(const std::string& name, Node* parent = nullptr) {
        auto c = std::make_shared<Clip>();
        c->setName(name);
        return add(c, parent);
    }
    // Plain pointers let the results be compared by identity with the nodes a test has built; the
    // tree keeps those nodes alive.
    std::vector<Node*> found(const std::string& path) const {
        std::vector<Node*> out;
        for (auto& n : host.findNodes(path)) out.push_back(n.get());
        return out;
    }
};

}  // namespace

TEST_F(HostFixture, LoadsTheMainMovieIntoALoaderAndAppliesItsFrameRate) {
    auto root = host.mainRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent(), host.mainLoader().get());
    EXPECT_EQ(host.mainLoader()->parent(), host.stage().root().get());
    EXPECT_EQ(host.stage().fps(), 30);
    // The load is delivered by a tick that leaves the clock where it was.
    EXPECT_EQ(host.stage().tickCount(), 1u);
    EXPECT_EQ(host.stage().timeMs(), 0);
    host.step(1);
    EXPECT_DOUBLE_EQ(host.stage().timeMs(), 1000.0 / 30);
    // The movie asks for 1280 x 720, the stage's own size, so no line about a differing size is
    // written.
    EXPECT_TRUE(host.takeTrace().empty());
}

TEST_F(HostFixture, ClockMovesOnlyWhenStepped) {
    const double start = host.stage().timeMs();
    // The pointer calls deliver their events without a tick, so neither the clock nor the
    // spinner's frame may change.
    host.click({100, 50});
    host.press({10, 10});
    host.move({400, 300});
    host.release({400, 300});
    EXPECT_EQ(host.stage().timeMs(), start);
    EXPECT_EQ(host.dump("spinner"),
              std::vector<std::string>{"spinner clip x=100 y=50 sx=1 sy=1 rot=0 visible=1 frame=1/3"});

    host.step(4);  // 1 -> 2 -> 3 -> 1 -> 2
    EXPECT_DOUBLE_EQ(host.stage().timeMs(), start + 4 * 1000.0 / 30);
    // One tick came from the load and four from the step.
    EXPECT_EQ(host.stage().tickCount(), 5u);
    EXPECT_EQ(host.dump("spinner"),
              std::vector<std::string>{"spinner clip x=100 y=50 sx=1 sy=1 rot=0 visible=1 frame=2/3"});
    host.step(0);
    EXPECT_EQ(host.stage().tickCount(), 5u);
}

// Only the size is refused: the frame rate of 12 is still taken over from the same movie.
TEST(HeadlessHostLoad, AnotherStageSizeIsTracedAndTheStageKeepsItsOwn) {
    testing_support::TempApp app;
    app.write("main.movie", R"({"format": 2, "stage": {"width": 800, "height": 600, "fps": 12}, "root": "M",
                                "symbols": {"M": {"frames": 1}}})");
    HeadlessHost host(app.dir.string());
    std::string error;
    ASSERT_TRUE(host.loadMain(error)) << error;
    EXPECT_EQ(host.stage().width(), 1280);
    EXPECT_EQ(host.stage().fps(), 12);
    EXPECT_EQ(host.takeTrace(),
              std::vector<std::string>{
                  "main.movie: stage 800 x 600 differs from the stage's own 1280 x 720, which it keeps"});
}

TEST(HeadlessHostLoad, RefusesMissingOrBrokenApplicationsWithAReason) {
    struct Case {
        const char* what;
        const char* mainMovie;  // null: no main movie at all
        const char* said;
    } cases[] = {
        {"no main movie", nullptr, "has no main movie main.movie"},
        {"cut short", R"({"format": 2, "root": )", "did not load\n  movie main.movie: not JSON"},
        {"not a movie", "\x89PNG\r\n", "did not load\n  movie main.movie: not JSON"},
        {"empty", "", "did not load\n  movie main.movie"},
        {"root symbol missing", R"({"format": 2, "root": "Nope", "symbols": {"Other": {"frames": 1}}})",
         "did not load\n  movie main.movie"},
    };
    // Each case has a folder and a host of its own, so nothing of an earlier refusal can carry
    // over. `said` is looked for as a part of the message, which leaves the rest of the wording
    // free.
    for (const auto& c : cases) {
        testing_support::TempApp app;
        if (c.mainMovie) app.write("main.movie", c.mainMovie);
        HeadlessHost host(app.dir.string());
        std::string error;
        EXPECT_FALSE(host.loadMain(error)) << c.what;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.what << ": " << error;
        // A refused load leaves no tree behind. Even the empty path, which gives the root on a
        // loaded host, finds nothing.
        EXPECT_EQ(host.mainRoot(), nullptr) << c.what;
        EXPECT_TRUE(host.findNodes("").empty()) << c.what;
        EXPECT_TRUE(host.dump().empty()) << c.what;
    }

    // A folder that is not there gets a reason of its own, unlike a folder that merely lacks
    // main.movie.
    HeadlessHost nowhere("/nonexistent/artroom-app");
    std::string error;
    EXPECT_FALSE(nowhere.loadMain(error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
}

TEST_F(HostFixture, FindsNodesByPathsOfNamesAndWildcards) {
    auto panel = clip("panel");
    auto btnA = add(square("btn", 300, 300), panel.get());
    // Without a name this clip can be matched by a wildcard alone, so "panel/btn" does not reach
    // btnB beneath it.
    auto inner = clip("", panel.get());
    auto btnB = add(square("btn", 400, 300), inner.get());
    auto panel2 = clip("panel");
    auto btnC = add(square("btn", 500, 300), panel2.get());
    Node* root = host.mainRoot().get();

    struct Case {
        const char* path;
        std::vector<Node*> expect;
    } cases[] = {
        {"panel/btn", {btnA.get(), btnC.get()}},
        {"/panel/btn", {btnA.get(), btnC.get()}},
        {"panel//btn", {btnA.get(), btnC.get()}},
        {"panel/*/btn", {btnB.get()}},
        {"*/btn", {btnA.get(), btnC.get()}},
        {"*/*", {btnA.get(), inner.get(), btnC.get()}},
        {"panel", {panel.get(), panel2.get()}},
        {"", {root}},
        {"/", {root}},
        {"spinner/btn", {}},
        {"nothing", {}},
        {"panel/btn/deeper", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.path), c.expect) << c.path;
}

TEST_F(HostFixture, DumpWritesEveryNodeWithItsPathAndTrimmedNumbers) {
    auto pic = clip("pic");
    pic->setPosition(12.3456, -0.0001);
    pic->setScaleX(0.5);
    pic->setScaleY(2);
    pic->setRotation(270);  // kept as -90
    pic->setVisible(false);
    add(square("", 0, 0), pic.get());
    auto title = std::make_shared<TextField>();
    title->setName("title");
    // The quotes, the line break and the backslash each have to be escaped in the dump, or the
    // node would no longer fit on one line.
    title->setText("Say \"hi\"\nnow \\o/");
    title->setPosition(40, 20.5);
    add(title);

    // The node itself comes first and then what lies beneath it, with paths still counted from the
    // root. The unnamed square is written as "*", and y = -0.0001 rounds to 0 without keeping its
    // minus sign.
    EXPECT_EQ(host.dump("pic"), (std::vector<std::string>{
                                    "pic clip x=12.346 y=0 sx=0.5 sy=2 rot=-90 visible=0 frame=1/1",
                                    "pic/* shape x=0 y=0 sx=1 sy=1 rot=0 visible=1 frame=1/1",
                                }));
    EXPECT_EQ(
        host.dump("title"),
        std::vector<std::string>{
            R"(title text x=40 y=20.5 sx=1 sy=1 rot=0 visible=1 frame=1/1 text="Say \"hi\"\nnow \\o/")"});

    auto all = host.dump();
    // The root, spinner, chime, pic, the square in pic and title: a parent comes before its
    // children, and siblings keep the order in which they were added.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0], "/ clip x=0 y=0 sx=1 sy=1 rot=0 visible=1 frame=1/1");
    EXPECT_EQ(all[1], "spinner clip x=100 y=50 sx=1 sy=1 rot=0 visible=1 frame=1/3");
    EXPECT_EQ(all[2], "chime clip x=0 y=0 sx=1 sy=1 rot=0 visible=1 frame=1/2");
    EXPECT_EQ(all[3].substr(0, 9), "pic clip ");
    EXPECT_EQ(all[4].substr(0, 12), "pic/* shape ");
    EXPECT_EQ(all[5].substr(0, 11), "title text ");
    EXPECT_TRUE(host.dump("nothing").empty());
}

TEST(DumpFormat, NumbersAndTexts) {
    // Numbers are rounded to three decimals and lose their trailing zeros: 1.23456 gives 1.235 and
    // 99.9999 gives 100. What rounds to zero loses its sign, as -0.0004 does, and 1e6 is written
    // out without an exponent.
    struct NumberCase {
        double value;
        const char* text;
    } numbers[] = {
        {0, "0"},         {-0.0, "0"},      {-0.0004, "0"},     {2, "2"},       {-3, "-3"},
        {1.5, "1.5"},     {1.25, "1.25"},   {1.23456, "1.235"}, {-7.1, "-7.1"}, {1280, "1280"},
        {0.001, "0.001"}, {99.9999, "100"}, {1e6, "1000000"},
    };
    for (const auto& c : numbers) EXPECT_EQ(formatDumpNumber(c.value), c.text) << c.value;

    EXPECT_EQ(quoteDumpText(""), "\"\"");
    EXPECT_EQ(quoteDumpText("a \"b\" c"), R"("a \"b\" c")");
    EXPECT_EQ(quoteDumpText("one\ntwo\tthree\\"), R"("one\ntwo\tthree\\")");
    // The length of 5 takes the four letters and the control byte, which has no short escape and
    // is written as \x and two hex digits.
    EXPECT_EQ(quoteDumpText(std::string("bell\x07", 5)), R"("bell\x07")");
    EXPECT_EQ(quoteDumpText("blé vert"), "\"blé vert\"");  // UTF-8 passes through
}

TEST_F(HostFixture, ClickOnReachesTheNodeWhereNothingCoversIt) {
    auto under = add(square("under", 200, 200, 60));
    // Added later, so it lies on top. The shift of 15 leaves only a strip at the left of `under`
    // free, and a click at the middle of `under` would land here instead.
    auto over = add(square("over", 215, 200, 60));  // covers most of `under`
    int underClicks = 0, overClicks = 0;
    under->addListener(events::Click, [&](Event&) { ++underClicks; });
    over->addListener(events::Click, [&](Event&) { ++overClicks; });

    std::string error;
    ASSERT_TRUE(host.clickOn("under", error)) << error;
    EXPECT_EQ(underClicks, 1);
    EXPECT_EQ(overClicks, 0);
    auto p = host.clickablePoint(*under);
    ASSERT_TRUE(p);
    EXPECT_TRUE(under->hitTest(*p, true));
    EXPECT_FALSE(over->hitTest(*p, true));

    ASSERT_TRUE(host.clickOn("over", error)) << error;
    EXPECT_EQ(overClicks, 1);
}

TEST_F(HostFixture, ClickOnFindsThinDrawnPixelsAwayFromTheMiddle) {
    // An outline: nothing is drawn at the middle of its bounds.
    auto ring = std::make_shared<Shape>();
    ring->setName("ring");
    ring->setLineStyle(4, 0xE60027);
    ring->moveTo(0, 0);
    ring->lineTo(120, 0);
    ring->lineTo(120, 120);
    ring->lineTo(0, 120);
    ring->lineTo(0, 0);
    ring->setPosition(600, 300);
    add(ring);
    // The middle of the square, 660,360 on the stage, lies far from the line of width 4, so the
    // search has to try other points until it meets the outline.
    auto p = host.clickablePoint(*ring);
    ASSERT_TRUE(p);
    EXPECT_EQ(host.stage().pointerTarget(*p), ring.get());
}

TEST_F(HostFixture, ClickOnGoesToAnAncestorThatTakesThePointerForItsChildren) {
    auto button = clip("btnGo");
    button->setPosition(700, 500);
    // The square still provides the area that can be hit, but the button becomes the target. That
    // is why clickOn accepts the path of the face as well: the click reaches an ancestor that
    // stands in for it.
    button->setChildrenTakePointer(false);
    add(square("face", 0, 0, 80), button.get());
    int clicks = 0;
    button->addListener(events::Click, [&](Event& e) {
        ++clicks;
        EXPECT_EQ(e.targetNode(), button.get());
    });
    std::string error;
    ASSERT_TRUE(host.clickOn("btnGo/face", error)) << error;
    ASSERT_TRUE(host.clickOn("btnGo", error)) << error;
    EXPECT_EQ(clicks, 2);
}

TEST_F(HostFixture, ClickOnRefusesNodesThatCannotBeClicked) {
    add(square("covered", 300, 600, 30));
    add(square("cover", 300, 600, 120));
    add(square("hidden", 500, 600))->setVisible(false);
    auto box = clip("box");
    box->setVisible(false);
    add(square("inHiddenBox", 600, 600), box.get());
    add(square("offStage", -300, 600));
    add(std::make_shared<Shape>())->setName("nothingDrawn");
    add(square("deaf", 800, 600))->setTakesPointer(false);

    // One case for each reason: wholly covered, hidden itself, hidden through its parent, outside
    // the stage, without a drawing, and not taking the pointer. These nodes exist, so their
    // message differs from the one for a path that finds nothing.
    for (const char* path : {"covered", "hidden", "box/inHiddenBox", "offStage", "nothingDrawn", "deaf"}) {
        std::string error;
        EXPECT_FALSE(host.clickOn(path, error)) << path;
        EXPECT_NE(error.find("can be clicked"), std::string::npos) << path << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(host.clickOn("noSuchNode", error));
    EXPECT_EQ(error, "no node at noSuchNode");
}

TEST_F(HostFixture, DragPressesThenMovesWithATickAfterEachMoveThenReleases) {
    auto piece = add(square("piece", 100, 100, 50));
    std::vector<std::string> log;
    auto note = [&](const char* what) {
        // `what` is captured by value because the parameter is gone by the time the listener runs;
        // the log and the host outlive the drag and are taken by reference.
        return [&, what](Event& e) {
            auto& pe = static_cast<PointerEvent&>(e);
            log.push_back(std::string(what) + " " + formatDumpNumber(pe.stagePoint().x) + "," +
                          formatDumpNumber(pe.stagePoint().y) + " @" + std::to_string(host.stage().tickCount()));
        };
    };
    // Holds its own copy of the noting function, so that the press is logged before the drag
    // starts.
    piece->addListener(events::Press, [&, n = note("press")](Event& e) {
        n(e);
        host.stage().startDrag(*piece);
    });
    piece->addListener(events::Move, note("move"));
    piece->addListener(events::Release, [&, n = note("release")](Event& e) {
        n(e);
        host.stage().stopDrag();
    });

    const auto f = host.stage().tickCount();
    // The first point is the press and each later one a move followed by a tick, so three points
    // take two ticks. With f = 1, the press and the first move fall on tick 1, the second move on
    // tick 2 and the release on tick 3.
    host.drag({{100, 100}, {150, 100}, {200, 120}});
    const std::string at = "@" + std::to_string(f);
    const std::string at1 = "@" + std::to_string(f + 1);
    const std::string at2 = "@" + std::to_string(f + 2);
    EXPECT_EQ(log, (std::vector<std::string>{"press 100,100 " + at, "move 150,100 " + at,
                                             "move 200,120 " + at1, "release 200,120 " + at2}));
    EXPECT_EQ(host.stage().tickCount(), f + 2);
    // The press was at the piece's own position, so there is no offset and the piece ends exactly
    // on the last point.
    EXPECT_EQ(piece->x(), 200);
    EXPECT_EQ(piece->y(), 120);
    EXPECT_EQ(host.stage().dragged(), nullptr);

    host.drag({});  // nothing to do
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(HostFixture, SoundsAreReportedOnceEachInOrder) {
    EXPECT_TRUE(host.takeSoundLog().empty());
    host.step(1);  // chime enters frame 2
    EXPECT_EQ(host.takeSoundLog(), std::vector<std::string>{"start Sounds/pop.mp3"});
    EXPECT_TRUE(host.takeSoundLog().empty());

    // About 261 ms at 30 frames a second from the first tick: done at the 9th tick, not before.
    host.step(7);
    EXPECT_TRUE(host.takeSoundLog().empty());
    // Started at about 33 ms, the sound has run for 233 ms after the seven ticks above and for 267
    // ms after one more, which is past its 261 ms. The second tick here shows that the completion
    // is not reported again.
    host.step(2);
    EXPECT_EQ(host.takeSoundLog(), std::vector<std::string>{"complete Sounds/pop.mp3"});

    auto chime = std::static_pointer_cast<Clip>(host.findNodes("chime").front());
    // The chime already stands on frame 2, where it stopped; showing that frame again starts its
    // sound anew without a tick.
    chime->showFrame(2);
    host.stage().sound().stopAll();
    EXPECT_EQ(host.takeSoundLog(), (std::vector<std::string>{"start Sounds/pop.mp3", "stopall"}));
    host.step(20);
    EXPECT_TRUE(host.takeSoundLog().empty());  // a stopped sound never completes
}

TEST_F(HostFixture, TraceIsCapturedQuietlyUntilEchoIsAsked) {
    testing::internal::CaptureStderr();
    host.stage().trace().write("first line");
    // Broken is defined in the movie but not placed on Main, so the other tests never meet its
    // missing file; here it is made by hand.
    auto broken = instantiateSymbol("Broken", host.mainRoot()->movie(), 1);
    ASSERT_NE(broken, nullptr);
    add(broken);
    host.step(2);  // shows frame 1 for a tick, then enters frame 2, whose sound file is missing
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    auto lines = host.takeTrace();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "first line");
    EXPECT_NE(lines[1].find("Sounds/missing.mp3"), std::string::npos) << lines[1];
    EXPECT_TRUE(host.takeTrace().empty());

    host.setEchoTrace(true);
    // Reading the captured text ended the first capture, so a new one is needed. Echo writes to
    // stderr in addition to the trace, and the line must still be there to take.
    testing::internal::CaptureStderr();
    host.stage().trace().write("echoed");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "echoed\n");
    EXPECT_EQ(host.takeTrace(), std::vector<std::string>{"echoed"});
}

TEST_F(HostFixture, SnapshotWritesAPngOfTheStage) {
    add(square("dot", 640, 360, 80));
    const std::string file = (app.dir / "shot.png").string();
    std::string error;
    ASSERT_TRUE(host.snapshot(file, error)) << error;
    std::ifstream in(file, std::ios::binary);
    // 24 bytes reach just far enough: 8 of signature, 4 each for the length and type of the header
    // chunk, then the width at 16 and the height at 20.
    std::string head(24, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    ASSERT_EQ(in.gcount(), 24);
    EXPECT_EQ(head.substr(0, 8), "\x89PNG\r\n\x1a\n");
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // PNG stores the high byte first. The cast matters for bytes above 0x7F: 720 is 02 D0, and
        // where char is signed, D0 would be widened to a negative number and spoil the upper bits.
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(head[at + i]);
        return v;
    };
    EXPECT_EQ(be32(16), 1280u);  // the header chunk: width, then height
    EXPECT_EQ(be32(20), 720u);

    // Emptied so that the last check can only see a message from the call that fails.
    error.clear();
    EXPECT_FALSE(host.snapshot((app.dir / "no/such/folder/shot.png").string(), error));
    EXPECT_FALSE(error.empty());
}
