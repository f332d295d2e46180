#pragma once

#include <string>
#include <vector>

#include "VolumeSource.h"

namespace builder {

using Command = std::vector<std::string>;

// Files one sound is made through, in the work folder.
struct SoundWork {
    std::string textFile;  // the words, for speech
    std::string prefix;    // start of the names of intermediate files
    std::string mp3;       // the finished file, before it is moved into place
};

// The commands that make a sound, in order. The words of speech reach the
// speech synthesiser through a file that it reads as plain text, never on its
// command line nor inside a Scheme expression; the expressions that pick the
// voice and its pace are made of a checked voice name and a number only.
// Effects are built from checked numbers and wave names only.
std::vector<Command> soundCommands(const SoundDef& sound, const Voice& voice, const SoundWork& work);

// The canonical description of how a sound is made: equal descriptions give
// equal files, so it is what the build's stamps record.
std::string soundRecipe(const SoundDef& sound, const Voice& voice);

// The Scheme expressions that make festival speak with `voice` at its pace: the
// voice is chosen, then the rate of its HTS engine is set (below 1 is slower).
std::vector<std::string> voiceExpressions(const Voice& voice);

// The programs the commands run. The speech program is festival's text-to-wave
// script; the voice check asks festival itself.
inline constexpr const char* SpeechProgram = "text2wave";
inline constexpr const char* SpeechSystem = "festival";
inline constexpr const char* AudioProgram = "sox";
inline constexpr const char* EncoderProgram = "lame";

}  // namespace builder
