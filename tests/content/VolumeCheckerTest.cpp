/*
 * Runs the volume checker on small apps written to a temporary directory and compares the gaps it
 * reports for one movie with those expected. Movies are assembled as JSON text from a few ready
 * symbols, while the fixture registers what each class needs of its movie, so a test can break a
 * single frame count, label, sound or position and see what is said. Every query makes a new
 * checker that reads the files again, which lets a test rewrite a movie and ask once more. Later
 * tests also have the movies shown, to judge their buttons and what their code reports.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ContentTestSupport.h"
#include "checker/VolumeChecker.h"
#include "stage/movie/ClassRegistry.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Stage.h"

using namespace checker;
using content_testing::TempDir;

namespace {

// The file name matters: a movie called tanmi1 is expected to bind its root to the class tanmi1,
// and a test below puts the same content under another name to get a gap.
const char* kScreenFile = "Volume1/lession1/tanmi1.movie";

// Shapes: a full square of 100 units, a small one of 40, and a ring with a hole.
const char* kShapes = R"("shapes": {
  "big": {"svg": "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-50 -50 100 100'><rect x='-50' y='-50' width='100' height='100' fill='#E60027'/></svg>"},
  "small": {"svg": "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-20 -20 40 40'><rect x='-20' y='-20' width='40' height='40' fill='#E60027'/></svg>"},
  "ring": {"svg": "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-50 -50 100 100'><circle r='44' fill='none' stroke='#3A2E39' stroke-width='10'/></svg>"}
})";

// The root layers are passed as layers joined by commas, without the outer brackets. Extra symbols
// go in right after the last ready one, so that text must begin with a comma. The root is always
// variant 3; a test that wants another one edits the finished text.
std::string movie(const std::string& rootClass, const std::string& rootLayers, const std::string& moreSymbols = "") {
    return R"({"format": 2, "root": "Root", "symbols": {
      "Root": {"class": ")" +
           rootClass + R"(", "variant": 3, "layers": [)" + rootLayers + R"(]},
      "Two": {"frames": 2, "actions": {"1": "stop", "2": "stop"}, "layers": [[{"frame": 1, "place": {"shape": "big"}}]]},
      "One": {"layers": [[{"frame": 1, "place": {"shape": "big"}}]]},
      "Panel": {"layers": [[{"frame": 1, "place": {"name": "txt", "text": {"text": "hi"}}}]]},
      "Anim": {"frames": 5, "labels": {"lb1": 3}}
      )" + moreSymbols +
           R"(}, )" + kShapes + "}";
}

// Gives one whole layer with a single placement on frame 1. Nothing is escaped, so names must be
// free of quotes and backslashes.
std::string place(const std::string& name, const std::string& symbol, int x, int y) {
    return R"([{"frame": 1, "place": {"name": ")" + name + R"(", "symbol": ")" + symbol + R"(", "x": )" +
           std::to_string(x) + R"(, "y": )" + std::to_string(y) + "}}]";
}

struct CheckerFixture {
    TempDir app;
    Tovrane::RequirementRegistry needs;
    // The class names a movie may use. A name that is not here counts as unknown, which is how a
    // typing slip is found.
    std::vector<std::string> registered{"tanmi1", "tanmi2", "wrong"};
    // While this is off the movies are read but not shown, so tests about declared needs get no
    // gaps about button size or position.
    bool buttons = false;

    CheckerFixture() {
        needs.add("tanmi1", [](int variant, Tovrane::MovieNeeds& n) {
            Tovrane::NeededObject intro;
            intro.path = "btnIntro";
            intro.minFrames = 2;
            Tovrane::NeededObject text;
            // A path steps through named clips: this is the object txt inside the one called
            // panel.
            text.path = "panel/txt";
            text.textField = true;
            Tovrane::NeededObject anim;
            anim.path = "mc";
            anim.labels = {"lb1"};
            n.objects = {intro, text, anim};
            // Sound paths start from the movie's directory, so for a movie in Volume1/lession1 the
            // second one leads to Volume1/Shared/Sounds.
            if (variant == 3) n.sounds = {"Sounds/TanMi1_Intro.mp3", "../Shared/Sounds/TanMi_Title.mp3"};
        });
        needs.add("wrong", [](int, Tovrane::MovieNeeds& n) {
            // With no path set, the need is about the symbol that carries the class, and it is
            // reported under that symbol's name.
            Tovrane::NeededObject self;
            self.minFrames = 82;
            n.objects = {self};
        });
    }

    // The gaps found for one file.
    std::vector<std::string> gapsOf(const std::string& file) {
        CheckOptions o;
        o.app = app.dir;
        // The checker gets a pointer to the fixture's registry, which therefore has to outlive it.
        o.requirements = &needs;
        o.checkButtons = buttons;
        auto names = registered;
        // The lambda holds its own copy of the names and does not refer to the fixture. Each name
        // is bound to a plain Clip, since these tests need the classes to exist and not to do
        // anything.
        o.registerClasses = [names](stage::ClassRegistry& r) {
            for (const auto& n : names) r.add(n, [](const stage::ClipInit& init) { return std::make_shared<stage::Clip>(init); });
        };
        VolumeChecker c(o);
        std::vector<std::string> out;
        // An almost empty app also lacks many expected movies, such as main.movie, and each of
        // those is a gap of its own, so the list is narrowed to the file asked for.
        for (const Gap& g : c.run())
            if (g.file == file) out.push_back(g.text());
        return out;
    }
};

// Holds every object tanmi1 needs, but not the two sounds it asks for as variant 3. Those come
// from writeSounds, so a test can leave them out.
const std::string kGoodScreen = movie("tanmi1", place("btnIntro", "Two", 80, 80) + "," + place("panel", "Panel", 400, 300) + "," +
                                                    place("mc", "Anim", 0, 0));

void writeSounds(const TempDir& app) {
    app.write("Volume1/lession1/Sounds/TanMi1_Intro.mp3", content_testing::silentMp3());
    app.write("Volume1/Shared/Sounds/TanMi_Title.mp3", content_testing::silentMp3());
}

}  // namespace

TEST(VolumeChecker, AMovieThatHoldsWhatItsClassDeclaresHasNoGap) {
    CheckerFixture f;
    f.app.write(kScreenFile, kGoodScreen);
    writeSounds(f.app);
    EXPECT_TRUE(f.gapsOf(kScreenFile).empty()) << content_testing::joined(f.gapsOf(kScreenFile));
}

TEST(VolumeChecker, EachDeclaredNeedThatIsNotMetIsOneGap) {
    CheckerFixture f;
    // btnIntro has one frame, the panel has no text field, the clip lacks its label, no sounds.
    f.app.write(kScreenFile, movie("tanmi1", place("btnIntro", "One", 80, 80) + "," + place("panel", "One", 400, 300) + "," +
                                                 place("mc", "Two", 0, 0)));
    auto gaps = f.gapsOf(kScreenFile);
    // The whole list is compared, order included. It runs btnIntro, mc, panel/txt, while the class
    // declares the panel's text before mc, so the gaps come sorted and not in the order of
    // declaration.
    std::vector<std::string> expected = {
        "Volume1/lession1/tanmi1.movie: btnIntro: needs at least 2 frames, has 1",
        "Volume1/lession1/tanmi1.movie: mc: frame label \"lb1\" missing",
        "Volume1/lession1/tanmi1.movie: panel/txt: missing",
        "Volume1/lession1/tanmi1.movie: sound: Volume1/Shared/Sounds/TanMi_Title.mp3 missing",
        "Volume1/lession1/tanmi1.movie: sound: Volume1/lession1/Sounds/TanMi1_Intro.mp3 missing",
    };
    EXPECT_EQ(gaps, expected);
}

TEST(VolumeChecker, NeedsFollowTheVariantAndSoundsMustPlay) {
    CheckerFixture f;
    std::string screen = kGoodScreen;
    // The 12 is the length of the text "variant": 3 with its quotes, colon and space.
    screen.replace(screen.find("\"variant\": 3"), 12, "\"variant\": 4");
    f.app.write(kScreenFile, screen);
    EXPECT_TRUE(f.gapsOf(kScreenFile).empty());  // variant 4 asks for no sounds
    f.app.write(kScreenFile, kGoodScreen);
    writeSounds(f.app);
    // The file exists and even begins like an MP3 with a tag, but it has no audio frames, so a
    // check for presence or for the first bytes would let it through.
    f.app.write("Volume1/Shared/Sounds/TanMi_Title.mp3", "ID3 but no audio at all, just some words of text here...........");
    auto gaps = f.gapsOf(kScreenFile);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_NE(gaps[0].find("Volume1/Shared/Sounds/TanMi_Title.mp3 is not a playable MP3"), std::string::npos) << gaps[0];
}

TEST(VolumeChecker, ClassBindingsAreCheckedWithTheRegisteredClasses) {
    CheckerFixture f;
    writeSounds(f.app);
    // A typing slip in a content class, and a screen bound to the wrong controller.
    f.app.write(kScreenFile, movie("tanmi1",
                                   place("btnIntro", "Two", 80, 80) + "," + place("panel", "Panel", 400, 300) + "," +
                                       place("mc", "Anim", 0, 0) + "," + place("w", "Slip", 0, 0),
                                   R"(, "Slip": {"class": "wrnog"})"));
    auto gaps = f.gapsOf(kScreenFile);
    // Exactly one gap: the rest of the screen is complete and the sounds are there, so the
    // misspelt class is reported once and brings no further complaints with it.
    ASSERT_EQ(gaps.size(), 1u) << content_testing::joined(gaps);
    EXPECT_NE(gaps[0].find("unknown class \"wrnog\""), std::string::npos) << gaps[0];
    // The content is a complete tanmi1 screen; only its file name says tanmi2.
    f.app.write("Volume1/lession1/tanmi2.movie", kGoodScreen);
    auto wrong = f.gapsOf("Volume1/lession1/tanmi2.movie");
    EXPECT_TRUE(content_testing::anyLineHas(wrong, {"the root is bound to class \"tanmi1\", not to \"tanmi2\""}))
        << content_testing::joined(wrong);
}

TEST(VolumeChecker, ContentClassesAreCheckedWhereverTheyArePlaced) {
    CheckerFixture f;
    writeSounds(f.app);
    // Mark is defined but no layer places it. Its class needs 82 frames, and the 10 it has are
    // reported all the same, so the check goes through the symbols and not just through what is on
    // the stage.
    f.app.write(kScreenFile, movie("tanmi1",
                                   place("btnIntro", "Two", 80, 80) + "," + place("panel", "Panel", 400, 300) + "," +
                                       place("mc", "Anim", 0, 0),
                                   R"(, "Mark": {"class": "wrong", "frames": 10})"));
    EXPECT_EQ(f.gapsOf(kScreenFile),
              std::vector<std::string>{"Volume1/lession1/tanmi1.movie: symbol Mark: needs at least 82 frames, has 10"});
}

TEST(VolumeChecker, FrameSoundsMustExistAndFeedbackClipsMustEndStillWithTheirSoundsPlayedOut) {
    CheckerFixture f;
    const char* clip = "Volume1/Shared/Movies/dui1.movie";
    // Three faults at once: 12 frames are too few, the last frame has no stop, and the sound does
    // not exist. From Volume1/Shared/Movies the path ../Sounds leads to Volume1/Shared/Sounds.
    f.app.write(clip, R"({"format": 2, "root": "C", "symbols": {"C": {"frames": 12, "sounds": {"2": "../Sounds/Yay.mp3"}}}})");
    auto gaps = f.gapsOf(clip);
    std::vector<std::string> expected = {
        "Volume1/Shared/Movies/dui1.movie: -: a feedback clip plays 0.5 to 3 s (30 to 180 frames), this one has 12",
        "Volume1/Shared/Movies/dui1.movie: -: a feedback clip stops on its last frame (frame 12 has no stop)",
        "Volume1/Shared/Movies/dui1.movie: symbol C frame 2: Volume1/Shared/Sounds/Yay.mp3 missing",
    };
    EXPECT_EQ(gaps, expected);
    // 40 frames of audio play 1.04 s. The clip goes when it shows frame 90, 1.47 s after frame 2
    // and 0.83 s after frame 40: a sound from frame 2 ends in time, one from frame 40 does not.
    f.app.write(clip, R"({"format": 2, "root": "C", "symbols": {"C": {"frames": 90, "actions": {"90": "stop"}, "sounds": {"2": "../Sounds/Yay.mp3"}}}})");
    f.app.write("Volume1/Shared/Sounds/Yay.mp3", content_testing::silentMp3(40));
    EXPECT_TRUE(f.gapsOf(clip).empty()) << content_testing::joined(f.gapsOf(clip));
    // Thirty frames are half a second, so 60 pass in one. From frame 40 to frame 90 are 50 frames
    // or 0.83 s, less than the 1.04 s of sound; from frame 2 there are 88 frames or 1.47 s, which
    // is enough.
    f.app.write(clip, R"({"format": 2, "root": "C", "symbols": {"C": {"frames": 90, "actions": {"90": "stop"}, "sounds": {"40": "../Sounds/Yay.mp3"}}}})");
    EXPECT_EQ(f.gapsOf(clip), std::vector<std::string>{
                                  "Volume1/Shared/Movies/dui1.movie: symbol C frame 40: Volume1/Shared/Sounds/Yay.mp3 plays "
                                  "1.04 s and is cut off when the clip ends 0.83 s later (make the clip longer or start the "
                                  "sound earlier)"});
}

TEST(VolumeChecker, BrokenAndMissingMoviesAreGapsNotCrashes) {
    CheckerFixture f;
    // The JSON breaks off after a key. The checker has to report it as the file's single gap and
    // carry on.
    f.app.write(kScreenFile, "{\"format\": 2, \"root\": ");
    auto gaps = f.gapsOf(kScreenFile);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_NE(gaps[0].find("not JSON"), std::string::npos) << gaps[0];
    // Neither this movie nor the one below was ever written, so the checker must hold its own list
    // of expected movies; going by the files it finds could not reveal them.
    EXPECT_EQ(f.gapsOf("main.movie"), std::vector<std::string>{"main.movie: -: the movie is missing"});
    EXPECT_EQ(f.gapsOf("Volume1/lession20/baobao.movie"),
              std::vector<std::string>{"Volume1/lession20/baobao.movie: -: the movie is missing"});
}

TEST(VolumeChecker, ButtonsMustBeBigWholeInsideTheSafeAreaAndInTheirUsualPlace) {
    CheckerFixture f;
    f.buttons = true;
    // Builds a complete screen where just the intro button's symbol and the horizontal places of
    // both buttons vary. The return button is the 100-unit square with its middle at y 640, so its
    // top is at 590.
    auto buttons = [](const std::string& introSymbol, int introX, int returnX) {
        return movie("tanmi1", place("btnIntro", introSymbol, introX, 80) + "," + place("panel", "Panel", 400, 300) + "," +
                                   place("mc", "Anim", 0, 0) + "," + place("btnReturn", "One", returnX, 640),
                     R"(, "Small": {"frames": 2, "actions": {"1": "stop"}, "layers": [[{"frame": 1, "place": {"shape": "small"}}]]},
                        "Ring": {"frames": 2, "actions": {"1": "stop"}, "layers": [[{"frame": 1, "place": {"shape": "ring"}}]]})");
    };
    writeSounds(f.app);
    f.app.write("Volume1/lession1/tanmi1.movie", buttons("Two", 80, 80));
    f.app.write("Volume1/lession2/tanmi1.movie", buttons("Two", 80, 80));
    // A return button with its middle at 300 has its left edge at 250. The first two lessons have
    // it at 80 - 50 = 30, and that shared place is what this screen is measured against. Its intro
    // button is 40 units wide, below the 64 a child needs.
    f.app.write("Volume1/lession3/tanmi1.movie", buttons("Small", 80, 300));
    // The ring is 44 units in radius with a 10-unit stroke and no fill, so it has a hole of 39
    // units around its middle where a tap meets nothing. A return button with its middle at 20
    // starts at -30, past the stage's edge.
    f.app.write("Volume1/lession4/tanmi1.movie", buttons("Ring", 80, 20));
    EXPECT_TRUE(f.gapsOf("Volume1/lession1/tanmi1.movie").empty()) << content_testing::joined(f.gapsOf("Volume1/lession1/tanmi1.movie"));
    auto three = f.gapsOf("Volume1/lession3/tanmi1.movie");
    EXPECT_TRUE(content_testing::anyLineHas(three, {"btnIntro: is 40 x 40 stage units; a child needs at least 64 x 64"}))
        << content_testing::joined(three);
    EXPECT_TRUE(content_testing::anyLineHas(three, {"btnReturn: sits at 250,590 (100 wide), where the other screens have it at 30,590"}))
        << content_testing::joined(three);
    auto four = f.gapsOf("Volume1/lession4/tanmi1.movie");
    EXPECT_TRUE(content_testing::anyLineHas(four, {"btnIntro: a tap at", "falls through"})) << content_testing::joined(four);
    EXPECT_TRUE(content_testing::anyLineHas(four, {"btnReturn: reaches into the 24 units at the stage's edge"}))
        << content_testing::joined(four);
}

namespace {

// A controller that, once on display, says what its movie lacks, as a mechanic does.
class Talker : public stage::Clip {
public:
    // The listener waits for the Added event because a clip has no stage while it is being
    // constructed, and it still checks for one before it writes. The line goes to the stage's
    // trace, where the checker picks it up.
    explicit Talker(const stage::ClipInit& init) : stage::Clip(init) {
        addListener(stage::events::Added, [this](stage::Event&) {
            if (stage()) stage()->trace().write("Click_SwitchV2 in Volume1/lession1/tanmi1.movie: no object \"btn9\"");
        });
    }
};

}  // namespace

TEST(VolumeChecker, WhatTheCodeSaysOfAMovieShownAtRestIsAGap) {
    CheckerFixture f;
    writeSounds(f.app);
    f.app.write(kScreenFile, kGoodScreen);
    f.buttons = true;
    // The same movie with plain clips must give no such report, so the one found below can come
    // from the Talker alone.
    const auto quiet = f.gapsOf(kScreenFile);
    EXPECT_FALSE(content_testing::anyLineHas(quiet, {"its code reports"})) << content_testing::joined(quiet);

    // The options are filled in by hand because the fixture's own query binds every name to a
    // plain Clip. Button checks stay at their default, which has the movie shown, and the Talker
    // needs to be on a stage to speak.
    CheckOptions o;
    o.app = f.app.dir;
    o.requirements = &f.needs;
    o.registerClasses = [](stage::ClassRegistry& r) {
        r.add("tanmi1", [](const stage::ClipInit& init) { return std::make_shared<Talker>(init); });
        for (const char* n : {"tanmi2", "wrong"})
            r.add(n, [](const stage::ClipInit& init) { return std::make_shared<stage::Clip>(init); });
    };
    VolumeChecker c(o);
    std::vector<std::string> lines;
    for (const Gap& g : c.run())
        if (g.file == kScreenFile) lines.push_back(g.text());
    EXPECT_TRUE(content_testing::anyLineHas(
        lines, {"tanmi1.movie: -: its code reports: Click_SwitchV2 in Volume1/lession1/tanmi1.movie: no object \"btn9\""}))
        << content_testing::joined(lines);
}
