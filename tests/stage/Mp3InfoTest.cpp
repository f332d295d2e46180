#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "TestSupport.h"
#include "stage/sound/Mp3Info.h"

using namespace stage;

namespace {

// One frame format: the four header bytes with the padding bit clear, and the
// frame length and samples that the format is known to have.
struct Format {
    const char* name;
    unsigned char header[4];
    std::size_t length;
    MpegVersion version;
    int layer;
    int sampleRate;
    int channels;
    int samples;
};

const Format kMpeg1Layer3{"MPEG-1 layer III 128k 44.1k stereo",
                          {0xFF, 0xFB, 0x90, 0x00},
                          417,
                          MpegVersion::Mpeg1,
                          3,
                          44100,
                          2,
                          1152};
const Format kMpeg2Layer3{
    "MPEG-2 layer III 32k 22.05k mono", {0xFF, 0xF3, 0x40, 0xC4}, 104, MpegVersion::Mpeg2, 3, 22050, 1, 576};

// A frame of the format with a zero payload (silence to a decoder).
std::string frame(const Format& f, bool padded = false) {
    std::string out(f.length + (padded ? (f.layer == 1 ? 4 : 1) : 0), '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(f.header[i]);
    if (padded) out[2] = static_cast<char>(f.header[2] | 0x02);
    return out;
}

std::string frames(const Format& f, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += frame(f);
    return out;
}

double durationOf(const Format& f, std::uint64_t n) { return double(n) * f.samples * 1000.0 / f.sampleRate; }

std::string syncSafe(std::uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

std::string bigEndian(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string littleEndian(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// An ID3v2 tag whose body is `body`; with a footer when asked.
std::string id3v2(const std::string& body, bool footer = false) {
    std::string out = "ID3";
    out += {4, 0, char(footer ? 0x10 : 0x00)};
    out += syncSafe(std::uint32_t(body.size())) + body;
    if (footer) out += std::string("3DI") + std::string{4, 0, 0x10} + syncSafe(std::uint32_t(body.size()));
    return out;
}

std::string id3v1() {
    std::string out = "TAG" + std::string(125, ' ');
    return out;
}

// An APE tag of `itemBytes` bytes of items, with its header and footer.
std::string apeTag(std::size_t itemBytes) {
    auto part = [&](bool header) {
        return std::string("APETAGEX") + littleEndian(2000) + littleEndian(std::uint32_t(itemBytes + 32)) +
               littleEndian(1) + littleEndian(0x80000000u | (header ? 0x20000000u : 0u)) +
               std::string(8, '\0');
    };
    return part(true) + std::string(itemBytes, 'a') + part(false);
}

// A first frame that carries an information header at `offset` instead of audio.
std::string infoFrame(const Format& f, std::size_t offset, const std::string& tag, std::uint32_t flags,
                      std::uint32_t count) {
    std::string out = frame(f);
    std::string body = tag + bigEndian(flags) + bigEndian(count);
    out.replace(offset, body.size(), body);
    return out;
}

// A first frame with every Xing field and the encoder's tag after them.
std::string lameFrame(std::uint32_t count, unsigned delay, unsigned padding) {
    std::string out = infoFrame(kMpeg1Layer3, 36, "Info", 0x0F, count);
    std::string tag = "LAME3.100" + std::string(12, '\0');
    tag += {char(delay >> 4), char(((delay & 0x0F) << 4) | (padding >> 8)), char(padding & 0xFF)};
    out.replace(36 + 120, tag.size(), tag);
    return out;
}

std::string vbriFrame(const Format& f, std::uint32_t count) {
    std::string out = frame(f);
    std::string body =
        std::string("VBRI") + std::string{0, 1, 0, 0, 0, 75} + bigEndian(100000) + bigEndian(count);
    out.replace(36, body.size(), body);
    return out;
}

// Bytes that hold no 0xFF, so no frame header can hide in them.
std::string junk(std::size_t n, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(rng() % 0xFF);
    return out;
}

}  // namespace

TEST(Mp3Info, ReadsEveryVersionAndLayer) {
    const Format formats[] = {
        kMpeg1Layer3,
        kMpeg2Layer3,
        {"MPEG-1 layer III 320k 48k joint stereo",
         {0xFF, 0xFB, 0xE4, 0x40},
         960,
         MpegVersion::Mpeg1,
         3,
         48000,
         2,
         1152},
        {"MPEG-1 layer III 32k 32k mono",
         {0xFF, 0xFB, 0x18, 0xC0},
         144,
         MpegVersion::Mpeg1,
         3,
         32000,
         1,
         1152},
        {"MPEG-2 layer III 160k 24k", {0xFF, 0xF3, 0xE4, 0x00}, 480, MpegVersion::Mpeg2, 3, 24000, 2, 576},
        {"MPEG-2.5 layer III 8k 8k mono", {0xFF, 0xE3, 0x18, 0xC0}, 72, MpegVersion::Mpeg25, 3, 8000, 1, 576},
        {"MPEG-2.5 layer III 64k 11.025k",
         {0xFF, 0xE3, 0x80, 0x00},
         417,
         MpegVersion::Mpeg25,
         3,
         11025,
         2,
         576},
        {"MPEG-1 layer II 384k 48k", {0xFF, 0xFD, 0xE4, 0x00}, 1152, MpegVersion::Mpeg1, 2, 48000, 2, 1152},
        {"MPEG-1 layer II 128k 44.1k", {0xFF, 0xFD, 0x80, 0x00}, 417, MpegVersion::Mpeg1, 2, 44100, 2, 1152},
        {"MPEG-2 layer II 64k 16k", {0xFF, 0xF5, 0x88, 0x00}, 576, MpegVersion::Mpeg2, 2, 16000, 2, 1152},
        {"MPEG-1 layer I 448k 32k", {0xFF, 0xFF, 0xE8, 0x00}, 672, MpegVersion::Mpeg1, 1, 32000, 2, 384},
        {"MPEG-1 layer I 32k 48k", {0xFF, 0xFF, 0x14, 0x00}, 32, MpegVersion::Mpeg1, 1, 48000, 2, 384},
        {"MPEG-2 layer I 256k 22.05k", {0xFF, 0xF7, 0xE0, 0x00}, 556, MpegVersion::Mpeg2, 1, 22050, 2, 384},
        {"without check word", {0xFF, 0xFA, 0x90, 0x00}, 417, MpegVersion::Mpeg1, 3, 44100, 2, 1152},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        const Mp3Info info = readMp3Info(frames(f, 25));
        ASSERT_TRUE(info.ok()) << describeMp3Problem(info);
        EXPECT_EQ(info.version, f.version);
        EXPECT_EQ(info.layer, f.layer);
        EXPECT_EQ(info.sampleRate, f.sampleRate);
        EXPECT_EQ(info.channels, f.channels);
        EXPECT_EQ(info.samplesPerFrame, f.samples);
        EXPECT_EQ(info.frames, 25u);
        EXPECT_DOUBLE_EQ(info.durationMs, durationOf(f, 25));
        EXPECT_FALSE(info.truncated);
    }
}

TEST(Mp3Info, PaddedFramesAreOneSlotLonger) {
    // The way an encoder keeps 128k at 44.1k: about every third frame is padded.
    std::string bytes;
    for (int i = 0; i < 30; ++i) bytes += frame(kMpeg1Layer3, i % 3 == 1);
    const Format layer1{"", {0xFF, 0xFF, 0x10, 0x00}, 32, MpegVersion::Mpeg1, 1, 44100, 2, 384};
    std::string layer1Bytes;
    for (int i = 0; i < 30; ++i) layer1Bytes += frame(layer1, i % 2 == 0);
    for (const auto& b : {bytes, layer1Bytes}) {
        const Mp3Info info = readMp3Info(b);
        ASSERT_TRUE(info.ok());
        EXPECT_EQ(info.frames, 30u);
        EXPECT_FALSE(info.truncated);
    }
}

TEST(Mp3Info, SkipsTagsAtBothEnds) {
    const std::string audio = frames(kMpeg1Layer3, 40);
    // Tag bodies hold frames of another stream, which would be taken as the
    // start of the audio (or as more audio) if the tags were read as frames.
    const std::string decoy = frames(kMpeg2Layer3, 3);
    const std::string bigDecoy = decoy + std::string(10000, '\0');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"ID3v2", id3v2(decoy) + audio},
        {"ID3v2 with a footer", id3v2(decoy, true) + audio},
        {"two ID3v2 tags", id3v2(decoy) + id3v2(std::string(300, 'x')) + audio},
        {"ID3v1", audio + id3v1()},
        {"APE", audio + apeTag(10000)},
        {"APE then ID3v1", audio + apeTag(10000) + id3v1()},
        {"appended ID3v2", audio + id3v2(bigDecoy, true)},
        {"everything", id3v2(decoy, true) + audio + apeTag(9000) + id3v1()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mp3Info info = readMp3Info(c.bytes);
        ASSERT_TRUE(info.ok()) << describeMp3Problem(info);
        EXPECT_EQ(info.version, MpegVersion::Mpeg1);
        EXPECT_EQ(info.frames, 40u);
    }
}

TEST(Mp3Info, InformationHeadersGiveTheFrameCount) {
    const Format mono{"", {0xFF, 0xFB, 0x90, 0xC0}, 417, MpegVersion::Mpeg1, 3, 44100, 1, 1152};
    const struct {
        const char* name;
        std::string first;
        std::uint64_t frames;
        bool fromHeader;
    } cases[] = {
        // The side information of MPEG-1 stereo is 32 bytes, mono 17, MPEG-2 mono 9.
        {"Xing, MPEG-1 stereo", infoFrame(kMpeg1Layer3, 36, "Xing", 0x0F, 50), 50, true},
        {"Info, MPEG-1 mono", infoFrame(mono, 21, "Info", 0x01, 60), 60, true},
        {"Xing after a check word", infoFrame(kMpeg1Layer3, 38, "Xing", 0x01, 70), 70, true},
        {"VBRI", vbriFrame(kMpeg1Layer3, 55), 55, true},
        // Without the frame count flag the frames are counted; the header frame is not audio.
        {"Xing without a count", infoFrame(kMpeg1Layer3, 36, "Xing", 0x0E, 50), 80, false},
        // A count beyond what the file holds is from before it was cut short.
        {"Xing claiming too much", infoFrame(kMpeg1Layer3, 36, "Xing", 0x01, 5000), 80, false},
        {"a zero count", infoFrame(kMpeg1Layer3, 36, "Xing", 0x01, 0), 80, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Format& f = c.first[3] == char(0xC0) ? mono : kMpeg1Layer3;
        const Mp3Info info = readMp3Info(c.first + frames(f, 80));
        ASSERT_TRUE(info.ok()) << describeMp3Problem(info);
        EXPECT_EQ(info.frames, c.frames);
        EXPECT_EQ(info.countFromHeader, c.fromHeader);
        EXPECT_DOUBLE_EQ(info.durationMs, durationOf(f, c.frames));
    }
    const Format mpeg2Mono = kMpeg2Layer3;
    Mp3Info info = readMp3Info(infoFrame(mpeg2Mono, 13, "Xing", 1, 9) + frames(mpeg2Mono, 10));
    EXPECT_TRUE(info.countFromHeader);
    EXPECT_EQ(info.frames, 9u);

    // The encoder's tag tells how much silence it added; a cut file has lost
    // the padding at its end.
    info = readMp3Info(lameFrame(80, 576, 1000) + frames(kMpeg1Layer3, 80));
    EXPECT_EQ(info.encoderDelay, 576u);
    EXPECT_EQ(info.encoderPadding, 1000u);
    EXPECT_DOUBLE_EQ(info.durationMs, (80 * 1152 - 1576) * 1000.0 / 44100);
    info = readMp3Info(lameFrame(80, 576, 1000) + frames(kMpeg1Layer3, 60));
    EXPECT_EQ(info.frames, 60u);
    EXPECT_EQ(info.encoderPadding, 0u);
    EXPECT_DOUBLE_EQ(info.durationMs, (60 * 1152 - 576) * 1000.0 / 44100);
    // Silence claimed beyond the whole sound is not believed.
    info = readMp3Info(lameFrame(1, 4000, 4000) + frames(kMpeg1Layer3, 1));
    EXPECT_DOUBLE_EQ(info.durationMs, durationOf(kMpeg1Layer3, 1));

    // An information frame alone holds no audio.
    info = readMp3Info(infoFrame(kMpeg1Layer3, 36, "Info", 0x01, 100));
    EXPECT_EQ(info.status, Mp3Status::NoAudio);
}

TEST(Mp3Info, FindsFramesPastDamageAndRefusesLostSync) {
    const std::string a = frames(kMpeg1Layer3, 20);
    const std::string b = frames(kMpeg1Layer3, 30);

    // A false header in leading bytes, not followed by a frame of its stream.
    Mp3Info info = readMp3Info(junk(500) + frame(kMpeg2Layer3).substr(0, 50) + junk(300) + a);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info.firstFrame, 850u);
    EXPECT_EQ(info.version, MpegVersion::Mpeg1);
    EXPECT_EQ(info.frames, 20u);

    // Damage between frames is skipped.
    info = readMp3Info(a + junk(1000) + b);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info.frames, 50u);

    // A tag between files joined together is skipped, even a big one.
    info = readMp3Info(a + id3v2(std::string(20000, 'x')) + b);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info.frames, 50u);

    // A short tail of other bytes is the end of the audio.
    info = readMp3Info(a + junk(2000));
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info.frames, 20u);

