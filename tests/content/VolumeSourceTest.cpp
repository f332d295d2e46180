/*
 * Checks that readVolume turns a folder of volume, lesson, scene and sound texts into a VolumeDef,
 * and that it reports faults and warnings with file and line. The tests that read a folder fill a
 * fresh TempDir through writeSmallVolume and may then write one file over it. That order matters,
 * since the small volume would otherwise replace the changed file. Expected values repeat the
 * small volume's text, so the two must change together. The word helpers longestSentenceWords and
 * brokenWordPair are also called directly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "VolumeTestSupport.h"
#include "builder/VolumeSource.h"

using namespace builder;
using content_testing::anyLineHas;
using content_testing::joined;
using content_testing::TempDir;

namespace {

// The callback hands each relative path back unchanged, and the expectations use that form, as in
// "sounds/shared.sounds:1:".
bool read(const TempDir& tmp, Diagnostics& diag, VolumeDef& v) {
    return readVolume(tmp.dir, diag, [](const std::string& rel) { return rel; }, v);
}

// Finds a sound by its full output path. The result points into v.sounds, so it must not outlive
// v; it is null when nothing matches, which is why callers assert it before use.
const SoundDef* sound(const VolumeDef& v, const std::string& out) {
    auto it = std::find_if(v.sounds.begin(), v.sounds.end(), [&](const SoundDef& s) { return s.out == out; });
    return it == v.sounds.end() ? nullptr : &*it;
}

}  // namespace

TEST(VolumeSource, LessonsGiveTheirFoldersVariablesMoviesAndSounds) {
    TempDir tmp;
    content_testing::writeSmallVolume(tmp);
    Diagnostics diag;
    VolumeDef v;
    ASSERT_TRUE(read(tmp, diag, v)) << joined(diag.errors());
    EXPECT_EQ(v.voice.name, "cmu_us_slt_arctic_hts");
    EXPECT_DOUBLE_EQ(v.voice.rate, 0.77);
    ASSERT_EQ(v.lessons.size(), 1u);
    // The folder is the into= prefix with the lesson number and a slash added: "Volume1/lession"
    // and 1 give "Volume1/lession1/".
    EXPECT_EQ(v.lessons[0].folder, "Volume1/lession1/");
    // Outside its lesson a variable carries the lesson's number: "set things balloons" in lesson 1
    // becomes lesson1.things.
    EXPECT_EQ(v.globals.at("lesson1.things"), "balloons");
    EXPECT_EQ(v.globals.at("lesson1.theme"), "Rainbow balloons");
    ASSERT_EQ(v.movies.size(), 2u);
    // Found by a variable set in the lesson rather than by index, so the order of the main movie
    // and the menu does not matter.
    auto menu = std::find_if(v.movies.begin(), v.movies.end(), [](const MovieDef& m) { return m.vars.count("things"); });
    ASSERT_NE(menu, v.movies.end());
    EXPECT_EQ(menu->out, "Volume1/lession1/caidan.movie");
    EXPECT_EQ(menu->vars.at("movie"), "caidan");
    EXPECT_EQ(menu->vars.at("lesson"), "1");
    // A colour is keyed by its hex digits read as one number, so #E60027 is found under 0xE60027.
    EXPECT_EQ(v.palette.count(0xE60027), 1u);
}

// Caidan_Intro stands in both the lesson and sounds/lesson.sounds, and the lesson's words must
// win. Game1_Intro stands only in the defaults, where $things must become this lesson's
// "balloons".
TEST(VolumeSource, ALessonsOwnSoundWinsOverTheSharedDefaultAndDefaultsUseItsVariables) {
    TempDir tmp;
    content_testing::writeSmallVolume(tmp);
    Diagnostics diag;
    VolumeDef v;
    ASSERT_TRUE(read(tmp, diag, v)) << joined(diag.errors());
    const SoundDef* intro = sound(v, "Volume1/lession1/Sounds/Caidan_Intro.mp3");
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->text, "Hello! Look at the balloons.");
    EXPECT_EQ(intro->where.file, "lessons/lesson01.lesson");
    const SoundDef* game = sound(v, "Volume1/lession1/Sounds/Game1_Intro.mp3");
    ASSERT_TRUE(game);
    EXPECT_EQ(game->text, "Play with balloons.");
    const SoundDef* dj = sound(v, "Volume1/Shared/Sounds/Sd_DJ.mp3");
    ASSERT_TRUE(dj);
    EXPECT_EQ(dj->kind, SoundDef::Kind::Effect);
    ASSERT_EQ(dj->tones.size(), 2u);
    EXPECT_DOUBLE_EQ(dj->tones[1].at, 0.01);
    EXPECT_DOUBLE_EQ(dj->level, -16);
}

TEST(VolumeSource, LongSentencesAreWarnedAbout) {
    TempDir tmp;
    content_testing::writeSmallVolume(tmp);
    // One sentence of nine words, one over the limit. It is a warning only, so the read must still
    // succeed.
    tmp.write("sounds/shared.sounds", "say Game_Title \"One two three four five six seven eight nine.\"\n");
    Diagnostics diag;
    VolumeDef v;
    EXPECT_TRUE(read(tmp, diag, v)) << joined(diag.errors());
    EXPECT_TRUE(anyLineHas(diag.warnings(), {"sounds/shared.sounds:1:", "more than eight words"}));
    // The count starts again at each full stop: two sentences of four words give 4, not 8.
    EXPECT_EQ(longestSentenceWords("Tap the red paint. Then tap the balloons!"), 4);
    // An apostrophe does not split a word, so "Let's" counts once.
    EXPECT_EQ(longestSentenceWords("Let's try again!"), 3);
}

// The pair comes back as written, capitals included, and an empty result means none was found.
// Punctuation between two equal words makes the repetition a meant one, as in "Up, up" or "it.
// It".
TEST(VolumeSource, BrokenWordPairsAreFoundAndMeantRepetitionIsNot) {
    const struct {
        const char* text;
        const char* pair;
    } cases[] = {
        {"Look at the the sun.", "the the"},
        {"Draw an the tree.", "an the"},
        {"Tap Tap the drum.", "Tap Tap"},
        {"Up, up, up go the balloons!", ""},
        {"Tap it. It moves.", ""},
        {"Buzz, buzz! The bee.", ""},
        {"A big cat.", ""},
        {"Find the a", "the a"},
    };
    for (const auto& c : cases) EXPECT_EQ(builder::brokenWordPair(c.text), c.pair) << c.text;
}

TEST(VolumeSource, FaultsNameTheirFileAndLine) {
    struct Case {
        const char* file;
        const char* text;
        std::vector<std::string> said;
    } cases[] = {
        {"lessons/lesson01.lesson", "theme Lost\nlesson 1\n", {"lessons/lesson01.lesson:1:", "starts with its number"}},
        {"lessons/lesson02.lesson", "lesson 1\ntheme Again\n", {"lesson 1 is described twice"}},
        {"lessons/lesson01.lesson", "lesson 1\n", {"lessons/lesson01.lesson:1:", "has no theme"}},
        {"lessons/lesson01.lesson", "lesson 1\ntheme A\nmovie caidan\n", {":3:", "movie needs a name and a scene"}},
        {"lessons/lesson01.lesson", "lesson 1\ntheme A\nmovie caidan scene=a.scene\nmovie caidan scene=b.scene\n",
         {":4:", "movie caidan is listed twice (first at lessons/lesson01.lesson:3)"}},
        {"lessons/lesson01.lesson", "lesson 1\ntheme A\nwobble\n", {":3:", "unknown statement \"wobble\" in a lesson"}},
        {"lessons/lesson01.lesson", "lesson 1\ntheme A\nsay X\n", {":3:", "say needs a sound name and its words"}},
        {"lessons/lesson01.lesson", "lesson 1\ntheme A\nsay X \"...\"\n", {":3:", "hold no word to say"}},
        {"lessons/lesson01.lesson", "lesson 1\ntheme A\nset things the sun\nsay X \"Look at the $things.\"\n",
         {":4:", "\"the the\" in \"Look at the the sun.\" (a word twice, or an article before an article)"}},
        {"lessons/lesson01.lesson", "lesson 1\ntheme A\nsay X \"Draw a The cat.\"\n", {":3:", "\"a The\""}},
        {"sounds/shared.sounds", "effect A\n  tone buzz 440 1\nend\n", {"sounds/shared.sounds:2:", "unknown wave \"buzz\""}},
        {"sounds/shared.sounds", "effect A\n  tone sine 5 1\nend\n", {":2:", "is not a frequency of 20 to 20000"}},
        {"sounds/shared.sounds", "effect A\n  tone sine 440 0.1 fade=1\nend\n", {":2:", "fade=S (at most half the length)"}},
        {"sounds/shared.sounds", "effect A\n  tone sine 440 1\n", {"sounds/shared.sounds:1:", "effect has no \"end\""}},
        {"sounds/shared.sounds", "effect A\nend\n", {":1:", "effect has no tone"}},
        {"sounds/shared.sounds", "say A \"Hi.\"\nsay A \"Hello.\"\n", {":2:", "is defined twice (first at sounds/shared.sounds:1)"}},
        {"sounds/shared.sounds", "play A\n", {":1:", "unknown statement \"play\" in a sounds file"}},
        {"volume.txt", "voice cmu_us_slt_arctic_hts rate=5\n", {"volume.txt:1:", "\"rate=5\" is not rate=0.5-1.5"}},
        {"volume.txt", "voice cmu_us_slt_arctic_hts speed=130\n", {"volume.txt:1:", "\"speed=130\" is not rate="}},
        {"volume.txt", "voice en-us+f3\n", {"volume.txt:1:", "\"en-us+f3\" is not a festival voice name"}},
        {"volume.txt", "voice slt)(system\n", {"volume.txt:1:", "is not a festival voice name"}},
        {"volume.txt", "voice rate=0.7\n", {"volume.txt:1:", "voice needs a festival voice name"}},
        {"volume.txt", "palette #E60027 red\n", {"volume.txt:1:", "\"red\" is not a colour"}},
        {"volume.txt", "movie main.txt scene=main.scene\n", {"volume.txt:1:", "must end in .movie"}},
        {"volume.txt", "lessons lessons\n", {"volume.txt:1:", "lessons needs the folder"}},
        {"volume.txt", "sounds ../x sounds/shared.sounds\n", {"volume.txt:1:", "sounds needs the output folder"}},
        {"volume.txt", "sounds Volume1/Shared/Sounds sounds/missing.sounds\n", {"volume.txt:1:", "cannot be read"}},
        {"volume.txt", "unknown thing\n", {"volume.txt:1:", "unknown statement \"unknown\" in volume.txt"}},
    };
    // A new folder for each row keeps one row's broken file from spoiling the next.
    for (const auto& c : cases) {
        TempDir tmp;
        content_testing::writeSmallVolume(tmp);
        tmp.write(c.file, c.text);
        Diagnostics diag;
        VolumeDef v;
        EXPECT_FALSE(read(tmp, diag, v)) << c.file << ": " << c.text;
        // Errors are searched, not counted, so a row may cause further ones.
        EXPECT_TRUE(anyLineHas(diag.errors(), c.said)) << c.text << "\ngot:\n" << joined(diag.errors());
    }
}

TEST(VolumeSource, TwoSourcesMakingOneFileIsAFault) {
    TempDir tmp;
    content_testing::writeSmallVolume(tmp);
    tmp.write("volume.txt",
              "movie main.movie scene=main.scene\nmovie main.movie scene=main.scene\nlessons lessons into=Volume1/lession\n");
    Diagnostics diag;
    VolumeDef v;
    EXPECT_FALSE(read(tmp, diag, v));
    EXPECT_TRUE(anyLineHas(diag.errors(), {"volume.txt:2:", "main.movie is made twice (also at volume.txt:1)"}));
}
