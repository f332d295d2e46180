/*
 * Drives the shared helper object of a running shell and judges it by what it leaves behind: trace
 * lines, sound log entries and the tree of clips on display. Sounds and movies advance only as the
 * shell is stepped, so a test makes a call, checks what holds at once, steps, and checks again.
 * Reading the trace or the sound log also empties it, so each expectation covers what was written
 * since the last read or clear, and the order of the checks matters. The singleton and filterArray
 * tests need no shell and use the class directly.
 */
#include <cmath>
#include <set>
#include <stdexcept>

#include "ShellFixture.h"
#include "Tovrane/CustomEvent.h"
#include "Tovrane/MsgEvent.h"
#include "stage/scene/Shape.h"

using namespace shell_test;
using Tovrane::Common;

namespace {

// The helper belongs to the shell and keeps its state between calls, so a folder set on it stays
// in force until the test sets another.
class CommonJourney : public Journey {
protected:
    Common& common() { return shell->common(); }
    // A plain clip on display, on top of the home screen.
    std::shared_ptr<stage::Clip> addClip(const std::string& name, stage::Node* parent = nullptr) {
        auto c = std::make_shared<stage::Clip>();
        c->setName(name);
        (parent ? parent : shell->host().mainRoot().get())->addChild(c);
        return c;
    }
    std::vector<std::string> names(const stage::Node& parent) {
        std::vector<std::string> out;
        // Children are listed from bottom to top. An unnamed child appears by its kind, so a
        // leftover loader without a name still shows up in a comparison.
        for (auto& c : parent.children()) out.push_back(c->name().empty() ? c->kindName() : c->name());
        return out;
    }
};

}  // namespace

TEST(CommonInstance, IsSingleAndGuardsAgainstASecondConstruction) {
    // The instance is held statically, so one left by an earlier test in this process is dropped
    // first. Otherwise the checks for empty fields below could meet old values.
    Common::resetForTests();
    Common* first = Common::getInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Common::getInstance(), first);
    try {
        // With an instance in place the constructor must throw, so the failure on the next line is
        // reached only if it does not.
        Common second;
        ADD_FAILURE() << "a second instance was made";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "can only be instantiated once");
    }
    // The refused construction must not have replaced or dropped the registered instance.
    EXPECT_EQ(Common::getInstance(), first);
    EXPECT_TRUE(first->mainDir.empty());
    EXPECT_TRUE(first->contentDir.empty());
    EXPECT_EQ(first->tmpLoader, nullptr);
    Common::resetForTests();
}

TEST_F(CommonJourney, SoundPathsAreComposedFromTheLessonFolderAndResolve) {
    app.sound("Sounds/Caidan_Intro.mp3");  // a menu running on its own, outside any lesson folder
    struct Case {
        const char* what;
        std::string mainDir;
        std::function<void(Common&)> call;
        std::string path;
    } cases[] = {
        {"title", lessonDir(3), [](Common& c) { c.PlayTitle(true, "Qingjing"); },
         "Volume1/lession3/../Shared/Sounds/Qingjing_Title.mp3"},
        {"intro", lessonDir(3), [](Common& c) { c.PlayIntro(true, "TanMi1"); }, "Volume1/lession3/Sounds/TanMi1_Intro.mp3"},
        {"game sound 3 of lesson 5", lessonDir(5), [](Common& c) { c.PlayGameSd(true, "TanMi1", 3); },
         "Volume1/lession5/Sounds/TanMi1_Sd3.mp3"},
        {"title of an explore screen, label as given", lessonDir(12), [](Common& c) { c.PlayTitle(true, "TanMi"); },
         "Volume1/lession12/../Shared/Sounds/TanMi_Title.mp3"},
        {"no lesson folder", "", [](Common& c) { c.PlayIntro(true, "Caidan"); }, "Sounds/Caidan_Intro.mp3"},
    };
    for (const auto& c : cases) {
        // The folder is the start of the composed path. Titles climb out of it to the shared
        // folder, while intros and game sounds stay inside: lesson 5 with "TanMi1" and 3 gives
        // Volume1/lession5/Sounds/TanMi1_Sd3.mp3. An empty folder leaves a path that begins at
        // Sounds/.
        common().mainDir = c.mainDir;
        shell->clearLogs();
        c.call(common());
        EXPECT_EQ(shell->trace(), std::vector<std::string>{c.path}) << c.what;
        // One tick more than a sound lasts, so the completion is already in the log when it is
        // read.
        shell->step(kSoundTicks + 1);
        // It played to its end: the file was found where the path leads.
        auto log = shell->sounds();
        EXPECT_EQ(log, (std::vector<std::string>{"start " + c.path, "complete " + c.path})) << c.what;
        // The path line was taken by the read above, so anything found here was written during
        // playback.
        EXPECT_TRUE(shell->trace().empty()) << c.what;
    }
}

