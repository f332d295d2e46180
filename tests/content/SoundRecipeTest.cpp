#include <gtest/gtest.h>

#include <algorithm>

#include "builder/SoundRecipe.h"

using namespace builder;

namespace {

SoundDef speech(const std::string& words) {
    SoundDef s;
    s.kind = SoundDef::Kind::Speech;
    s.out = "Volume1/lession1/Sounds/Game1_Intro.mp3";
    s.text = words;
    return s;
}

bool anyArgHas(const std::vector<Command>& commands, const std::string& part) {
    for (const Command& c : commands)
        for (const std::string& a : c)
            if (a.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(SoundRecipe, WordsReachTheSpeechProgramThroughAFileNeverTheCommandLine) {
    const SoundWork work{"/w/words.txt", "/w/", "/w/out.mp3"};
    const Voice voice;
    auto commands = soundCommands(speech("-v evil; rm -rf / $(boom)"), voice, work);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0][0], SpeechProgram);
    EXPECT_EQ(commands[1][0], AudioProgram);
    EXPECT_EQ(commands[2][0], EncoderProgram);
    EXPECT_FALSE(anyArgHas(commands, "evil"));
    EXPECT_FALSE(anyArgHas(commands, "boom"));
    auto f = std::find(commands[0].begin(), commands[0].end(), "-f");
    ASSERT_NE(f, commands[0].end());
    EXPECT_EQ(*(f + 1), "/w/words.txt");
    // The volume's voice, its pace and its pitch.
    for (const char* a : {"en-us+f3", "130", "70"}) EXPECT_TRUE(anyArgHas({commands[0]}, a)) << a;
    EXPECT_EQ(commands[2].back(), "/w/out.mp3");
}

TEST(SoundRecipe, EffectsAreBuiltFromTheirTonesAndMixedWhenThereAreSeveral) {
    SoundDef fx;
    fx.kind = SoundDef::Kind::Effect;
    fx.level = -16;
    Tone a;
    a.wave = "pluck";
    a.from = 880;
    a.length = 0.09;
    Tone b;
    b.wave = "noise";
    b.from = 1320;
    b.to = 2000;
    b.exponential = true;
    b.length = 0.05;
    b.at = 0.01;
    fx.tones = {a, b};
    auto commands = soundCommands(fx, Voice(), SoundWork{"", "/w/", "/w/out.mp3"});
    ASSERT_EQ(commands.size(), 4u);  // two tones, the mix, the encoding
    EXPECT_TRUE(anyArgHas({commands[1]}, "whitenoise"));
    EXPECT_TRUE(anyArgHas({commands[1]}, "1320:2000"));
    EXPECT_TRUE(anyArgHas({commands[2]}, "-m"));
    EXPECT_TRUE(anyArgHas({commands[2]}, "-16"));
    // Repeatable: no random seed and no dither in any sox run.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(std::find(commands[i].begin(), commands[i].end(), "-R"), commands[i].end());
        EXPECT_NE(std::find(commands[i].begin(), commands[i].end(), "-D"), commands[i].end());
    }
    fx.tones = {a};
    auto single = soundCommands(fx, Voice(), SoundWork{"", "/w/", "/w/out.mp3"});
    EXPECT_EQ(std::count(single[1].begin(), single[1].end(), "-m"), 0);
}

TEST(SoundRecipe, TheRecipeChangesWithWhatIsSaidAndHowNotWithWhereFilesGo) {
    const Voice voice;
    Voice faster = voice;
    faster.speed = 160;
    EXPECT_EQ(soundRecipe(speech("Hello!"), voice), soundRecipe(speech("Hello!"), voice));
    EXPECT_NE(soundRecipe(speech("Hello!"), voice), soundRecipe(speech("Hello."), voice));
    EXPECT_NE(soundRecipe(speech("Hello!"), voice), soundRecipe(speech("Hello!"), faster));
    SoundDef moved = speech("Hello!");
    moved.out = "Volume1/lession2/Sounds/Game1_Intro.mp3";
    EXPECT_EQ(soundRecipe(speech("Hello!"), voice), soundRecipe(moved, voice));
}