    // A long stretch with no frame is a corrupt file, not a short one.
    info = readMp3Info(a + junk(20000) + b);
    EXPECT_EQ(info.status, Mp3Status::LostSync);
    EXPECT_EQ(info.problemOffset, a.size());
    EXPECT_NE(describeMp3Problem(info).find(std::to_string(a.size())), std::string::npos);

    // A stream that switches sample rate midway has lost its way too.
    info = readMp3Info(a + frames(kMpeg2Layer3, 200) + b);
    EXPECT_EQ(info.status, Mp3Status::LostSync);

    // Leading bytes beyond the search window.
    info = readMp3Info(junk(70000) + a);
    EXPECT_EQ(info.status, Mp3Status::NoFrame);
}

TEST(Mp3Info, CutShortFilesPlayWhatTheyHold) {
    const std::string whole = frames(kMpeg1Layer3, 10);
    Mp3Info info = readMp3Info(whole.substr(0, whole.size() - 100));
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info.frames, 9u);
    EXPECT_TRUE(info.truncated);

    info = readMp3Info(frame(kMpeg1Layer3));
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info.frames, 1u);

    // One frame cut short is nothing.
    info = readMp3Info(frame(kMpeg1Layer3).substr(0, 300));
    EXPECT_EQ(info.status, Mp3Status::NoFrame);
}

