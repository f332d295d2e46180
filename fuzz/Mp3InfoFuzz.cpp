#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "stage/sound/Mp3Info.h"

// Feeds arbitrary bytes to the MP3 frame reader. Besides crashes and sanitizer
// reports (the input lies in a buffer of exactly its size, so a read past the
// end is caught), the run stops when an answer breaks what Mp3Info promises:
// - a playable file has a layer of 1 to 3, one of the nine sample rates of its
//   version, one or two channels, the samples a frame of its kind holds, at
//   least one frame, and a duration that is finite, not negative and no longer
//   than its frames play;
// - the encoder's delay and padding are trimmed only when less than the audio;
// - offsets (the first frame, where sync was lost) lie inside the input;
// - only a refused file has a reason, and every refused one has one.

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "the MP3 frame reader broke a promise: %s\n", what);
        std::abort();
    }
}

bool rateOf(stage::MpegVersion version, int rate) {
    const int divisor = version == stage::MpegVersion::Mpeg1   ? 1
                        : version == stage::MpegVersion::Mpeg2 ? 2
                                                               : 4;
    for (int base : {44100, 48000, 32000})
        if (rate == base / divisor) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const stage::Mp3Info info = stage::readMp3Info(data, size);
    const std::string reason = stage::describeMp3Problem(info);
    check(info.ok() == reason.empty(), "a reason for a playable file, or none for a refused one");
    switch (info.status) {
        case stage::Mp3Status::Ok: {
            check(info.layer >= 1 && info.layer <= 3, "a layer outside 1 to 3");
            check(rateOf(info.version, info.sampleRate), "a sample rate its version does not have");
            check(info.channels == 1 || info.channels == 2, "channels other than one or two");
            const int samples = info.layer == 1                                                ? 384
                                : info.layer == 2 || info.version == stage::MpegVersion::Mpeg1 ? 1152
                                                                                               : 576;
            check(info.samplesPerFrame == samples, "samples a frame of its kind does not hold");
            check(info.frames >= 1, "a playable file of no frames");
            check(info.firstFrame + 4 <= size, "a first frame past the end");
            // Every frame is at least one byte past its header, so no more frames than bytes.
            check(info.countFromHeader || info.frames <= size, "more frames counted than the file has bytes");
            const double total = double(info.frames) * info.samplesPerFrame;
            check(double(info.encoderDelay) + info.encoderPadding < total ||
                      (info.encoderDelay == 0 && info.encoderPadding == 0),
                  "a trim longer than the audio");
            check(std::isfinite(info.durationMs) && info.durationMs >= 0 &&
                      info.durationMs <= total * 1000.0 / info.sampleRate + 1e-6,
                  "a duration outside what the frames play");
            break;
        }
        case stage::Mp3Status::LostSync: check(info.problemOffset < size, "sync lost past the end"); break;
        case stage::Mp3Status::NoAudio:
        case stage::Mp3Status::NoFrame:
            check(info.durationMs == 0 && info.frames == 0, "a refused file with a duration");
            break;
    }
    // The other way in reads the same bytes to the same answer.
    const stage::Mp3Info again =
        stage::readMp3Info(std::string_view(reinterpret_cast<const char*>(data), size));
    check(again.status == info.status && again.frames == info.frames && again.durationMs == info.durationMs &&
              again.firstFrame == info.firstFrame,
          "two readings of the same bytes disagree");
    return 0;
}