TEST_F(CommonJourney, TheDjSoundIsTheOneSharedFileFromEveryLesson) {
    // The path text differs for each lesson, but ".." cancels the lesson folder, so all twenty
    // lead to the same file.
    for (int n = 1; n <= 20; ++n) {
        common().mainDir = lessonDir(n);
        shell->clearLogs();
        common().PlayDJ();
        const std::string path = "Volume1/lession" + std::to_string(n) + "/../Shared/Sounds/Sd_DJ.mp3";
        EXPECT_EQ(shell->trace(), std::vector<std::string>{path});
        shell->step(kSoundTicks + 1);
        EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"start " + path, "complete " + path})) << n;
        EXPECT_TRUE(shell->trace().empty()) << n;
    }
    // Only Volume1/Shared/Sounds/ holds it.
    EXPECT_FALSE(std::filesystem::exists(app.app.dir / "Volume1/lession7/Sd_DJ.mp3"));
}

TEST_F(CommonJourney, EverySoundCallSilencesTheChannelAndSomePlayNothing) {
    common().mainDir = lessonDir(2);
    const std::string playing = "Volume1/lession2/Sounds/Game1_Intro.mp3";
    struct Case {
        const char* what;
        std::function<void(Common&)> call;
    } cases[] = {
        {"title with the flag false", [](Common& c) { c.PlayTitle(false, "Qingjing"); }},
        {"intro with the flag false", [](Common& c) { c.PlayIntro(false, "Game1"); }},
        {"game sound with the flag false", [](Common& c) { c.PlayGameSd(false, "Game2", 1); }},
        {"game sound without a label", [](Common& c) { c.PlayGameSd(true, "", 1); }},
        {"title without a label", [](Common& c) { c.PlayTitle(true); }},
    };
    for (const auto& c : cases) {
        // Each case needs a sound in progress, since the case before it left the channel silent.
        // Clearing the logs then drops this intro's own start and path, leaving only what the
        // tested call writes.
        common().PlayIntro(true, "Game1");
        shell->clearLogs();
        c.call(common());
        // Comparing the whole log proves two things at once: the old sound was stopped and no new
        // one was started.
        EXPECT_EQ(shell->sounds(), std::vector<std::string>{"stop " + playing}) << c.what;
        EXPECT_TRUE(shell->trace().empty()) << c.what;
        EXPECT_FALSE(common().currentChannel()->playing()) << c.what;
    }
    // With nothing playing, a silencing call changes nothing.
    common().PlayTitle(false, "Qingjing");
    // The last case already silenced the channel, so a second silencing call must not log another
    // stop.
    EXPECT_TRUE(shell->sounds().empty());
}

TEST_F(CommonJourney, MubiaoPlaysTwoSoundsInARowUnlessAnotherSoundCutsTheFirst) {
    common().mainDir = lessonDir(2);
    const std::string first = "Volume1/lession2/../Shared/Sounds/Sd_Mubiao.mp3";
    const std::string second = "Volume1/lession2/Sounds/Caidan_Mubiao.mp3";
    shell->clearLogs();

    common().PlayMuBiao(true);
    EXPECT_TRUE(shell->trace().empty()) << "the first sound is not traced";
    // The first sound ends within these ticks and its end starts the second. The second is still
    // playing afterwards, which is why the next log begins by stopping it.
    shell->step(kSoundTicks + 1);
    EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"start " + first, "complete " + first, "start " + second}));
    EXPECT_EQ(shell->trace(), std::vector<std::string>{second});

    // With the flag false the first sound still plays, but nothing follows it.
    common().PlayMuBiao(false);
    shell->step(kSoundTicks + 1);
    EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"stop " + second, "start " + first, "complete " + first}));
    EXPECT_TRUE(shell->trace().empty());

    common().PlayMuBiao(true);
    // Half a sound's length leaves the first sound unfinished, so the intro has something to cut.
    shell->step(kSoundTicks / 2);
    common().PlayIntro(true, "Caidan");
    // Long enough for the intro and one more sound, so a second sound still waiting on the
    // interrupted first would show up in the log.
    shell->step(3 * kSoundTicks);
    EXPECT_EQ(shell->sounds(), (std::vector<std::string>{"start " + first, "stop " + first,
                                                         "start Volume1/lession2/Sounds/Caidan_Intro.mp3",
                                                         "complete Volume1/lession2/Sounds/Caidan_Intro.mp3"}));
}

