/*
 * Runs the content builder from end to end on a small volume and checks what it writes, leaves
 * alone, removes and reports. Each fixture keeps its source, output and work directories for the
 * length of a test, so a second build meets what the first one left, and the tests edit a source
 * between builds to see what is made again. Tests that make real sounds need the speech and audio
 * programs and skip themselves where these are not installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "VolumeTestSupport.h"
#include "builder/Process.h"
#include "builder/SoundRecipe.h"
#include "builder/VolumeBuilder.h"
#include "stage/sound/Mp3Info.h"

using namespace builder;
using content_testing::anyLineHas;
using content_testing::joined;
using content_testing::TempDir;

namespace {

struct BuildFixture {
    TempDir content, out, work;

    // A fixture starts from a volume that builds; a test that wants a fault overwrites one of its
    // files afterwards.
    BuildFixture() { content_testing::writeSmallVolume(content); }

    BuildOptions options(bool sounds) const {
        BuildOptions o;
        o.content = content.dir;
        o.out = out.dir;
        o.work = work.dir;
        o.jobs = 2;
        o.makeSounds = sounds;
        return o;
    }
    // Builds; returns the summary and fills `errors` with what the build said.
    BuildSummary build(bool sounds, bool& ok, std::string& errors) const {
        // A new builder is made for each call, so nothing is remembered in memory between builds.
        // Whatever a later build knows of an earlier one comes from the directories.
        VolumeBuilder b(options(sounds));
        std::ostringstream info, err;
        // Both ok and errors are overwritten by each build, so a test can reuse its variables from
        // one build to the next. The info output is dropped.
        ok = b.build(info, err);
        errors = err.str();
        return b.summary();
    }
};

// festival with the volume's voice, sox and lame: what the sounds are made with.
bool toolsInstalled() {
    if (!programExists(SpeechProgram) || !programExists(SpeechSystem) || !programExists("sox") || !programExists("lame"))
        return false;
    TempDir log;
    // The programs can be present without the voice, so festival is asked to load it.
    ProcessResult r = runProcess({SpeechSystem, "--batch", "(voice_" + Voice().name + ")"}, (log.dir / "log").string());
    // The exit code is not enough: festival can stop at an error in its Scheme and still exit with
    // 0, so the output is searched for the word as well.
    return r.started && r.exitCode == 0 && r.output.find("ERROR") == std::string::npos;
}
constexpr const char* NoTools = "festival with the voice cmu_us_slt_arctic_hts, sox or lame is not installed";

}  // namespace

TEST(VolumeBuilder, WritesEachMovieOnceAndAgainOnlyWhenItChanges) {
    BuildFixture f;
    bool ok = false;
    std::string errors;
    BuildSummary first = f.build(false, ok, errors);
    ASSERT_TRUE(ok) << errors;
    EXPECT_EQ(first.movies, 2);
    EXPECT_EQ(first.moviesWritten, 2);
    EXPECT_TRUE(f.out.exists("main.movie"));
    ASSERT_TRUE(f.out.exists("Volume1/lession1/caidan.movie"));
    EXPECT_NE(f.out.read("main.movie").find("Rainbow balloons"), std::string::npos);  // $lesson1.theme
    EXPECT_NE(f.out.read("Volume1/lession1/caidan.movie").find("#2D63FA"), std::string::npos);  // the lesson's icon colour

    // Nothing has changed in the sources, so both movies are still counted as up to date and
    // neither is written.
    BuildSummary again = f.build(false, ok, errors);
    ASSERT_TRUE(ok) << errors;
    EXPECT_EQ(again.moviesWritten, 0);

    std::string lesson = f.content.read("lessons/lesson01.lesson");
    // The 7 is the length of "#2D63FA". If the colour were not in the file, find would return npos
    // and replace would throw, so the test cannot go on with an unchanged lesson.
    lesson.replace(lesson.find("#2D63FA"), 7, "#E60027");
    f.content.write("lessons/lesson01.lesson", lesson);
    BuildSummary changed = f.build(false, ok, errors);
    ASSERT_TRUE(ok) << errors;
    EXPECT_EQ(changed.moviesWritten, 2);  // the menu shows the icon, and so does the home screen
}

TEST(VolumeBuilder, RemovesWhatItMadeBeforeAndNoLongerMakes) {
    BuildFixture f;
    // The added line makes one more movie from a scene the volume already has. Writing the small
    // volume again further down takes the line away.
    f.content.write("lessons/lesson01.lesson", f.content.read("lessons/lesson01.lesson") + "movie extra scene=menu.scene\n");
    bool ok = false;
    std::string errors;
    f.build(false, ok, errors);
    ASSERT_TRUE(ok) << errors;
    ASSERT_TRUE(f.out.exists("Volume1/lession1/extra.movie"));
    // This file lies next to the movie that is about to go. It must survive, because the builder
    // may delete what it made itself and not whatever else it finds in the output directory.
    f.out.write("Volume1/lession1/mine.txt", "not the builder's");
    content_testing::writeSmallVolume(f.content);
    BuildSummary s = f.build(false, ok, errors);
    ASSERT_TRUE(ok) << errors;
    EXPECT_EQ(s.removed, 1);
    EXPECT_FALSE(f.out.exists("Volume1/lession1/extra.movie"));
    EXPECT_TRUE(f.out.exists("Volume1/lession1/mine.txt"));
}

TEST(VolumeBuilder, ABrokenSourceFailsTheBuildNamingItsLineAndWritesNothing) {
    BuildFixture f;
    // The text is given as a variable and is in order; the one fault is size=big on the scene's
    // second line.
    f.content.write("scenes/menu.scene", "symbol Menu class=caidan\n  place title text=\"$theme\" size=big\nend\nroot Menu\n");
    bool ok = true;
    std::string errors;
    BuildSummary s = f.build(false, ok, errors);
    EXPECT_FALSE(ok);
    EXPECT_NE(errors.find("scenes/menu.scene:2: error: size=big is not a number"), std::string::npos) << errors;
    // The movie that uses the scene is named too, at the line that asks for it.
    EXPECT_NE(errors.find("lessons/lesson01.lesson:6: error: movie Volume1/lession1/caidan.movie is not made"),
              std::string::npos)
        << errors;
    // One broken source holds back the whole build, so the output is never a mix of new and
    // missing movies.
    EXPECT_EQ(s.moviesWritten, 0);
    EXPECT_FALSE(f.out.exists("main.movie"));
}

TEST(VolumeBuilder, AFrameSoundThatNoSoundsFileMakesIsAFault) {
    BuildFixture f;
    // A sound's path is taken from the directory of the movie that plays it, so Sounds/Nobody.mp3
    // becomes Volume1/lession1/Sounds/Nobody.mp3. The fault is found although this build makes no
    // sounds.
    f.content.write("scenes/menu.scene", "symbol Menu class=caidan\n  sound 1 Sounds/Nobody.mp3\nend\nroot Menu\n");
    bool ok = true;
    std::string errors;
    f.build(false, ok, errors);
    EXPECT_FALSE(ok);
    EXPECT_NE(errors.find("scenes/menu.scene:2: error: sound Sounds/Nobody.mp3 of Volume1/lession1/caidan.movie is "
                          "Volume1/lession1/Sounds/Nobody.mp3, which no sounds file makes"),
              std::string::npos)
        << errors;
}

TEST(VolumeBuilder, MakesPlayableSoundsOnceTheSameForTheSameRecipe) {
    if (!toolsInstalled()) GTEST_SKIP() << NoTools;
    BuildFixture f;
    bool ok = false;
    std::string errors;
    BuildSummary first = f.build(true, ok, errors);
    ASSERT_TRUE(ok) << errors;
    EXPECT_EQ(first.sounds, 4);
    EXPECT_EQ(first.soundsMade, 4);
    for (const char* mp3 : {"Volume1/Shared/Sounds/Sd_DJ.mp3", "Volume1/Shared/Sounds/Game_Title.mp3",
                            "Volume1/lession1/Sounds/Caidan_Intro.mp3", "Volume1/lession1/Sounds/Game1_Intro.mp3"}) {
        stage::Mp3Info info = stage::readMp3Info(f.out.read(mp3));
        EXPECT_TRUE(info.ok()) << mp3;
        // The limits are wide on purpose: they catch a sound that is almost empty or runs on and
        // on, without depending on the exact pace of the voice.
        EXPECT_GT(info.durationMs, 50) << mp3;
        EXPECT_LT(info.durationMs, 5000) << mp3;
    }
    const std::string title = f.out.read("Volume1/Shared/Sounds/Game_Title.mp3");

    BuildSummary again = f.build(true, ok, errors);
    ASSERT_TRUE(ok) << errors;
    EXPECT_EQ(again.soundsMade, 0);

    // A changed text remakes that sound alone; a fresh build elsewhere gives the same bytes.
    f.content.write("sounds/lesson.sounds", "say Caidan_Intro \"Hi.\"\nsay Game1_Intro \"Play with the $things now.\"\n");
    BuildSummary changed = f.build(true, ok, errors);
    ASSERT_TRUE(ok) << errors;
    EXPECT_EQ(changed.soundsMade, 1);
    // A second fixture has its own empty output and work directories, so every sound is made anew.
    // Equal bytes then show that the file depends on its recipe and not on the place or time of
    // the build.
    BuildFixture fresh;
    fresh.build(true, ok, errors);
    ASSERT_TRUE(ok) << errors;
    EXPECT_EQ(fresh.out.read("Volume1/Shared/Sounds/Game_Title.mp3"), title);
}

TEST(VolumeBuilder, QuotesAndBackslashesInASentenceAreSpokenNotRead) {
    if (!toolsInstalled()) GTEST_SKIP() << NoTools;
    // The same words with and without the marks festival's Scheme would stumble on: a quote,
    // a backslash, a closing bracket. Both are whole sentences, of about the same length.
    BuildFixture f;
    f.content.write("sounds/lesson.sounds",
                    "say Caidan_Intro \"Say \\\"cheese\\\") to the cat, \\\\ then wave.\"\n"
                    "say Game1_Intro \"Say cheese to the cat, then wave.\"\n");
    f.content.write("lessons/lesson01.lesson", "lesson 1\ntheme Rainbow balloons\nset things balloons\n"
                                               "set icon dot{fill=#2D63FA}\nmovie caidan scene=menu.scene\n");
    bool ok = false;
    std::string errors;
    f.build(true, ok, errors);
    ASSERT_TRUE(ok) << errors;
    stage::Mp3Info marked = stage::readMp3Info(f.out.read("Volume1/lession1/Sounds/Caidan_Intro.mp3"));
    stage::Mp3Info plain = stage::readMp3Info(f.out.read("Volume1/lession1/Sounds/Game1_Intro.mp3"));
    ASSERT_TRUE(marked.ok() && plain.ok());
    EXPECT_GT(plain.durationMs, 1500);
    // A sentence cut short at its first quote would be little more than "Say", far below 80% of
    // the plain one. The upper limit of twice the length fails a sentence that goes on much longer
    // than its words.
    EXPECT_GT(marked.durationMs, plain.durationMs * 8 / 10) << "the sentence stopped at a mark";
    EXPECT_LT(marked.durationMs, plain.durationMs * 2);
}

TEST(VolumeBuilder, AVoiceThatFestivalLacksFailsTheBuildAtTheVoiceLine) {
    if (!toolsInstalled()) GTEST_SKIP() << NoTools;
    BuildFixture f;
    std::string volume = f.content.read("volume.txt");
    // The 21 is the length of the voice's name in the volume file. The name put in its place is
    // well formed but not installed, so the fault can show up only when festival is asked for it.
    volume.replace(volume.find("cmu_us_slt_arctic_hts"), 21, "cmu_us_nobody_hts");
    f.content.write("volume.txt", volume);
    bool ok = true;
    std::string errors;
    BuildSummary s = f.build(true, ok, errors);
    EXPECT_FALSE(ok);
    EXPECT_NE(errors.find("volume.txt:2: error: the voice cmu_us_nobody_hts is not installed for festival"),
              std::string::npos)
        << errors;
    EXPECT_EQ(s.soundsMade, 0);
}

TEST(VolumeBuilder, ASpeechRunThatEndsWellButMakesNoWaveIsAFault) {
    if (!toolsInstalled()) GTEST_SKIP() << NoTools;
    // A text2wave that stops in festival's Scheme: it says so and still exits 0, as the real
    // one does. The sound is not made, and the fault names it with what festival said.
    BuildFixture f;
    bool ok = false;
    std::string errors;
    // This build uses the real programs and must succeed. It brings all sounds up to date, so the
    // next one has just the changed sentence to make.
    f.build(true, ok, errors);
    ASSERT_TRUE(ok) << errors;
    TempDir bin;
    bin.write(SpeechProgram, "#!/bin/sh\necho 'SIOD ERROR: stopped'\nexit 0\n");
    // The script has to be executable, or the search along PATH would pass over it.
    std::filesystem::permissions(bin.dir / SpeechProgram, std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.dir.string() + ":" + path).c_str(), 1);
    f.content.write("sounds/lesson.sounds", "say Caidan_Intro \"Hi.\"\nsay Game1_Intro \"Play with the $things now.\"\n");
    // PATH belongs to the whole test process, so it is put back right after this build and before
    // any check.
    BuildSummary s = f.build(true, ok, errors);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.soundsMade, 0);
    EXPECT_NE(errors.find("making Volume1/lession1/Sounds/Game1_Intro.mp3: text2wave made no sound: SIOD ERROR: stopped"),
              std::string::npos)
        << errors;
}
