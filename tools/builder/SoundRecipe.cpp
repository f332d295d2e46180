/*
 * Works out the command lines that make a sound, without running any of them. Speech goes from the
 * synthesiser's wave through a trimming and levelling step, while an effect gets one wave for each
 * tone and then a mix; both ways end in the same encoding to MP3. The recipe is the same command
 * list written out as text, so a changed argument also changes the recipe, and the two cannot
 * drift apart.
 */
#include "SoundRecipe.h"

#include <cmath>
#include <cstdio>

namespace builder {

namespace {

// Numbers on command lines, short and exact enough for sound.
std::string n(double v) {
    // Four significant digits: 1.23456 gives 1.235, and settings that agree that far give the same
    // recipe. Near-zero values become a plain 0, so no "-0" or tiny exponent reaches a command.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", std::abs(v) < 1e-9 ? 0.0 : v);
    return buf;
}

const char* soxWave(const std::string& wave) {
    if (wave == "noise") return "whitenoise";
    if (wave == "sine") return "sine";
    if (wave == "square") return "square";
    if (wave == "triangle") return "triangle";
    if (wave == "sawtooth") return "sawtooth";
    if (wave == "pluck") return "pluck";
    if (wave == "pinknoise") return "pinknoise";
    if (wave == "brownnoise") return "brownnoise";
    // An unknown wave name falls back to sine without a report.
    return "sine";
}

// Repeatable (no random seed, no dither): the same recipe gives the same bytes.
const char* const SoxRepeatable[] = {"-R", "-D", "-V1"};

Command sox() {
    Command c{AudioProgram};
    for (const char* a : SoxRepeatable) c.push_back(a);
    return c;
}

Command encode(const std::string& wav, const std::string& mp3) {
    return {EncoderProgram, "--quiet", "--noreplaygain", "-m", "m", "-b", "64", wav, mp3};
}

}  // namespace

std::vector<std::string> voiceExpressions(const Voice& voice) {
    return {"(voice_" + voice.name + ")",
            "(set! hts_engine_params (append hts_engine_params (list (list \"-r\" " + n(voice.rate) + "))))"};
}

std::vector<Command> soundCommands(const SoundDef& sound, const Voice& voice, const SoundWork& work) {
    std::vector<Command> commands;
    const std::string wav = work.prefix + "sound.wav";
    if (sound.kind == SoundDef::Kind::Speech) {
        const std::string raw = work.prefix + "speech.wav";
        Command say{SpeechProgram};
        for (const std::string& e : voiceExpressions(voice)) {
            say.push_back("-eval");
            say.push_back(e);
        }
        say.insert(say.end(), {"-o", raw, work.textFile});
        commands.push_back(say);
        // The silence effect trims only the start of a sound, hence the clip is reversed, trimmed
        // and reversed back to cut its end.
        Command level = sox();
        // The synthesiser's own silence cut at both ends, then a short breath before and
        // after, and the same loudness for every sentence.
        level.insert(level.end(), {raw,       "-r",      "44100", "-b",      "16",      "-c",   "1",    wav,
                                   "silence", "1",       "0.01",  "0.5%",    "reverse", "silence", "1", "0.01",
                                   "0.5%",    "reverse", "gain",  "-n",      "-1",      "pad",  "0.08", "0.2"});
        commands.push_back(level);
    } else {
        double start = 0;
        std::vector<std::string> parts;
        for (std::size_t i = 0; i < sound.tones.size(); ++i) {
            const Tone& t = sound.tones[i];
            // A negative time means "right after the tone before": lengths 0.2 and 0.3 without
            // times start at 0 and 0.2. An explicit time also moves the point from which the next
            // tone follows.
            double at = t.at >= 0 ? t.at : start;
            start = at + t.length;
            std::string part = work.prefix + "tone" + std::to_string(i) + ".wav";
            std::string freq = n(t.from);
            if (t.to > 0) freq += (t.exponential ? ":" : "-") + n(t.to);
            Command c = sox();
            // Padding comes last, so the fade covers the tone alone and the silence in front
            // places it on the common time line.
            c.insert(c.end(), {"-n", "-r", "44100", "-b", "16", "-c", "1", part, "synth", n(t.length), soxWave(t.wave),
                               freq, "fade", "q", n(t.fade), n(t.length), n(t.fade), "gain", n(t.gain), "pad", n(at)});
            commands.push_back(c);
            parts.push_back(part);
        }
        Command mix = sox();
        // Mixing needs at least two inputs, so a single tone is passed through as it is. The
        // volume of 1 stops sox from scaling each input down by their number.
        if (parts.size() > 1) mix.push_back("-m");
        for (const std::string& p : parts) {
            if (parts.size() > 1) {
                mix.push_back("-v");
                mix.push_back("1");
            }
            mix.push_back(p);
        }
        mix.insert(mix.end(), {wav, "gain", "-n", n(sound.level), "pad", "0", "0.05"});
        commands.push_back(mix);
    }
    commands.push_back(encode(wav, work.mp3));
    return commands;
}

std::string soundRecipe(const SoundDef& sound, const Voice& voice) {
    // The commands themselves, with neutral file names, and the words.
    SoundWork neutral{"TEXT", "WORK/", "OUT.mp3"};
    std::string recipe;
    for (const Command& c : soundCommands(sound, voice, neutral)) {
        // The separator keeps argument borders visible: "a b" as one argument differs from "a" and
        // "b" as two.
        for (const std::string& a : c) recipe += a + '\x1f';
        recipe += '\n';
    }
    // The commands name just the text file, so the words must be added for a changed sentence to
    // change the recipe.
    if (sound.kind == SoundDef::Kind::Speech) recipe += "words:" + sound.text + '\n';
    return recipe;
}

}  // namespace builder
