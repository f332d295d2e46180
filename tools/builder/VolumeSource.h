#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "SceneParser.h"
#include "shared/WordPairs.h"

namespace builder {

// One tone of a sound effect, made with sox's synthesiser.
struct Tone {
    std::string wave;      // sine, square, triangle, sawtooth, pluck, noise, pinknoise, brownnoise
    double from = 440;     // Hz
    double to = 0;         // end of a sweep in Hz, or 0
    bool exponential = false;  // sweep by ratio rather than linearly
    double length = 0.1;   // seconds
    double at = -1;        // start in seconds, or -1: right after the tone before
    double gain = 0;       // dB
    double fade = 0.01;    // seconds of fade in and out
};

struct SoundDef {
    enum class Kind { Speech, Effect };
    Kind kind = Kind::Speech;
    std::string out;   // relative to the application folder, ending in ".mp3"
    std::string text;  // what is said
    std::vector<Tone> tones;
    double level = -14;  // peak level of an effect in dB (speech peaks at -1)
    SourcePos where;
};

struct MovieDef {
    std::string out;    // relative to the application folder, ending in ".movie"
    std::string scene;  // relative to content/scenes
    Variables vars;
    SourcePos where;
};

// The narration's voice: a festival voice built on the HTS engine, at a pace
// given by the engine's rate (1 is the voice's own; below 1 is slower).
struct Voice {
    std::string name = "cmu_us_slt_arctic_hts";
    double rate = 0.77;
    SourcePos where;
};

// The range of rates a voice statement accepts.
inline constexpr double SlowestRate = 0.5, FastestRate = 1.5;

struct Lesson {
    int number = 0;
    std::string folder;  // relative to the application folder, ending in '/'
    Variables vars;
    SourcePos where;
};

// Everything content/volume.txt asks for: the voice and the palette, the
// movies and sounds of the volume, and the lessons with their own.
struct VolumeDef {
    Voice voice;
    std::set<unsigned> palette;
    Variables globals;
    std::vector<Lesson> lessons;
    std::vector<MovieDef> movies;
    std::vector<SoundDef> sounds;
};

// Reads content/volume.txt and every file it names. Faults go to `diag`.
bool readVolume(const std::filesystem::path& contentDir, Diagnostics& diag,
                const std::function<std::string(const std::string&)>& show, VolumeDef& volume);

// The words of the longest sentence of a narration text.
int longestSentenceWords(const std::string& text);
// A word twice or an article before an article in narration (shared with the checker).
using wording::brokenWordPair;

}  // namespace builder
