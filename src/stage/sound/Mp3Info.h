#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stage {

enum class Mp3Status {
    Ok,
    NoFrame,   // no run of valid frame headers anywhere near the start
    NoAudio,   // frames, but only an information header frame
    LostSync,  // valid frames, then a stretch of bytes with no frame in it
};

enum class MpegVersion { Mpeg1, Mpeg2, Mpeg25 };

// What the frame headers of an MPEG audio file tell: the format of its first
// frame and how long it plays. Reading it is a total function over bytes.
struct Mp3Info {
    Mp3Status status = Mp3Status::NoFrame;
    MpegVersion version = MpegVersion::Mpeg1;
    int layer = 0;       // 1, 2 or 3
    int sampleRate = 0;  // Hz
    int channels = 0;
    std::uint64_t frames = 0;  // audio frames that make up the duration
    int samplesPerFrame = 0;
    // Silence the encoder added at the start and the end (in samples), as its
    // tag in the information frame declares; a decoder drops it.
    unsigned encoderDelay = 0;
    unsigned encoderPadding = 0;
    // The frames' samples less the encoder's delay and padding: what a decoder
    // plays (the mixer's resampling may shorten it by a few milliseconds).
    double durationMs = 0;
    // Whether the frame count came from an information header (Xing, Info or
    // VBRI) rather than from counting the frames.
    bool countFromHeader = false;
    bool truncated = false;         // the last frame is cut short (it is not counted)
    std::size_t firstFrame = 0;     // byte offset of the first frame
    std::size_t problemOffset = 0;  // where sync was lost, for LostSync

    bool ok() const { return status == Mp3Status::Ok; }
};

Mp3Info readMp3Info(const unsigned char* data, std::size_t size) noexcept;
Mp3Info readMp3Info(std::string_view bytes) noexcept;

// A short reason for a refused file, e.g. "no MPEG audio frame found".
std::string describeMp3Problem(const Mp3Info& info);

}  // namespace stage
