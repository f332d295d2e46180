#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ContentTestSupport.h"
#include "checker/FeedbackMix.h"
#include "checker/VolumeChecker.h"
#include "stage/sound/Sound.h"

using namespace checker;
using content_testing::TempDir;

namespace {

// Two half-second tones of 44100 / 2048 * 20 Hz, made with the builder's tools:
//   sox -R -D -n -r 44100 -b 16 -c 1 t.wav synth 0.5 sine 430.6640625 fade q 0.005 0.5 0.005 gain -n -4
//   lame --quiet --noreplaygain -m m -b 64 t.wav tone-loud.mp3
// and the same at -8 dB for tone-soft.mp3 and -0.2 dB for tone-full.mp3. Decoded they peak at
// -4.44, -8.44 and -0.64 dBFS. A buffer
// of the mixer holds exactly 20 of their periods, and the mixer starts every sound at a
// buffer's edge, so two of them are in phase and their peaks add up wherever the buffers
// fall: loud and soft together reach -0.19 dBFS.
const std::filesystem::path kFixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures" / "mix";
const char* kClip = "Volume1/Shared/Movies/dui1.movie";
const char* kLoud = "Volume1/Shared/Sounds/Loud.mp3";
const char* kSoft = "Volume1/Shared/Sounds/Soft.mp3";
const char* kFull = "Volume1/Shared/Sounds/Full.mp3";

std::string fixture(const std::string& name) {
    std::ifstream in(kFixtures / name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

double peakDb(const DecodedSound& s) {
    int loudest = 0;
    for (std::int16_t v : s.samples) loudest = std::max(loudest, std::abs(int(v)));
    return 20 * std::log10(loudest / FullScale);
}

// A feedback clip of 90 frames that stops on its last one, with its frame sounds and more symbols.
std::string clipJson(const std::string& rootSounds, const std::string& layers = "", const std::string& symbols = "") {
    return R"({"format": 2, "root": "C", "symbols": {"C": {"frames": 90, "actions": {"90": "stop"}, "sounds": {)" +
           rootSounds + R"(}, "layers": [)" + layers + "]}" + symbols + "}}";
}

struct MixFixture {
    TempDir app;

    MixFixture() {
        app.write(kLoud, fixture("tone-loud.mp3"));
        app.write(kSoft, fixture("tone-soft.mp3"));
        app.write(kFull, fixture("tone-full.mp3"));
    }

    // The clip's gaps.
    std::vector<std::string> gaps(const std::string& json) {
        app.write(kClip, json);
        CheckOptions o;
        o.app = app.dir;
        o.checkButtons = false;
        VolumeChecker c(o);
        std::vector<std::string> out;
        for (const Gap& g : c.run())
            if (g.file == kClip) out.push_back(g.text());
        return out;
    }
};

// The figure of a "peaks at X dBFS" line.
double reportedDb(const std::string& line) {
    const std::string key = "peaks at ";
    auto at = line.find(key);
    return at == std::string::npos ? 1000 : std::strtod(line.c_str() + at + key.size(), nullptr);
}

}  // namespace

TEST(FeedbackMix, DecodesAsTheMixerPlaysOnBothChannelsAndOnlyAsFarAsAsked) {
    DecodedSound loud;
    std::string error;
    ASSERT_TRUE(decodeForMix(fixture("tone-loud.mp3"), 1u << 20, loud, error)) << error;
    // The encoder's delay and padding are dropped: half a second, to a frame of the MP3.
    EXPECT_NEAR(double(loud.frames()) / MixRate, 0.5, 1152.0 / MixRate);
    EXPECT_NEAR(peakDb(loud), -4.44, 0.05);
    for (std::size_t f = 0; f < loud.frames(); ++f) ASSERT_EQ(loud.samples[2 * f], loud.samples[2 * f + 1]) << f;

    DecodedSound start;
    ASSERT_TRUE(decodeForMix(fixture("tone-loud.mp3"), 1000, start, error)) << error;
    ASSERT_EQ(start.frames(), 1000u);
    EXPECT_TRUE(std::equal(start.samples.begin(), start.samples.end(), loud.samples.begin()));

    // Ten minutes of frames are read only as far as asked.
    DecodedSound longSound;
    ASSERT_TRUE(decodeForMix(content_testing::silentMp3(23000), 44100, longSound, error)) << error;
    EXPECT_EQ(longSound.frames(), 44100u);
}

TEST(FeedbackMix, BytesWithoutSoundAreRefusedWithAReason) {
    const std::string oneFrame = content_testing::silentMp3(1);  // a frame header, but nothing it can finish
    for (const std::string& bytes : {std::string(), std::string(5000, 'x'), oneFrame, fixture("tone-loud.mp3").substr(0, 300)}) {
        DecodedSound out;
        std::string error;
        EXPECT_FALSE(decodeForMix(bytes, 1u << 20, out, error)) << bytes.size();
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(out.frames(), 0u);
    }
}

TEST(FeedbackMix, SumsSoundsAtTheirStartsAndNamesWhatSoundsAtThePeak) {
    auto constant = [](std::size_t frames, std::int16_t value) {
        DecodedSound s;
        s.samples.assign(frames * 2, value);
        return s;
    };
    SoundMix mix(1.0);
    mix.add("a", constant(MixRate / 2, 10000), 0.0);    // 0 to 0.5 s
    mix.add("b", constant(MixRate / 2, 12000), 0.25);   // 0.25 to 0.75 s
    mix.add("c", constant(MixRate, -15000), 0.75);      // 0.75 s on, cut where the mix ends
    mix.add("late", constant(MixRate, 30000), 1.5);     // after the end: never heard
    MixPeak p = mix.peak();
    EXPECT_NEAR(p.db, 20 * std::log10(22000 / FullScale), 1e-9);
    EXPECT_NEAR(p.seconds, 0.25, 1.0 / MixRate);
    EXPECT_EQ(p.sounding, (std::vector<std::string>{"a", "b"}));
    // Negative samples count as much as positive ones.
    SoundMix low(1.0);
    low.add("c", constant(100, -30000), 0.5);
    low.add("d", constant(100, 1000), 0.0);
    EXPECT_NEAR(low.peak().db, 20 * std::log10(30000 / FullScale), 1e-9);
    EXPECT_EQ(low.peak().sounding, std::vector<std::string>{"c"});
    EXPECT_LT(SoundMix(1.0).peak().db, -100);
}

// The mixer starts a sound at the first buffer edge after it is asked for: sounds that do not
// meet at the moments asked may meet on the output, and the mix is judged by the loudest way.
TEST(FeedbackMix, SoundsMeetWhereTheMixersBuffersCanPutThem) {
    auto constant = [](std::size_t frames) {
        DecodedSound s;
        s.samples.assign(frames * 2, 16000);
        return s;
    };
    const double oneSample = 1.0 / MixRate;
    struct Case {
        const char* what;
        std::size_t firstLength, secondAt;  // in sample frames
        bool meet;
    };
    const Case cases[] = {
        // Asked for within one buffer, both start on its edge.
        {"1100 samples apart", 1000, 1100, true},
        // 5000 samples apart: 4096 or 6144 on the output, and at 4096 the first still plays.
        {"5000 samples apart", 4500, 5000, true},
        // More than a buffer after the first has ended: apart, however the buffers fall.
        {"a buffer after the end", 1000, 1000 + MixBuffer + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedSound first = constant(c.firstLength), second = constant(100);
        SoundMix exact(1.0);
        exact.add("first", first, 0);
        exact.add("second", second, double(c.secondAt) * oneSample);
        EXPECT_NEAR(exact.peak().db, 20 * std::log10(16000 / FullScale), 1e-9);
        MixPeak p = loudestMix({{"first", &first, 0.0}, {"second", &second, double(c.secondAt) * oneSample}}, 1.0);
        EXPECT_NEAR(p.db, 20 * std::log10((c.meet ? 32000 : 16000) / FullScale), 1e-9);
        EXPECT_EQ(p.sounding.size(), c.meet ? 2u : 1u);
    }
}

// The rule at work on a built clip: sounds that together pass -1 dBFS fail it, wherever in the
// clip's timelines they start; the same sounds apart, or softer ones together, pass.
TEST(FeedbackMix, AClipWhoseSoundsTogetherPeakOverMinusOneDbfsFails) {
    struct Case {
        const char* what;
        std::string json;
        double db;  // the reported peak, or 0 for none
        const char* together;
    };
    const std::string loudSoft = "Volume1/Shared/Sounds/Loud.mp3 and Volume1/Shared/Sounds/Soft.mp3 sound together";
    // A clip of its own with a sound at its frame 1 and one at its frame 7, placed from the root's frame 4.
    const std::string nested = R"(, "N": {"frames": 20, "actions": {"20": "stop"}, "sounds": {"1": "../Sounds/Soft.mp3", "7": "../Sounds/Loud.mp3"}})";
    const Case cases[] = {
        {"loud, soft from frame 7", clipJson(R"("1": "../Sounds/Loud.mp3", "7": "../Sounds/Soft.mp3")"), -0.19, loudSoft.c_str()},
        {"both on frame 1", clipJson(R"("1": ["../Sounds/Loud.mp3", "../Sounds/Soft.mp3"])"), -0.19, loudSoft.c_str()},
        {"loud twice", clipJson(R"("1": "../Sounds/Loud.mp3", "13": "../Sounds/Loud.mp3")"), 1.58,
         "and clips, where Volume1/Shared/Sounds/Loud.mp3 plays twice at once"},
        {"in a nested clip", clipJson(R"("1": "../Sounds/Loud.mp3")", R"([{"frame": 4, "place": {"symbol": "N"}}])", nested),
         3.96, "Volume1/Shared/Sounds/Loud.mp3 twice and Volume1/Shared/Sounds/Soft.mp3 sound together"},
        {"one sound alone", clipJson(R"("1": "../Sounds/Full.mp3", "40": "../Sounds/Soft.mp3")"), -0.64,
         "dBFS (Volume1/Shared/Sounds/Full.mp3 alone is that loud: it needs a lower level)"},
        {"loud, soft once it has ended", clipJson(R"("1": "../Sounds/Loud.mp3", "40": "../Sounds/Soft.mp3")"), 0, nullptr},
        {"soft twice", clipJson(R"("1": "../Sounds/Soft.mp3", "7": "../Sounds/Soft.mp3")"), 0, nullptr},
        {"loud together past the clip's end", clipJson(R"("1": "../Sounds/Soft.mp3", "90": "../Sounds/Loud.mp3")"), 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MixFixture f;
        auto gaps = f.gaps(c.json);
        std::vector<std::string> mixLines;
        for (const std::string& g : gaps)
            if (g.find("the mix of its sounds") != std::string::npos) mixLines.push_back(g);
        if (c.db == 0) {
            EXPECT_TRUE(mixLines.empty()) << content_testing::joined(gaps);
            continue;
        }
        ASSERT_EQ(mixLines.size(), 1u) << content_testing::joined(gaps);
        const std::string& line = mixLines[0];
        EXPECT_EQ(line.rfind(std::string(kClip) + ": -: the mix of its sounds peaks at ", 0), 0u) << line;
        EXPECT_NEAR(reportedDb(line), c.db, 0.15) << line;
        EXPECT_NE(line.find(c.together), std::string::npos) << line;
        EXPECT_NE(line.find("; keep it below -1.00 dBFS"), std::string::npos) << line;
    }
}

TEST(FeedbackMix, TheLoudestMomentIsNamedInSecondsOfTheClip) {
    // Loud from frame 31 (0.50 s) and soft from frame 43 (0.70 s): they add up from 0.70 s to
    // 1.00 s, and nowhere else; the loudest moment lies in that overlap.
    MixFixture f;
    auto gaps = f.gaps(clipJson(R"("31": "../Sounds/Loud.mp3", "43": "../Sounds/Soft.mp3")"));
    ASSERT_EQ(gaps.size(), 1u) << content_testing::joined(gaps);
    const auto at = gaps[0].find(" dBFS at ");
    ASSERT_NE(at, std::string::npos) << gaps[0];
    const double seconds = std::strtod(gaps[0].c_str() + at + 9, nullptr);
    EXPECT_GE(seconds, 0.70) << gaps[0];
    EXPECT_LE(seconds, 1.00) << gaps[0];
}

// Bad sounds are lines of their own, and the mix is still measured from the rest.
TEST(FeedbackMix, SoundsThatCannotBeMeasuredAreGapsNotCrashes) {
    MixFixture f;
    // A frame header the runtime accepts, but no frame a decoder can finish: the mixer would fail it.
    f.app.write("Volume1/Shared/Sounds/Cut.mp3", content_testing::silentMp3(1));
    auto gaps = f.gaps(clipJson(R"("1": ["../Sounds/Cut.mp3", "../Sounds/Loud.mp3"], "13": "../Sounds/Loud.mp3")"));
    EXPECT_TRUE(content_testing::anyLineHas(
        gaps, {"the mix of its sounds leaves out Volume1/Shared/Sounds/Cut.mp3, which does not decode (no sound in it)"}))
        << content_testing::joined(gaps);
    EXPECT_TRUE(content_testing::anyLineHas(gaps, {"peaks at +1.5", "and clips"})) << content_testing::joined(gaps);

    // A file past the largest the runtime reads (a sparse one, cheap to make): the checker says
    // so, and the mix of the other sounds is measured without it.
    MixFixture big;
    auto huge = big.app.write("Volume1/Shared/Sounds/Huge.mp3", content_testing::silentMp3(40));
    std::filesystem::resize_file(huge, stage::SoundSystem::kMaxFileBytes + 1);
    gaps = big.gaps(clipJson(R"("1": ["../Sounds/Huge.mp3", "../Sounds/Soft.mp3"])"));
    EXPECT_TRUE(content_testing::anyLineHas(gaps, {"Volume1/Shared/Sounds/Huge.mp3"})) << content_testing::joined(gaps);
    for (const std::string& g : gaps) EXPECT_EQ(g.find("peaks at"), std::string::npos) << g;
}