TEST_F(CommonJourney, FeedbackClipsAreChosenAtRandomFromTheirFolder) {
    struct Case {
        bool cheer;
        std::string contentDir;
        std::string prefix;
        int count;
    } cases[] = {
        {true, "Volume1/", "Volume1/Shared/Movies/dui", 4},
        {true, "", "../Shared/Movies/dui", 4},
        {false, "Volume1/", "Volume1/Shared/Movies/cuo", 2},
        {false, "", "../Shared/Movies/cuo", 2},
    };
    auto container = addClip("screen");
    for (const auto& c : cases) {
        common().contentDir = c.contentDir;
        const std::uint64_t seed = 1234;
        shell->stage().random().seed(seed);
        // A second generator with the same seed foretells each choice. This works only while
        // ShowCheer takes exactly one number per call from the stage's generator; an extra draw
        // would put the two out of step.
        stage::Random twin(seed);
        std::set<std::string> seen;
        for (int i = 0; i < 24; ++i) {
            shell->clearLogs();
            common().ShowCheer(c.cheer, container.get(), nullptr);
            // Scales the draw to a file number from 1 to count: with four clips, a draw of 0.6
            // gives floor(2.4) + 1 = 3, hence dui3.movie.
            const int k = static_cast<int>(std::floor(twin.next() * c.count)) + 1;
            const std::string path = c.prefix + std::to_string(k) + ".movie";
            auto trace = shell->trace();
            // The null button accounts for the first line and the chosen path is the second. The
            // loop does not step the shell, so no line from loading mixes in.
            ASSERT_EQ(trace.size(), 2u);
            EXPECT_EQ(trace[1], path) << "draw " << i;
            seen.insert(trace[1]);
        }
        // The draws with this seed must reach every number, so a clip that can never be chosen
        // fails here.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.count)) << c.prefix;
        // The calls above left their loaders in the container, so they are removed before the
        // shell steps and the next folder is tried.
        common().ClearMcChildren(container.get());
        shell->step();
    }
}

TEST_F(CommonJourney, AFeedbackClipPlaysOverTheContainerWhileTheButtonIsDisabled) {
    // One frame is the edge case: the clip arrives and ends on the same tick, so the loop below
    // never sees it running.
    for (int frames : {1, 2, 5}) {
        app.writeFeedback(frames);
        auto container = addClip("screen" + std::to_string(frames));
        addClip("a", container.get());
        addClip("b", container.get());
        auto button = addClip("btnCheck", container.get());
        shell->clearLogs();

        // The parity only varies the kind of clip: 2 frames uses the cheering one, 1 and 5 the
        // other.
        common().ShowCheer(frames % 2 == 0, container.get(), button.get());
        EXPECT_FALSE(button->takesPointer());
        EXPECT_FALSE(button->childrenTakePointer());
        // The three named clips and the loader make four, so the loader on top has index 3.
        ASSERT_EQ(container->childCount(), 4u);
        auto loader = std::dynamic_pointer_cast<stage::MovieLoader>(container->childAt(3));
        ASSERT_NE(loader, nullptr) << "the loader goes on top at once";
        for (int t = 1; t <= frames; ++t) {
            shell->step();
            if (t == 1) {
                EXPECT_EQ(common().tmpLoader, loader);
            }
            // The tick that loads the clip already shows frame 1, so tick t finds frame t. With 5
            // frames, ticks 1 to 4 see it running and tick 5 takes it away.
            if (t < frames) {
                ASSERT_NE(loader->content(), nullptr) << frames << " frames, tick " << t;
                EXPECT_EQ(loader->content()->currentFrame(), t);
                EXPECT_EQ(loader->parent(), container.get());
                EXPECT_FALSE(button->takesPointer()) << frames << " frames, tick " << t;
            }
        }
        // The test's own shared pointer keeps the loader alive after its removal, so it can still
        // be examined.
        EXPECT_EQ(loader->parent(), nullptr) << frames << " frames: removed on the tick of its last frame";
        EXPECT_EQ(loader->content(), nullptr);
        EXPECT_TRUE(button->takesPointer());
        EXPECT_TRUE(button->childrenTakePointer());
        EXPECT_EQ(names(*container), (std::vector<std::string>{"a", "b", "btnCheck"}));
        auto trace = shell->trace();
        // A single line, the path, because a real button brings no complaint about a null clip.
        ASSERT_EQ(trace.size(), 1u) << frames;
        EXPECT_EQ(trace[0].rfind("Volume1/Shared/Movies/", 0), 0u) << trace[0];
    }
}