TEST(Mp3Info, RefusesWhatIsNotAudio) {
    auto withHeader = [](std::initializer_list<unsigned char> header, std::size_t length) {
        std::string f(length, '\0');
        std::copy(header.begin(), header.end(), f.begin());
        std::string out;
        for (int i = 0; i < 20; ++i) out += f;
        return out;
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"one byte", "\xFF"},
        {"a header alone", std::string("\xFF\xFB\x90\x00", 4)},
        {"text", std::string(5000, 'a')},
        {"a sound of another kind", "RIFF" + std::string(4000, '\0')},
        {"free format", withHeader({0xFF, 0xFB, 0x00, 0x00}, 417)},
        {"bad bitrate", withHeader({0xFF, 0xFB, 0xF0, 0x00}, 417)},
        {"reserved version", withHeader({0xFF, 0xEB, 0x90, 0x00}, 417)},
        {"reserved layer", withHeader({0xFF, 0xF9, 0x90, 0x00}, 417)},
        {"reserved sample rate", withHeader({0xFF, 0xFB, 0x9C, 0x00}, 417)},
        {"reserved emphasis", withHeader({0xFF, 0xFB, 0x90, 0x02}, 417)},
        {"a tag claiming more than the file",
         id3v2(std::string(5000, 'x')).substr(0, 50) + frames(kMpeg1Layer3, 3)},
        {"only tags", id3v2("abc") + apeTag(100) + id3v1()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mp3Info info = readMp3Info(c.bytes);
        EXPECT_EQ(info.status, Mp3Status::NoFrame);
        EXPECT_FALSE(describeMp3Problem(info).empty());
    }
    EXPECT_EQ(readMp3Info(nullptr, 100).status, Mp3Status::NoFrame);
}

