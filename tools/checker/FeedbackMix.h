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

// Measures a built feedback movie's mix and reports each problem as one line
// ("the mix of its sounds peaks at -0.4 dBFS at 1.25 s; ..."), with the object
// it concerns ("-" for the clip as a whole). The sounds are mixed at the moments
// the timelines start them; the mixer itself starts each at its next buffer, up
// to 46 ms later, so sounds that overlap here may sit a little differently on a
// real output: content that wants certainty keeps an effect and a voice apart.
// A sound the runtime refuses to open never starts, and is left to the checks
// of the movie's frame sounds.
void checkFeedbackMix(stage::Stage& stage, const std::filesystem::path& app, const std::string& movie,
                      const std::function<void(const std::string& object, const std::string& what)>& report);

}  // namespace checker