TEST_F(CommonJourney, AFeedbackClipWithoutAButtonStillPlays) {
    auto container = addClip("screen");
    common().ShowCheer(false, container.get(), nullptr);
    EXPECT_EQ(shell->trace().front(), "mc in setmcenable is null");
    shell->step();
    auto loader = std::dynamic_pointer_cast<stage::MovieLoader>(container->childAt(0));
    ASSERT_NE(loader, nullptr);
    // This needs a feedback clip of more than one frame, since a one-frame clip would be gone
    // after the first step.
    EXPECT_NE(loader->content(), nullptr);
    shell->step(5);
    EXPECT_EQ(container->childCount(), 0u);
}

TEST_F(CommonJourney, AFeedbackClipThatDoesNotLoadGivesTheButtonBack) {
    // Removed before the call, so whichever number is drawn names a file that does not exist.
    std::filesystem::remove_all(app.app.dir / "Volume1/Shared/Movies");
    auto container = addClip("screen");
    auto button = addClip("btnCheck", container.get());
    common().ShowCheer(true, container.get(), button.get());
    // The button is disabled at once, before it is known whether the clip will load, so the
    // failure path has to enable it again.
    EXPECT_FALSE(button->takesPointer());
    shell->clearLogs();
    shell->step();
    EXPECT_TRUE(button->takesPointer());
    EXPECT_EQ(names(*container), std::vector<std::string>{"btnCheck"}) << "the empty loader is gone";
    const auto trace = shell->trace();
    ASSERT_FALSE(trace.empty());
    // Only the beginning is compared, because the number after "dui" is random.
    EXPECT_EQ(trace.back().rfind("ShowCheer: the feedback clip Volume1/Shared/Movies/dui", 0), 0u) << trace.back();
}

TEST_F(CommonJourney, LoadMovieReportsItsCompletionOnlyWithACallback) {
    auto container = addClip("box");
    std::shared_ptr<stage::Clip> got;
    auto first = common().LoadMovie("Volume1/lession4/caidan.movie", container.get(),
                                    [&](const std::shared_ptr<stage::Clip>& root) { got = root; });
    auto second = common().LoadMovie("Volume1/lession4/tanmi1.movie", container.get());
    EXPECT_EQ(container->childCount(), 2u) << "both loaders are in the container before anything arrives";
    EXPECT_EQ(container->childAt(1), second);
    // Both paths are traced at the time of the call, before either movie has loaded.
    EXPECT_EQ(shell->trace(), (std::vector<std::string>{"Volume1/lession4/caidan.movie", "Volume1/lession4/tanmi1.movie"}));
    shell->step();
    ASSERT_NE(got, nullptr);
    // The callback receives the loaded root itself, the same object the loader holds as its
    // content.
    EXPECT_EQ(got, first->content());
    EXPECT_EQ(common().tmpLoader, first) << "a load without a callback leaves tmpLoader alone";
    EXPECT_NE(second->content(), nullptr);

    // Without an argument it unloads the loader in tmpLoader, here the first one. The second has
    // to be passed explicitly.
    common().UnloadMovie();
    EXPECT_EQ(first->content(), nullptr);
    EXPECT_EQ(first->parent(), container.get()) << "unloading leaves the loader in its container";
    EXPECT_NE(second->content(), nullptr);
    common().UnloadMovie(second);
    EXPECT_EQ(second->content(), nullptr);

    // A movie that is not there never completes and leaves its empty loader.
    bool called = false;
    auto missing = common().LoadMovie("Volume1/lession4/nothing.movie", container.get(),
                                      [&](const std::shared_ptr<stage::Clip>&) { called = true; });
    shell->step(3);
    EXPECT_FALSE(called);
    EXPECT_EQ(missing->parent(), container.get());
    // Only a completed load with a callback moves tmpLoader, so the failed one leaves it at the
    // first loader, even though that one is already unloaded.
    EXPECT_EQ(common().tmpLoader, first);
}

