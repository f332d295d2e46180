#include "stage/sound/Mp3Info.h"

#include <algorithm>
#include <cstring>

namespace stage {

namespace {

// How far past the leading tags the first frame may lie, and how many bytes of
// damage between frames are skipped before the file counts as corrupt.
constexpr std::size_t kMaxLeadingJunk = 64 * 1024;
constexpr std::size_t kMaxResync = 8 * 1024;
// Bounds the loops that peel tags off either end.
constexpr int kMaxTags = 8;

constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kId3v2HeaderBytes = 10;
constexpr std::size_t kId3v1Bytes = 128;
constexpr std::size_t kApeFooterBytes = 32;

// Kilobits per second by [MPEG 1 or not][layer - 1][index]; index 0 is the
// free format, which is refused because its frame length is not in the header.
constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr int kMpeg1SampleRates[3] = {44100, 48000, 32000};

// Samples of silence an encoder added before and after the audio, which a
// decoder drops.
struct Gapless {
    unsigned delay = 0;
    unsigned padding = 0;
};

struct FrameHeader {
    MpegVersion version = MpegVersion::Mpeg1;
    int layer = 0;
    int sampleRate = 0;
    int channels = 0;
    bool crc = false;
    std::size_t length = 0;
    int samples = 0;
};

std::uint32_t bigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

std::uint32_t littleEndian32(const unsigned char* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 |
           std::uint32_t(p[0]);
}

// Four 7-bit bytes; false when a high bit is set.
bool syncSafe32(const unsigned char* p, std::uint32_t& out) {
    if ((p[0] | p[1] | p[2] | p[3]) & 0x80) return false;
    out = std::uint32_t(p[0]) << 21 | std::uint32_t(p[1]) << 14 | std::uint32_t(p[2]) << 7 |
          std::uint32_t(p[3]);
    return true;
}

bool startsWith(const unsigned char* p, const char* text) {
    return std::memcmp(p, text, std::strlen(text)) == 0;
}

bool parseHeader(const unsigned char* p, FrameHeader& h) {
    const std::uint32_t v = bigEndian32(p);
    if ((v & 0xFFE00000u) != 0xFFE00000u) return false;
    const unsigned versionBits = (v >> 19) & 3u;
    const unsigned layerBits = (v >> 17) & 3u;
    const unsigned bitrateIndex = (v >> 12) & 15u;
    const unsigned rateIndex = (v >> 10) & 3u;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    if ((v & 3u) == 2) return false;  // reserved emphasis: a false sync far more often than a real frame

    h.version = versionBits == 3   ? MpegVersion::Mpeg1
                : versionBits == 2 ? MpegVersion::Mpeg2
                                   : MpegVersion::Mpeg25;
    h.layer = 4 - int(layerBits);
    const bool mpeg1 = h.version == MpegVersion::Mpeg1;
    const int divisor = mpeg1 ? 1 : h.version == MpegVersion::Mpeg2 ? 2 : 4;
    h.sampleRate = kMpeg1SampleRates[rateIndex] / divisor;
    h.channels = ((v >> 6) & 3u) == 3 ? 1 : 2;
    h.crc = ((v >> 16) & 1u) == 0;
    const std::size_t padding = (v >> 9) & 1u;
    const std::size_t bitrate = std::size_t(kBitrates[mpeg1 ? 0 : 1][h.layer - 1][bitrateIndex]) * 1000;
    const std::size_t rate = std::size_t(h.sampleRate);
    switch (h.layer) {
        case 1:
            h.length = (12 * bitrate / rate + padding) * 4;
            h.samples = 384;
            break;
        case 2:
            h.length = 144 * bitrate / rate + padding;
            h.samples = 1152;
            break;
        default:
            h.length = (mpeg1 ? 144 : 72) * bitrate / rate + padding;
            h.samples = mpeg1 ? 1152 : 576;
            break;
    }
    return h.length > kHeaderBytes;
}

bool sameStream(const FrameHeader& a, const FrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : m_data(data), m_end(size) {}

    Mp3Info read() {
        Mp3Info info;
        if (!m_data) return info;
        skipLeadingTags();
        stripTrailingTags();

        FrameHeader first;
        const std::size_t searchEnd = std::min(m_end, m_start + std::min(kMaxLeadingJunk, m_end - m_start));
        std::size_t pos = findFrame(m_start, searchEnd, nullptr, first);
        if (pos == kNotFound) return info;
        info.firstFrame = pos;
        info.version = first.version;
        info.layer = first.layer;
        info.sampleRate = first.sampleRate;
        info.channels = first.channels;
        info.samplesPerFrame = first.samples;

        std::uint64_t counted = 0;
        std::uint64_t headerFrames = 0;
        bool infoFrame = false;
        Gapless gapless;
        while (m_end - pos >= kHeaderBytes) {
            FrameHeader h;
            if (parseHeader(m_data + pos, h) && sameStream(h, first)) {
                if (h.length > m_end - pos) {
                    info.truncated = true;
                    break;
                }
                if (counted == 0) infoFrame = readInfoHeader(pos, h, headerFrames, gapless);
                ++counted;
                pos += h.length;
                continue;
            }
            // Files joined together carry a tag between their frames.
            std::size_t afterTag = skipId3v2(pos);
            if (afterTag != pos) {
                pos = afterTag;
                continue;
            }
            const std::size_t limit = pos + std::min(kMaxResync, m_end - pos);
            std::size_t next = findFrame(pos + 1, limit, &first, h);
            if (next != kNotFound) {
                pos = next;
                continue;
            }
            if (m_end - pos > kMaxResync) {
                info.status = Mp3Status::LostSync;
                info.problemOffset = pos;
                return info;
            }
            break;  // a short tail that holds no frame
        }

        const std::uint64_t audioFrames = counted - (infoFrame ? 1 : 0);
        if (audioFrames == 0) {
            info.status = Mp3Status::NoAudio;
            return info;
        }
        // A header that claims more frames than the file holds belongs to a
        // truncated file, which plays only what it holds.
        info.countFromHeader = headerFrames > 0 && headerFrames <= audioFrames;
        info.frames = info.countFromHeader ? headerFrames : audioFrames;
        // The padding lies at the end, which a cut file has lost.
        const std::uint64_t samples = info.frames * std::uint64_t(first.samples);
        const std::uint64_t trim = gapless.delay + (info.countFromHeader ? gapless.padding : 0);
        if (trim < samples) {
            info.encoderDelay = gapless.delay;
            info.encoderPadding = info.countFromHeader ? gapless.padding : 0;
        }
        info.durationMs =
            double(samples - info.encoderDelay - info.encoderPadding) * 1000.0 / first.sampleRate;
        info.status = Mp3Status::Ok;
        return info;
    }

private:
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

    // The offset just past an ID3v2 tag at pos (with its footer), or pos.
    std::size_t skipId3v2(std::size_t pos) const {
        if (m_end - pos < kId3v2HeaderBytes) return pos;
        const unsigned char* p = m_data + pos;
        std::uint32_t size = 0;
        if (!startsWith(p, "ID3") || p[3] == 0xFF || p[4] == 0xFF || !syncSafe32(p + 6, size)) return pos;
        const std::size_t total = kId3v2HeaderBytes + size + ((p[5] & 0x10) ? kId3v2HeaderBytes : 0);
        return total >= m_end - pos ? m_end : pos + total;
    }

    void skipLeadingTags() {
        for (int i = 0; i < kMaxTags; ++i) {
            std::size_t next = skipId3v2(m_start);
            if (next == m_start) return;
            m_start = next;
        }
    }

    void stripTrailingTags() {
        for (int i = 0; i < kMaxTags; ++i) {
            const std::size_t avail = m_end - m_start;
            const unsigned char* tail = m_data + m_end;
            if (avail >= kId3v1Bytes && startsWith(tail - kId3v1Bytes, "TAG")) {
                m_end -= kId3v1Bytes;
                continue;
            }
            if (avail >= kApeFooterBytes && startsWith(tail - kApeFooterBytes, "APETAGEX")) {
                const unsigned char* footer = tail - kApeFooterBytes;
                // The size counts the items and the footer; a header, when flagged, comes on top.
                std::size_t total = littleEndian32(footer + 12);
                if (littleEndian32(footer + 20) & 0x80000000u) total += kApeFooterBytes;
                if (total < kApeFooterBytes || total > avail) return;
                m_end -= total;
                continue;
            }
            std::uint32_t size = 0;
            if (avail >= kId3v2HeaderBytes && startsWith(tail - kId3v2HeaderBytes, "3DI") &&
                syncSafe32(tail - 4, size) && size + 2 * kId3v2HeaderBytes <= avail) {
                m_end -= size + 2 * kId3v2HeaderBytes;
                continue;
            }
            if (avail >= 15 && startsWith(tail - 9, "LYRICS200")) {
                std::size_t lyrics = 0;
                for (const unsigned char* d = tail - 15; d < tail - 9; ++d) {
                    if (*d < '0' || *d > '9') return;
                    lyrics = lyrics * 10 + std::size_t(*d - '0');
                }
                if (lyrics + 15 > avail) return;
                m_end -= lyrics + 15;
                continue;
            }
            return;
        }
    }

    // The first offset in [from, limit) holding a valid header whose frame fits
    // and is followed by another frame of the same stream (or by the end of the
    // audio). `like`, when given, is the stream the frame must belong to.
    std::size_t findFrame(std::size_t from, std::size_t limit, const FrameHeader* like,
                          FrameHeader& out) const {
        for (std::size_t pos = from; pos < limit && m_end - pos >= kHeaderBytes; ++pos) {
            if (m_data[pos] != 0xFF) continue;
            FrameHeader h;
            if (!parseHeader(m_data + pos, h) || (like && !sameStream(h, *like))) continue;
            if (h.length > m_end - pos) continue;
            const std::size_t next = pos + h.length;
            FrameHeader after;
            if (m_end - next >= kHeaderBytes && !(parseHeader(m_data + next, after) && sameStream(after, h)))
                continue;
            out = h;
            return pos;
        }
        return kNotFound;
    }

    // Whether the frame at pos is an information frame (it holds no audio),
    // and the frame count it declares, when it does.
    bool readInfoHeader(std::size_t pos, const FrameHeader& h, std::uint64_t& frames,
                        Gapless& gapless) const {
        if (h.layer != 3) return false;
        const unsigned char* f = m_data + pos;
        const bool mpeg1 = h.version == MpegVersion::Mpeg1;
        const std::size_t sideInfo = mpeg1 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
        // Encoders disagree on whether the check word shifts the tag, so both places are tried.
        for (std::size_t at : {kHeaderBytes + sideInfo, kHeaderBytes + 2 + sideInfo}) {
            if (at + 8 > h.length || !(startsWith(f + at, "Xing") || startsWith(f + at, "Info"))) continue;
            const std::uint32_t flags = bigEndian32(f + at + 4);
            std::size_t field = at + 8;
            if (flags & 1u) {
                if (field + 4 <= h.length) frames = bigEndian32(f + field);
                field += 4;
            }
            field += ((flags & 2u) ? 4 : 0) + ((flags & 4u) ? 100 : 0) + ((flags & 8u) ? 4 : 0);
            // The encoder's tag follows: its name, then at byte 21 the silence it
            // added at the start and at the end, 12 bits each.
            if (field + 24 <= h.length && (startsWith(f + field, "LAME") || startsWith(f + field, "Lav"))) {
                const unsigned char* d = f + field + 21;
                gapless.delay = (unsigned(d[0]) << 4) | (d[1] >> 4);
                gapless.padding = ((unsigned(d[1]) & 0x0Fu) << 8) | d[2];
            }
            return true;
        }
        constexpr std::size_t vbri = kHeaderBytes + 32;
        if (vbri + 18 <= h.length && startsWith(f + vbri, "VBRI")) {
            frames = bigEndian32(f + vbri + 14);
            return true;
        }
        return false;
    }

    const unsigned char* m_data;
    std::size_t m_start = 0;
    std::size_t m_end;
};

}  // namespace

Mp3Info readMp3Info(const unsigned char* data, std::size_t size) noexcept {
    return Reader(data, data ? size : 0).read();
}

Mp3Info readMp3Info(std::string_view bytes) noexcept {
    return readMp3Info(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string describeMp3Problem(const Mp3Info& info) {
    switch (info.status) {
        case Mp3Status::Ok: return {};
        case Mp3Status::NoFrame: return "not an MP3 file (no audio frame found)";
        case Mp3Status::NoAudio: return "no audio in the file (only an information frame)";
        case Mp3Status::LostSync:
            return "corrupt MP3 (lost frame sync at byte " + std::to_string(info.problemOffset) + ")";
    }
    return "unreadable MP3";
}

}  // namespace stage