TEST(Mp3Info, AnyBytesGiveAnAnswer) {
    // Every cut of a tagged file and random bytes with sync patterns in them:
    // the reader must finish without reading out of bounds (run under the sanitizers).
    const std::string tagged = id3v2("abc", true) + infoFrame(kMpeg1Layer3, 36, "Xing", 1, 3) +
                               frames(kMpeg1Layer3, 3) + apeTag(40) + id3v1();
    for (std::size_t n = 0; n <= tagged.size(); ++n) {
        const Mp3Info info = readMp3Info(tagged.substr(0, n));
        if (info.ok()) {
            EXPECT_LE(info.frames, 3u);
        }
    }
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(rng() % 6000, '\0');
        for (auto& c : bytes) c = static_cast<char>(rng() % 4 == 0 ? 0xFF : rng());
        const Mp3Info info = readMp3Info(bytes);
        if (info.ok()) {
            EXPECT_GT(info.durationMs, 0);
        }
    }
}

namespace {

bool have(const char* tool) {
    std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string runAndRead(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

}  // namespace

TEST(Mp3Info, MatchesTheDurationOfEncodedSpeech) {
    if (!have("espeak-ng") || !have("lame") || !have("soxi"))
        GTEST_SKIP() << "espeak-ng, lame or sox missing";
    testing_support::TempApp dir;
    const std::string wav = (dir.dir / "hello.wav").string();
    ASSERT_EQ(
        std::system(("espeak-ng -w '" + wav + "' 'Hello. Let us paint a big red flower together.'").c_str()),
        0);
    // Low-rate speech has no room for an information header; the others carry one.
    const struct {
        const char* name;
        const char* options;
        bool header;
    } encodings[] = {
        {"default", "", false},
        {"variable rate", "-V 4", true},
        {"44.1k 128k", "--resample 44.1 -b 128", true},
        {"8k 8k", "--resample 8 -b 8", false},
        {"with tags", "--resample 44.1 -b 96 --add-id3v2 --tt Flower", true},
    };
    for (const auto& e : encodings) {
        SCOPED_TRACE(e.name);
        const std::string mp3 = (dir.dir / (std::string(e.name) + ".mp3")).string();
        ASSERT_EQ(
            std::system(("lame --quiet " + std::string(e.options) + " '" + wav + "' '" + mp3 + "'").c_str()),
            0);
        std::ifstream in(mp3, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const Mp3Info info = readMp3Info(bytes.str());
        ASSERT_TRUE(info.ok()) << describeMp3Problem(info);
        EXPECT_EQ(info.countFromHeader, e.header);
        const double reference = std::atof(runAndRead("soxi -D '" + mp3 + "'").c_str()) * 1000.0;
        ASSERT_GT(reference, 1000.0);
        // soxi takes the information frame for audio, and drops the encoder's
        // silence only in some files: it may count one frame and that silence more.
        const double frameMs = info.samplesPerFrame * 1000.0 / info.sampleRate;
        const double silenceMs = (info.encoderDelay + info.encoderPadding) * 1000.0 / info.sampleRate;
        EXPECT_NEAR(info.durationMs, reference, frameMs + silenceMs + 1.0);
        if (e.header) {
            EXPECT_GT(info.encoderDelay, 0u);
        }
    }
}