TEST_F(CommonJourney, CopiesLieJustBeneathTheTopOrOnTop) {
    auto source = std::static_pointer_cast<stage::Clip>(shell->node("btn3"));
    // Scale, visibility and frame are set away from their defaults, so a copy that wrongly took
    // them over would fail the checks below.
    source->setPosition(321, 123);
    source->setScaleX(2);
    source->setVisible(false);
    source->showFrame(2);

    auto empty = addClip("empty");
    auto copy = common().CopyItem(source.get(), "piece0", empty.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(names(*empty), std::vector<std::string>{"piece0"});

    auto full = addClip("full");
    addClip("a", full.get());
    addClip("b", full.get());
    common().CopyItem(source.get(), "piece1", full.get());
    // CopyItem puts the copy one place below the topmost child, so between "a" and "b" here. In an
    // empty parent it simply becomes the only child.
    EXPECT_EQ(names(*full), (std::vector<std::string>{"a", "piece1", "b"}));
    common().CopyItemOri(source.get(), "piece2", full.get());
    EXPECT_EQ(names(*full), (std::vector<std::string>{"a", "piece1", "b", "piece2"}));

    // A fresh instance of the same type with the name and position, nothing else.
    auto clip = std::dynamic_pointer_cast<stage::Clip>(copy);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->symbol(), source->symbol());
    EXPECT_EQ(clip->currentFrame(), 1);
    EXPECT_EQ(clip->x(), 321);
    EXPECT_EQ(clip->y(), 123);
    EXPECT_EQ(clip->scaleX(), 1);
    EXPECT_TRUE(clip->visible());
    // The copy's children come from its symbol, so it has as many as the source.
    EXPECT_EQ(clip->childCount(), source->childCount());

    shell->clearLogs();
    EXPECT_EQ(common().CopyItem(nullptr, "piece3", full.get()), nullptr);
    EXPECT_EQ(common().CopyItem(source.get(), "piece4", nullptr), nullptr);
    // A missing source and a missing parent each return null and write one line.
    EXPECT_EQ(shell->trace().size(), 2u);
}

TEST(CommonFilterArray, KeepsEachDistinctValueOnceInOrder) {
    struct Case {
        std::vector<int> in, out;
    } cases[] = {
        {{3, 1, 3, 2, 1}, {3, 1, 2}}, {{}, {}}, {{5}, {5}}, {{2, 2, 2}, {2}}, {{-1, 0, -1, 0, 7}, {-1, 0, 7}},
    };
    // The first occurrence decides the place: 3, 1, 3, 2, 1 becomes 3, 1, 2.
    for (const auto& c : cases) EXPECT_EQ(Common::filterArray(c.in), c.out);

    // Clips compare by identity: two clips of one name stay two.
    auto a = std::make_shared<stage::Clip>(), b = std::make_shared<stage::Clip>();
    a->setName("same");
    b->setName("same");
    EXPECT_EQ(Common::filterArray(std::vector<stage::Node::Ptr>{a, b, a, b}), (std::vector<stage::Node::Ptr>{a, b}));
    // Strings are compared as text, so "3" and "03" both stay although they read as the same
    // number.
    EXPECT_EQ(Common::filterArray(std::vector<std::string>{"3", "03", "3"}), (std::vector<std::string>{"3", "03"}));
}

