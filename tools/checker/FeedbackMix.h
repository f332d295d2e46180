#pragma once

// The loudness of a feedback clip as a child hears it: the clip's own sounds,
// decoded and summed at the moments its timelines start them, the way the
// window's mixer plays them (each at full volume, added sample by sample).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace stage {
class Stage;
}

namespace checker {

// The mixer's output: 44.1 kHz, two channels of signed 16-bit samples.
constexpr int MixRate = 44100;
constexpr double FullScale = 32768;
// The loudest a feedback mix may peak: a little headroom under full scale, so
// that a decoder's or a resampler's overshoot never clips.
constexpr double LoudestFeedbackDb = -1;

// One sound decoded as the mixer holds it: 44.1 kHz stereo, interleaved.
struct DecodedSound {
    std::vector<std::int16_t> samples;  // left, right, left, right, ...
    std::size_t frames() const { return samples.size() / 2; }
};

// Decodes an MP3 with the MP3 library, as the mixer does, and converts it to
// the mixer's format (a mono sound on both channels, another rate resampled).
// At most `maxFrames` sample frames are kept (the rest is never heard). False,
// with a short reason, for bytes that hold no decodable sound.
bool decodeForMix(const std::string& bytes, std::size_t maxFrames, DecodedSound& out, std::string& error);

// A sound started at a moment of the clip, in seconds after the clip shows its frame 1.
struct SoundStart {
    std::string path;  // relative to the application folder
    double seconds = 0;
};

// What a clip plays, in the order it starts it, and when the clip is taken away.
struct ClipSounds {
    std::vector<SoundStart> starts;
    double endSeconds = 0;
    std::string problem;  // why the clip could not be played; empty when it could
};

// Plays a feedback movie on the stage as the shell shows it, from frame 1 until
// its root shows its last frame (where the shell takes it away), and notes
// every sound its timelines start, nested clips' included. The stage is left
// as it was found.
ClipSounds playFeedbackClip(stage::Stage& stage, const std::string& movie);

// The loudest sample of a mix.
struct MixPeak {
    double db = -1000;  // dBFS of the sum before the mixer clips it
    double seconds = 0;
    std::vector<std::string> sounding;  // the sounds that play at that moment, once for each start
};

// Sums sounds at their starts, up to `endSeconds`, and finds the loudest sample.
class SoundMix {
public:
    explicit SoundMix(double endSeconds);
    void add(const std::string& name, const DecodedSound& sound, double startSeconds);
    MixPeak peak() const;

private:
    struct Span {
        std::string name;
        std::size_t from, to;  // sample frames of the mix
    };
    std::vector<std::int32_t> m_sum;  // interleaved, as the sound is
    std::vector<Span> m_spans;
};

// A sound to mix, started at a moment of the clip.
struct PlacedSound {
    std::string name;
    const DecodedSound* sound = nullptr;
    double seconds = 0;
};

// The mixer mixes this many sample frames at a time (MixerBackend.cpp), and a
// sound asked for in the middle of one buffer begins with the next: two sounds
// asked for 0.20 s apart play 8192 or 10240 samples apart (0.19 or 0.23 s),
// depending on where the buffers fall, which nothing in the clip decides.
constexpr std::size_t MixBuffer = 2048;

// The loudest of the mixes the mixer can make of these sounds, over every way
// its buffers may fall against the clip's frames (at most one more way than
// there are sounds: the gaps between the sounds' real starts change only where
// a start crosses a buffer's edge). The moment is in seconds of the clip.
MixPeak loudestMix(const std::vector<PlacedSound>& sounds, double endSeconds);

// Measures a built feedback movie's mix and reports each problem as one line
// ("the mix of its sounds peaks at -0.4 dBFS at 1.25 s; ..."), with the object
// it concerns ("-" for the clip as a whole). A sound the runtime refuses to
// open never starts, and is left to the checks of the movie's frame sounds.
void checkFeedbackMix(stage::Stage& stage, const std::filesystem::path& app, const std::string& movie,
                      const std::function<void(const std::string& object, const std::string& what)>& report);

}  // namespace checker
