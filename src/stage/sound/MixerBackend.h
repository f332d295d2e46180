#pragma once

#include <memory>

#include "stage/sound/Sound.h"

namespace stage {

class Trace;

// Sound output through SDL_mixer: sounds are decoded on a worker thread and
// completions come from the mixer. When no audio output can be opened (no sound
// card, or a mixer backend already open in this process) it writes one line to
// the trace and returns the silent backend, so the program runs on with the
// same completions on the stage clock, only silent.
std::unique_ptr<SoundBackend> makeMixerBackend(Trace& trace);

}  // namespace stage
