/*
 * Checks the command lines and the recipe that are made from a SoundDef, a Voice and the working
 * paths in a SoundWork; the commands are only inspected, not run. Speech becomes three commands:
 * synthesis, audio processing and encoding. An effect gets one audio command per tone, a mix when
 * there are several, and then the encoding. The tests index into that order, so adding or moving a
 * step means changing the indices here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "builder/SoundRecipe.h"

using namespace builder;

namespace {

// A fixed speech sound in which only the words vary, so two recipes can differ only by what a test
// changes.
SoundDef speech(const std::string& words) {
    SoundDef s;
    s.kind = SoundDef::Kind::Speech;
    s.out = "Volume1/lession1/Sounds/Game1_Intro.mp3";
    s.text = words;
    return s;
}

// Looks for part inside every argument, program names included. Callers wrap a single command in
// braces, as {commands[1]}, to search one step alone.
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
    // Shell words, a Scheme string's end and escape, and an expression of festival's own.
    for (const char* words : {"-v evil; rm -rf / $(boom)", "Say \"hi\") (system \"boom\") (\"", "A back\\slash\\\" boom"}) {
        auto commands = soundCommands(speech(words), voice, work);
        ASSERT_EQ(commands.size(), 3u);
        EXPECT_EQ(commands[0][0], SpeechProgram);
        EXPECT_EQ(commands[1][0], AudioProgram);
        EXPECT_EQ(commands[2][0], EncoderProgram);
        EXPECT_FALSE(anyArgHas(commands, "evil")) << words;
        EXPECT_FALSE(anyArgHas(commands, "boom")) << words;
        EXPECT_FALSE(anyArgHas(commands, "hi")) << words;
        // The file is the last argument, which text2wave reads as plain text.
        EXPECT_EQ(commands[0].back(), "/w/words.txt");
        // The encoder writes to the path given in SoundWork, not to the sound's own out.
        EXPECT_EQ(commands[2].back(), "/w/out.mp3");
    }
}

TEST(SoundRecipe, TheVoiceIsChosenAndPacedByExpressionsOfItsNameAndRateOnly) {
    Voice voice;
    voice.name = "cmu_us_slt_arctic_hts";
    voice.rate = 0.77;
    auto commands = soundCommands(speech("Hello!"), voice, SoundWork{"/w/words.txt", "/w/", "/w/out.mp3"});
    const Command expected{SpeechProgram,
                           "-eval",
                           "(voice_cmu_us_slt_arctic_hts)",
                           "-eval",
                           "(set! hts_engine_params (append hts_engine_params (list (list \"-r\" 0.77))))",
                           "-o",
                           "/w/speech.wav",
                           "/w/words.txt"};
    // Compares the whole command, so the order of arguments counts, and so does the rate's text:
    // 0.77, not 0.770000 as std::to_string would print it.
    EXPECT_EQ(commands[0], expected);
    // The same two expressions without their -eval flags.
    EXPECT_EQ(voiceExpressions(voice), (Command{expected[2], expected[4]}));
    // Its own pitch: nothing after the synthesiser moves it (the chain only cuts, levels and pads).
    for (const char* a : {"pitch", "bend", "speed", "tempo"}) EXPECT_FALSE(anyArgHas({commands[1]}, a)) << a;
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
    // Tone b's two ends, from and to, reach the audio program as one range.
    EXPECT_TRUE(anyArgHas({commands[1]}, "1320:2000"));
    EXPECT_TRUE(anyArgHas({commands[2]}, "-m"));
    EXPECT_TRUE(anyArgHas({commands[2]}, "-16"));
    // Repeatable: no random seed and no dither in any sox run.
    for (std::size_t i = 0; i < 3; ++i) {
        // The loop covers the two tones and the mix; commands[3] is the encoder and takes other
        // options.
        EXPECT_NE(std::find(commands[i].begin(), commands[i].end(), "-R"), commands[i].end());
        EXPECT_NE(std::find(commands[i].begin(), commands[i].end(), "-D"), commands[i].end());
    }
    fx.tones = {a};
    auto single = soundCommands(fx, Voice(), SoundWork{"", "/w/", "/w/out.mp3"});
    // One tone leaves nothing to mix. std::count compares whole arguments, so a longer one that
    // merely contains -m does not count.
    EXPECT_EQ(std::count(single[1].begin(), single[1].end(), "-m"), 0);
}

TEST(SoundRecipe, TheRecipeChangesWithWhatIsSaidAndHowNotWithWhereFilesGo) {
    const Voice voice;
    Voice faster = voice;
    // Differs from the voice only as long as the default rate is not 0.9; the name set below
    // depends on the default in the same way.
    faster.rate = 0.9;
    Voice other = voice;
    other.name = "cmu_us_bdl_arctic_hts";
    EXPECT_EQ(soundRecipe(speech("Hello!"), voice), soundRecipe(speech("Hello!"), voice));
    EXPECT_NE(soundRecipe(speech("Hello!"), voice), soundRecipe(speech("Hello."), voice));
    EXPECT_NE(soundRecipe(speech("Hello!"), voice), soundRecipe(speech("Hello!"), faster));
    EXPECT_NE(soundRecipe(speech("Hello!"), voice), soundRecipe(speech("Hello!"), other));
    SoundDef moved = speech("Hello!");
    // Only the output path changes, and the recipe has to stay equal.
    moved.out = "Volume1/lession2/Sounds/Game1_Intro.mp3";
    EXPECT_EQ(soundRecipe(speech("Hello!"), voice), soundRecipe(moved, voice));
}