TEST_F(CommonJourney, DisplayUtilities) {
    auto panel = addClip("panel");
    auto a = addClip("a", panel.get()), b = addClip("b", panel.get()), c = addClip("c", panel.get());
    shell->clearLogs();

    stage::ColorSetting faded;
    faded.multiply.alpha = 0.5;
    faded.add.alpha = 10;
    a->setColorSetting(faded);
    // The colour's own channels are multiplied by 0 and the new colour is added byte by byte,
    // 0x12, 0xA4 and 0xFF. Both alpha values must survive, so a faded clip stays faded.
    common().SetColor(a.get(), 0x12A4FF);
    const auto& ct = a->colorSetting();
    EXPECT_EQ((std::vector<double>{ct.multiply.red, ct.multiply.green, ct.multiply.blue, ct.add.red,
                                   ct.add.green, ct.add.blue, ct.multiply.alpha, ct.add.alpha}),
              (std::vector<double>{0, 0, 0, 0x12, 0xA4, 0xFF, 0.5, 10}));

    common().creatFilter(b.get());
    common().creatFilter(b.get());
    ASSERT_EQ(b->effects().size(), 1u) << "the glow replaces the effects";
    const stage::Glow& g = b->effects()[0];
    EXPECT_EQ(g.color, 0xFF0000u);
    EXPECT_EQ((std::vector<double>{g.alpha, g.blurX, g.blurY, g.strength}), (std::vector<double>{1, 20, 20, 2}));
    EXPECT_EQ(g.quality, 1);
    EXPECT_FALSE(g.inner);
    EXPECT_FALSE(g.knockout);
    common().removFilter(b.get());
    EXPECT_TRUE(b->effects().empty());

    common().SetTop(a.get());
    // The clip moves from index 0 to 2, the last of three children and therefore the top.
    EXPECT_EQ(panel->childAt(2), a);

    // The null in the middle is reported and passed over, and the clip after it is still disabled.
    common().SetArrayEnable(std::vector<std::shared_ptr<stage::Clip>>{a, nullptr, c}, false);
    EXPECT_EQ(shell->trace(), std::vector<std::string>{"mc in setmcenable is null"});
    EXPECT_FALSE(a->takesPointer() || a->childrenTakePointer() || c->takesPointer() || c->childrenTakePointer());
    EXPECT_TRUE(b->takesPointer());
    common().SetMcEnable(a.get(), true);
    EXPECT_TRUE(a->takesPointer() && a->childrenTakePointer());

    auto b3 = shell->clip("btn3"), b4 = shell->clip("btn4");
    common().SetMcsFrame(std::vector<stage::Node::Ptr>{b3, b4}, 2);
    EXPECT_EQ(b3->currentFrame(), 2);
    EXPECT_EQ(b4->currentFrame(), 2);

    b3->setField("pos", stage::Point{11, 22});
    // Moved away first, so the return to the stored position can be seen. The second button has no
    // stored position and must be reported, not moved.
    b3->setPosition(500, 500);
    common().ResetBtnPos(std::vector<stage::Clip*>{b3.get(), b4.get()});
    EXPECT_EQ(b3->x(), 11);
    EXPECT_EQ(b3->y(), 22);
    EXPECT_EQ(shell->trace(), std::vector<std::string>{"ResetBtnPos: btn4 has no pos (skipped)"});

    common().ClearMcChildren(panel.get());
    EXPECT_EQ(panel->childCount(), 0u);
    // Clearing a container that is already empty must be harmless and write nothing.
    common().ClearMcChildren(panel.get());
    EXPECT_TRUE(shell->trace().empty());
}

TEST_F(CommonJourney, NavigationRequestsBubbleToEveryAncestor) {
    auto outer = addClip("outer");
    auto inner = addClip("inner", outer.get());
    std::vector<std::string> heard;
    // The listeners sit on two different ancestors of the clip that sends the requests, its parent
    // and the main root, so both are heard only if the events bubble.
    outer->addListener(Tovrane::CustomEvent::ReturnToIndexEvent, [&](stage::Event& e) {
        EXPECT_TRUE(e.bubbles());
        heard.push_back(e.type());
    });
    shell->host().mainRoot()->addListener(Tovrane::CustomEvent::LoadMovie, [&](stage::Event& e) {
        auto* msg = dynamic_cast<Tovrane::MsgEvent*>(&e);
        // A failed assertion leaves only this listener, not the test. The missing entry in the
        // list then fails the comparison below as well.
        ASSERT_NE(msg, nullptr);
        heard.push_back(msg->field("url"));
        EXPECT_EQ(msg->param().size(), 1u);
    });
    common().Back(inner.get());
    common().LoadGameOrTanmi("game3", inner.get());
    EXPECT_EQ(heard, (std::vector<std::string>{"ReturnToIndexEvent", "game3"}));
    // Neither request touches the sound channel.
    EXPECT_TRUE(shell->sounds().empty());
}
