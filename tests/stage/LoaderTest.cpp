/*
 * Drives MovieLoader through a Stage built over a temporary application folder. A call to load()
 * only queues a request; the next st->tick() delivers it, and the loader then sends Complete or
 * Failed, which the fixture counts. The tests read the outcome from those counters, from
 * content(), and from the trace and sound logs, which are emptied as they are read. The cases
 * cover refused paths and links, loads replaced or dropped before the tick, and what unloading
 * must stop and release.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "stage/movie/MovieLoader.h"

using namespace stage;

namespace {

// Adds nothing to Clip; its distinct type lets a dynamic_cast show that the root symbol's "class"
// was bound through the stage's class table.
class Screen : public Clip {
public:
    explicit Screen(const ClipInit& init) : Clip(init) {}
};

// Kid has four frames, so it keeps moving after the load, and its sound sits on frame 2, one tick
// after it appears at frame 1. The sound path is relative to the movie's folder: in lesson1/ it
// becomes lesson1/Sounds/pop.mp3.
const char* kScreen = R"({"format": 2, "stage": {"width": 1280, "height": 720, "fps": 60}, "root": "Main",
  "symbols": {
    "Main": {"class": "Screen", "variant": 4, "frames": 3,
             "layers": [[{"frame": 1, "place": {"name": "kid", "symbol": "Kid", "x": 10}}]]},
    "Kid": {"frames": 4, "sounds": {"2": "Sounds/pop.mp3"}}
  }})";

// Members are destroyed in reverse order: the loader reference goes first, then the stage, and the
// temporary folder last, so the files outlast what reads them.
struct LoaderFixture : ::testing::Test {
    testing_support::TempApp app;
    std::unique_ptr<Stage> st;
    std::shared_ptr<MovieLoader> loader;
    int completions = 0;
    int failures = 0;

    void SetUp() override {
        app.write("lesson1/screen.movie", kScreen);
        app.write("lesson1/Sounds/pop.mp3", testing_support::fakeMp3(200));
        st = testing_support::makeStage(app.dir.string());
        st->classes().add<Screen>("Screen");
        loader = std::make_shared<MovieLoader>(*st);
        loader->addListener(events::Complete, [this](Event&) { ++completions; });
        loader->addListener(events::Failed, [this](Event&) { ++failures; });
        // The root now shares ownership of the loader with the fixture; a test that wants the
        // loader gone has to drop both references.
        st->root()->addChild(loader);
    }
};

}  // namespace

TEST_F(LoaderFixture, CompletesAtTheNextTickWithTheBoundRoot) {
    loader->load("lesson1/screen.movie");
    EXPECT_TRUE(loader->loading());
    EXPECT_EQ(loader->content(), nullptr);
    st->tick();
    EXPECT_EQ(completions, 1);
    auto root = loader->content();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(dynamic_cast<Screen*>(root.get()), nullptr);
    EXPECT_EQ(root->variant(), 4);
    EXPECT_EQ(root->childByName("kid")->x(), 10);
    EXPECT_EQ(root->stage(), st.get());
    EXPECT_TRUE(st->trace().take().empty());
}

TEST_F(LoaderFixture, BrokenOrRefusedPathsNeverCompleteAndSayWhy) {
    struct Case {
        const char* path;
        const char* said;
    } cases[] = {
        {"lesson1/missing.movie", "cannot read"},
        {"../outside.movie", "refused"},
        {"/etc/passwd", "refused"},
        {"lesson1/../../x.movie", "refused"},
        {"", "refused"},
    };
    for (auto& c : cases) {
        loader->load(c.path);
        EXPECT_FALSE(loader->failed());
        // Zeroed after load(): a Failed event sent from inside load() itself would be wiped here,
        // and the count of 1 below would not be reached.
        failures = 0;
        st->tick();
        st->tick();
        EXPECT_EQ(completions, 0) << c.path;
        EXPECT_EQ(failures, 1) << c.path << ": said once, at the tick that delivers loads";
        EXPECT_TRUE(loader->failed()) << c.path;
        EXPECT_FALSE(loader->loading()) << c.path;
        EXPECT_EQ(loader->content(), nullptr);
        auto trace = st->trace().take();
        ASSERT_EQ(trace.size(), 1u) << c.path;
        EXPECT_NE(trace[0].find(c.said), std::string::npos) << trace[0];
    }
    app.write("lesson1/bad.movie", "{\"format\": 2, \"root\": ");
    failures = 0;
    loader->load("lesson1/bad.movie");
    st->tick();
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(st->trace().take().size(), 1u);
    // A load abandoned by unloading says nothing.
    failures = 0;
    loader->load("lesson1/missing.movie");
    loader->unload();
    st->tick();
    EXPECT_EQ(failures, 0);
}

TEST_F(LoaderFixture, LinksThatLeadOutOfTheFolderAreRefused) {
    testing_support::TempApp outside;
    outside.write("lesson9/screen.movie", kScreen);
    outside.write("screen.movie", kScreen);
    std::filesystem::create_symlink("screen.movie", app.dir / "lesson1/same.movie");
    std::filesystem::create_symlink(outside.dir / "screen.movie", app.dir / "lesson1/linked.movie");
    // Here the folder itself is the link, and the requested path lesson9/screen.movie has no ".."
    // in it, so the refusal must come from following links and not from the text of the path.
    std::filesystem::create_symlink(outside.dir / "lesson9", app.dir / "lesson9");
    loader->load("lesson1/same.movie");
    st->tick();
    EXPECT_EQ(completions, 1) << "a link inside the folder is followed";
    for (const char* path : {"lesson1/linked.movie", "lesson9/screen.movie"}) {
        failures = 0;
        loader->load(path);
        st->tick();
        EXPECT_EQ(failures, 1) << path;
        EXPECT_EQ(st->trace().take(),
                  std::vector<std::string>{std::string("movie ") + path +
                                           ": cannot read: a link leads out of the application folder"});
    }
    EXPECT_EQ(completions, 1);
}

TEST_F(LoaderFixture, PathsMayLeaveAFolderAndComeBack) {
    // Depth below the application folder goes 1, 0, 1 here, so the path stays inside;
    // lesson1/../../x.movie in the refused cases goes 1, 0, -1.
    loader->load("lesson1/../lesson1/./screen.movie");
    st->tick();
    EXPECT_EQ(completions, 1);
}

TEST_F(LoaderFixture, LoadCompletingAfterItsContainerWasClearedIsDropped) {
    loader->load("lesson1/screen.movie");
    std::weak_ptr<MovieLoader> weak = loader;
    st->root()->removeAllChildren();
    loader.reset();
    // Both owners have let go, so an expired pointer proves that the queued load holds no strong
    // reference to its loader.
    EXPECT_TRUE(weak.expired());
    st->tick();
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(st->trace().take().empty());
}

TEST_F(LoaderFixture, LoadCompletingOffDisplayStillCompletes) {
    loader->load("lesson1/screen.movie");
    st->root()->removeAllChildren();  // the loader is still held here
    st->tick();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(loader->content()->stage(), nullptr);
}

TEST_F(LoaderFixture, SecondLoadReplacesTheFirstAndUnloadAbandonsALoad) {
    app.write("lesson1/other.movie", R"({"format":2,"root":"O","symbols":{"O":{"frames":1}}})");
    loader->load("lesson1/screen.movie");
    loader->load("lesson1/other.movie");
    st->tick();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(loader->content()->symbol()->id, "O");
    loader->load("lesson1/screen.movie");
    loader->unload();
    st->tick();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(loader->childCount(), 0u);
}

TEST_F(LoaderFixture, UnloadEndsTimelinesAndFrameSounds) {
    loader->load("lesson1/screen.movie");
    st->tick();
    auto root = loader->content();
    auto kid = std::static_pointer_cast<Clip>(root->childByName("kid"));
    st->tick();  // kid enters frame 2 and its sound starts
    ASSERT_EQ(kid->currentFrame(), 2);
    auto log = st->sound().takeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, SoundLogEntry::Kind::Start);
    EXPECT_EQ(log[0].path, "lesson1/Sounds/pop.mp3");
    loader->unload();
    EXPECT_FALSE(kid->isPlaying());
    EXPECT_FALSE(root->isPlaying());
    EXPECT_EQ(loader->content(), nullptr);
    log = st->sound().takeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, SoundLogEntry::Kind::Stop);
    for (int i = 0; i < 400; ++i) st->tick();
    EXPECT_TRUE(st->sound().takeLog().empty());  // never completes after the stop
}

TEST_F(LoaderFixture, UnloadStopsTheMovieWhereverItsClipsWereMoved) {
    loader->load("lesson1/screen.movie");
    st->tick();
    auto root = loader->content();
    auto host = std::make_shared<Clip>();
    st->root()->addChild(host);
    host->addChild(root);  // as a menu moves a loaded screen into its host
    auto kid = std::static_pointer_cast<Clip>(root->childByName("kid"));
    // The copy is made by the test and sits outside the loaded root, yet unloading the movie has
    // to stop it as well.
    auto copy = std::static_pointer_cast<Clip>(kid->freshInstance());
    host->addChild(copy);
    st->tick();
    loader->unload();
    int kidFrame = kid->currentFrame(), copyFrame = copy->currentFrame();
    // Two ticks cannot bring a looping four-frame clip back to the frame it left, so equal numbers
    // mean it stood still.
    st->tick();
    st->tick();
    EXPECT_EQ(kid->currentFrame(), kidFrame);
    EXPECT_EQ(copy->currentFrame(), copyFrame);
    EXPECT_FALSE(root->isPlaying());
    EXPECT_FALSE(st->lastTickBusy());
}

TEST_F(LoaderFixture, ManyLoadsAndUnloadsKeepNothingAlive) {
    std::weak_ptr<Clip> first;
    for (int i = 0; i < 200; ++i) {
        loader->load("lesson1/screen.movie");
        st->tick();
        // The temporary returned by content() dies with this statement, and the weak reference
        // cannot keep the first movie alive.
        if (i == 0) first = loader->content();
        loader->unload();
    }
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(st->loadsPending());
}
