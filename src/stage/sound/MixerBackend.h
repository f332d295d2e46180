#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "stage/sound/Sound.h"

namespace stage {

class Trace;

struct MixerOptions {
    // For measurements: called on the audio thread when a playback's first
    // samples are mixed into what goes to the audio output.
    std::function<void(std::uint64_t playbackId)> firstSamples;
};

// Sound output through SDL's audio device, mixed here: sounds are decoded on a
// worker thread, and a playback's end comes from the mixing having reached it.
// Once nothing has sounded for a second the output is closed (off the main
// thread), so that neither the program nor the sound server mixes silence; the
// next sound opens it again before its first samples are mixed (an open takes
// a few milliseconds). When no audio output can be opened (no sound card, or a
// mixer backend already open in this process) it writes one line to the trace
// and returns the silent backend, so the program runs on with the same
// completions on the stage clock, only silent; an output that cannot be opened
// again later does the same for the sounds that find it so.
std::unique_ptr<SoundBackend> makeMixerBackend(Trace& trace, MixerOptions options = {});

}  // namespace stage
