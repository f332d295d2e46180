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
// speech synthesiser through a file, never on its command line, and effects are
// built from checked numbers and wave names only.
std::vector<Command> soundCommands(const SoundDef& sound, const Voice& voice, const SoundWork& work);

// The canonical description of how a sound is made: equal descriptions give
// equal files, so it is what the build's stamps record.
std::string soundRecipe(const SoundDef& sound, const Voice& voice);

// The programs the commands run.
inline constexpr const char* SpeechProgram = "espeak-ng";
inline constexpr const char* AudioProgram = "sox";
inline constexpr const char* EncoderProgram = "lame";

}  // namespace builder
