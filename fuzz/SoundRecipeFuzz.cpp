#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "builder/SoundRecipe.h"
#include "builder/VolumeSource.h"

// Feeds arbitrary bytes to the volume builder as a file of sound recipes (say,
// effect, tone, end), read as the lesson sounds of a one-lesson volume, and
// turns every sound it yields into the commands that would make it. Besides
// crashes and sanitizer reports, the run stops when:
// - a message names no file that was read, or a line that file does not have;
// - the reader says it succeeded while it reported an error, or the other way round;
// - the words of speech reach a command line: the synthesiser's command is
//   always its fixed options, the voice and the file that holds the words;
// - a command runs another program than the synthesiser, sox or the encoder, or
//   a number on a command line is not a finite number;
// - the recipe of a sound is not the same twice, depends on where the sound goes,
//   or (for speech) does not end in its words.

namespace {

using fuzz_support::brokePromise;

const char* const Volume = "set volume 1\nlessons lessons into=Volume1/lession\nlesson-sounds fuzz.sounds\n";
const char* const Lesson = "lesson 1\ntheme Dots and lines\nset things dots and lines\nset color #E60027\n";

void check(bool ok, const char* what) {
    if (!ok) brokePromise("the sound recipes", what);
}

bool isNumberText(const std::string& a) {
    if (a.empty() || a.find_first_not_of("0123456789.-+e") != std::string::npos) return false;
    char* end = nullptr;
    double v = std::strtod(a.c_str(), &end);
    return end == a.c_str() + a.size() && std::isfinite(v);
}

void checkCommands(const builder::SoundDef& s, const builder::Voice& voice, bool succeeded) {
    const builder::SoundWork work{"/work/words.txt", "/work/s-", "/work/out.mp3"};
    const auto commands = builder::soundCommands(s, voice, work);
    check(!commands.empty() && commands.back().front() == builder::EncoderProgram &&
              commands.back().back() == work.mp3,
          "the last command does not encode the finished file");
    for (const builder::Command& c : commands) {
        check(!c.empty(), "an empty command");
        const std::string& program = c.front();
        check(program == builder::SpeechProgram || program == builder::AudioProgram ||
                  program == builder::EncoderProgram,
              "a command of another program");
        if (program != builder::AudioProgram) continue;
        // sox's numbers follow its effect names; each is written by the recipe itself.
        auto numberAt = [&](std::size_t at) {
            check(at < c.size() && isNumberText(c[at]), "a sox effect without a finite number");
        };
        for (std::size_t i = 1; i < c.size(); ++i) {
            const std::string& a = c[i];
            if (a == "synth" || a == "pad") {
                numberAt(i + 1);
            } else if (a == "gain") {
                numberAt(i + 1 < c.size() && c[i + 1] == "-n" ? i + 2 : i + 1);
            } else if (a == "fade") {
                for (std::size_t k = 2; k <= 4; ++k) numberAt(i + k);
            }
        }
    }
    if (s.kind == builder::SoundDef::Kind::Speech) {
        check(commands.size() == 3, "speech is not three commands");
        const builder::Command& say = commands.front();
        const builder::Command expected{builder::SpeechProgram,
                                        "-v",
                                        voice.name,
                                        "-s",
                                        std::to_string(voice.speed),
                                        "-p",
                                        std::to_string(voice.pitch),
                                        "-g",
                                        std::to_string(voice.gap),
                                        "-w",
                                        work.prefix + "speech.wav",
                                        "-f",
                                        work.textFile};
        check(say == expected, "the synthesiser's command holds more than its options and the file of words");
    } else if (succeeded) {
        check(commands.size() == s.tones.size() + 2, "an effect is not its tones, the mix and the encoding");
    }
    const std::string recipe = builder::soundRecipe(s, voice);
    check(recipe == builder::soundRecipe(s, voice), "a recipe that changes from one call to the next");
    builder::SoundDef elsewhere = s;
    elsewhere.out = "Volume1/Shared/Sounds/elsewhere.mp3";
    check(builder::soundRecipe(elsewhere, voice) == recipe, "a recipe that depends on where the sound goes");
    if (s.kind == builder::SoundDef::Kind::Speech) {
        const std::string words = "words:" + s.text + "\n";
        check(recipe.size() > words.size() &&
                  recipe.compare(recipe.size() - words.size(), words.size(), words) == 0,
              "a recipe of speech without its words");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::ScratchFolder scratch;
    static const bool prepared =
        (scratch.write("volume.txt", Volume), scratch.write("lessons/one.lesson", Lesson), true);
    (void)prepared;

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    scratch.write("fuzz.sounds", bytes);
    const std::string soundsFile = (scratch.dir() / "fuzz.sounds").string();
    const std::map<std::string, int> files{
        {soundsFile, fuzz_support::lineCount(bytes)},
        {(scratch.dir() / "volume.txt").string(), fuzz_support::lineCount(Volume)},
        {(scratch.dir() / "lessons/one.lesson").string(), fuzz_support::lineCount(Lesson)}};

    builder::Diagnostics diag;
    builder::VolumeDef volume;
    const bool succeeded = builder::readVolume(
        scratch.dir(), diag, [&](const std::string& rel) { return (scratch.dir() / rel).string(); }, volume);

    for (const std::string& why : {fuzz_support::misplacedMessage(diag.errors(), "error", files),
                                   fuzz_support::misplacedMessage(diag.warnings(), "warning", files)})
        if (!why.empty()) brokePromise("the sound recipes", why);
    check(succeeded == !diag.hasErrors(), "success and errors disagree");
    for (const builder::SoundDef& s : volume.sounds) {
        check(s.out.compare(0, 24, "Volume1/lession1/Sounds/") == 0 && s.out.size() > 28 &&
                  s.out.compare(s.out.size() - 4, 4, ".mp3") == 0,
              "a sound outside the lesson's sounds folder");
        checkCommands(s, volume.voice, succeeded);
    }
    return 0;
}
