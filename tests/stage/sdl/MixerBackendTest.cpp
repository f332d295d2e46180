/*
 * Plays real speech through the mixer backend into a file written by SDL's disk driver, and checks
 * when sounds end, what is logged and traced, and whether anything was audible. SetUp makes the
 * speech file and selects the driver, mixerSystem() opens the output, and runFor() moves the stage
 * clock along with the wall clock. Completions are delivered during update(), so nothing ends for
 * a test that does not keep running it. The loudness checks come after the sound system has been
 * destroyed, because closing the device flushes the output file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "TestSupport.h"
#include "stage/scene/Trace.h"
#include "stage/sound/MixerBackend.h"
#include "stage/sound/Sound.h"

using namespace stage;

namespace {

using Clock = std::chrono::steady_clock;
using Log = std::vector<std::string>;

// Plays through SDL's audio driver that writes the mixed output to a file, at
// the pace of a real device, with speech made for the test.
class MixerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing tool skips the test instead of failing it, and the test body is then not run.
        if (std::system("command -v espeak-ng >/dev/null && command -v lame >/dev/null") != 0)
            GTEST_SKIP() << "espeak-ng or lame missing";
        const std::string wav = (app.dir / "hello.wav").string();
        const std::string mp3 = (app.dir / "hello.mp3").string();
        ASSERT_EQ(
            std::system(("espeak-ng -w '" + wav + "' 'Hello, painter!' && lame --quiet --resample 44.1 '" +
                         wav + "' '" + mp3 + "'")
                            .c_str()),
            0);
        output = (app.dir / "output.raw").string();
        // The driver and its file are chosen through the environment, so both have to be set
        // before a test opens its mixer.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        trace.setCapture(true);
        trace.setEcho(false);
    }

    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

    std::unique_ptr<SoundSystem> mixerSystem() {
        auto system = std::make_unique<SoundSystem>(app.dir.string(), makeMixerBackend(trace), trace);
        // An output that fails to open is reported as a trace line, so an empty trace means the
        // sounds really go to the driver. This is an EXPECT because ASSERT cannot be used in a
        // function that returns a value; the message, and with it front(), is evaluated only on
        // failure.
        EXPECT_TRUE(trace.lines().empty()) << trace.lines().front();
        return system;
    }

    // Moves the stage clock with the wall clock for up to limitMs, or until `done`.
    void runFor(
        SoundSystem& sound, double limitMs, const std::function<bool()>& done = [] { return false; }) {
        const auto began = Clock::now();
        for (;;) {
            // The time passed is counted from the creation of the fixture, not from this call, so
            // the stage clock keeps rising over several calls of runFor().
            sound.update(msSince(start));
            // Checked after the update, because the update is what runs the handlers that `done`
            // looks at. Even a limit of zero gives one update.
            if (done() || msSince(began) > limitMs) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    static double msSince(Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    }

    std::vector<std::string> takeLog(SoundSystem& sound) {
        std::vector<std::string> out;
        for (const auto& e : sound.takeLog()) out.push_back(e.text());
        return out;
    }

    // The loudest sample the driver wrote (16-bit stereo).
    int outputPeak() const {
        std::ifstream in(output, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string s = bytes.str();
        int peak = 0;
        // Stops before an odd last byte. A missing or empty file gives a peak of 0.
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
            // The low byte comes first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1. The bytes
            // go through uint8_t so that a negative char does not spread its sign into the high
            // byte.
            const auto sample =
                std::int16_t(std::uint16_t(std::uint8_t(s[i])) | std::uint16_t(std::uint8_t(s[i + 1])) << 8);
            // Widened to int first, since -32768 has no positive counterpart in 16 bits.
            peak = std::max(peak, std::abs(int(sample)));
        }
        return peak;
    }

    // Zero of the stage clock for the whole test.
    const Clock::time_point start = Clock::now();
    testing_support::TempApp app;
    std::string output;
    Trace trace;
};

}  // namespace

TEST_F(MixerFixture, SoundsPlayToTheirEndAndAHandlerChainsTheNext) {
    auto sound = mixerSystem();
    auto hello = sound->load("hello.mp3");
    ASSERT_TRUE(hello->ok());
    ASSERT_GT(hello->durationMs(), 500);
    int completions = 0;
    std::shared_ptr<Playback> second;
    auto first = hello->play();
    // The handler runs inside update() and starts a sound from there, so the sound system has to
    // accept a new playback while it is delivering the end of another.
    first->addListener(events::Complete, [&](Event&) {
        ++completions;
        second = sound->load("hello.mp3")->play();
        second->addListener(events::Complete, [&](Event&) { ++completions; });
    });
    const auto began = Clock::now();
    runFor(*sound, 10000, [&] { return completions == 2; });
    EXPECT_EQ(completions, 2);
    // The ends come from the mixer having played the sounds, not before.
    EXPECT_GE(msSince(began), 2 * hello->durationMs() - 100);
    EXPECT_EQ(takeLog(*sound),
              (Log{"start hello.mp3", "complete hello.mp3", "start hello.mp3", "complete hello.mp3"}));
    EXPECT_TRUE(trace.lines().empty());
    sound.reset();  // closes the device, which flushes the output file
    EXPECT_GT(outputPeak(), 1000) << "the output is silent";
}

TEST_F(MixerFixture, StoppedSoundsNeverComplete) {
    auto sound = mixerSystem();
    auto hello = sound->load("hello.mp3");
    int completions = 0;
    auto playing = hello->play();
    playing->addListener(events::Complete, [&](Event&) { ++completions; });
    // Stopped at once, most likely while its sound is still being decoded.
    auto early = hello->play();
    early->addListener(events::Complete, [&](Event&) { ++completions; });
    early->stop();
    runFor(*sound, 150);
    playing->stop();
    // Runs past the full length of the sound, so a completion that came late in spite of the stop
    // would still be counted.
    runFor(*sound, hello->durationMs() + 400);
    EXPECT_EQ(completions, 0);
    // The first stop in the log belongs to `early`, which was started second but stopped before
    // any update.
    EXPECT_EQ(takeLog(*sound),
              (Log{"start hello.mp3", "start hello.mp3", "stop hello.mp3", "stop hello.mp3"}));
    sound.reset();
    // Only the first 150 ms or so were played, so any sample other than zero is enough here.
    EXPECT_GT(outputPeak(), 0) << "the sound was stopped before it was heard at all";
}

TEST_F(MixerFixture, AStopDoesNotEndTheSoundThatTakesItsPlace) {
    auto sound = mixerSystem();
    auto hello = sound->load("hello.mp3");
    auto first = hello->play();
    runFor(*sound, 150);
    ASSERT_TRUE(first->playing());
    // The halt posts an end for the mixer channel, which the next sound takes over at once.
    first->stop();
    auto next = hello->play();
    const auto began = Clock::now();
    // Negative until the handler has run, which is also how the loop below knows that it can end.
    double heardAfter = -1;
    next->addListener(events::Complete, [&](Event&) { heardAfter = msSince(began); });
    runFor(*sound, 10000, [&] { return heardAfter >= 0; });
    // If the leftover end were taken for the new sound, it would complete almost at once, far
    // short of its duration.
    EXPECT_GE(heardAfter, hello->durationMs() - 100);
    EXPECT_EQ(takeLog(*sound),
              (Log{"start hello.mp3", "stop hello.mp3", "start hello.mp3", "complete hello.mp3"}));
}

TEST_F(MixerFixture, ManySoundsAtOnceAndStopAll) {
    auto sound = mixerSystem();
    auto hello = sound->load("hello.mp3");
    int completions = 0;
    // The returned playbacks are dropped at once; the count of 40 below shows that the sound
    // system goes on playing them without the caller's help.
    for (int i = 0; i < 40; ++i) hello->play()->addListener(events::Complete, [&](Event&) { ++completions; });
    runFor(*sound, 100);
    EXPECT_EQ(sound->playingCount(), 40u);
    sound->stopAll();
    // Longer than the sound lasts, so that ends still to come after stopAll() would be noticed.
    runFor(*sound, hello->durationMs() + 300);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(trace.lines().empty()) << trace.lines().front();
}

TEST_F(MixerFixture, ACutFilePlaysWhatItHoldsAndTheDecoderSaysNothing) {
    std::ifstream in(app.dir / "hello.mp3", std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string bytes = whole.str();
    // Cutting at half the bytes will usually split a frame, and that is the kind of input a
    // decoder tends to complain about.
    app.write("cut.mp3", bytes.substr(0, bytes.size() / 2));
    // The standard error is the application's trace: nothing else may write to it.
    const std::string said = (app.dir / "stderr.txt").string();
    // Flushed before the switch, so that text already buffered goes to the real standard error and
    // not into the file. The descriptor is duplicated next, to be put back later.
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, 2);
    ::close(file);
    int completions = 0;
    {
        // The inner scope destroys the sound system while standard error still goes to the file,
        // so anything written on closing is caught as well, and the output file is flushed for the
        // loudness check.
        auto sound = mixerSystem();
        auto cut = sound->load("cut.mp3");
        ASSERT_TRUE(cut->ok());
        cut->play()->addListener(events::Complete, [&](Event&) { ++completions; });
        runFor(*sound, 10000, [&] { return completions == 1; });
    }
    // Flushed again before the descriptor is put back, or buffered text would miss the file.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(trace.lines().empty()) << trace.lines().front();
    // Only the lines of the disk driver that the test plays through.
    std::ifstream written(said);
    std::string others, line;
    while (std::getline(written, line))
        if (line.rfind("CRITICAL: ", 0) != 0) others += line + "\n";
    EXPECT_EQ(others, "");
    EXPECT_GT(outputPeak(), 1000) << "what the file holds is heard";
}

TEST_F(MixerFixture, BytesTheDecoderRefusesFailTheirChannels) {
    auto backend = makeMixerBackend(trace);
    ASSERT_TRUE(trace.lines().empty());
    std::string junk(5000, '\0');
    // A fixed seed gives the same bytes on every run.
    std::mt19937 rng(5);
    for (auto& c : junk) c = char(rng());
    // The backend is used directly here, so the test chooses the ids: sound 1 is started as
    // playback 7, and 7 is what the failure has to name.
    backend->open(1, junk, 500);
    backend->start(7, 1, 0);
    // A sound closed while it is decoded, and one never started.
    std::ifstream in(app.dir / "hello.mp3", std::ios::binary);
    std::stringstream hello;
    hello << in.rdbuf();
    backend->open(2, hello.str(), 0);
    backend->close(2);
    backend->open(3, hello.str(), 0);

    std::vector<SoundBackendEvent> events;
    const auto began = Clock::now();
    // The failure is not expected right after start(), so the backend is polled for up to five
    // seconds and the loop ends at the first events.
    while (events.empty() && msSince(began) < 5000) {
        events = backend->finished(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Just one event: the closed sound and the one never started have no playback to report on.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].playbackId, 7u);
    EXPECT_EQ(events[0].kind, SoundBackendEvent::Kind::Failed);
    EXPECT_EQ(events[0].reason.rfind("cannot decode", 0), 0u) << events[0].reason;
}

TEST_F(MixerFixture, WithoutAudioOutputTheProgramRunsSilent) {
    setenv("SDL_AUDIODRIVER", "no-such-device", 1);
    // Built by hand, because mixerSystem() expects an empty trace and this case has to leave one
    // line there.
    SoundSystem sound(app.dir.string(), makeMixerBackend(trace), trace);
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0].rfind("sound: no audio output (", 0), 0u) << trace.lines()[0];
    auto hello = sound.load("hello.mp3");
    int completions = 0;
    hello->play()->addListener(events::Complete, [&](Event&) { ++completions; });
    // Here the test sets the stage clock itself. The sound starts at time 0, so one millisecond
    // before its duration it must still be playing, and at its duration it must end.
    sound.update(hello->durationMs() - 1);
    EXPECT_EQ(completions, 0);
    sound.update(hello->durationMs());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(trace.lines().size(), 1u);
}

TEST_F(MixerFixture, OneMixerAtATime) {
    auto first = makeMixerBackend(trace);
    // Opened while the first still exists, so it is refused with a trace line but is still an
    // object that can be destroyed.
    auto second = makeMixerBackend(trace);
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_NE(trace.lines()[0].find("a mixer is already open"), std::string::npos);
    // The refused one goes first, then the one that holds the device. That the third adds no trace
    // line shows that the output was released.
    second.reset();
    first.reset();
    auto third = makeMixerBackend(trace);
    EXPECT_EQ(trace.lines().size(), 1u);
}

TEST_F(MixerFixture, TheOutputRestsWhenQuietAndWakesForTheNextSound) {
    namespace fs = std::filesystem;
    auto sound = mixerSystem();
    auto hello = sound->load("hello.mp3");
    int completions = 0;
    hello->play()->addListener(events::Complete, [&](Event&) { ++completions; });
    runFor(*sound, 10000, [&] { return completions == 1; });
    ASSERT_EQ(completions, 1);
    // The disk driver writes while its device is open, silence included; once
    // the output rests nothing more is written.
    runFor(*sound, 1600);
    // Taken well after the last sound ended, so the output should already be resting; any growth
    // in the next 400 ms means it is still being fed.
    const auto restingSize = fs::file_size(output);
    runFor(*sound, 400);
    EXPECT_EQ(fs::file_size(output), restingSize) << "the output is still fed after a quiet second";
    // The next sound opens it again (the driver starts its file afresh), is heard and completes.
    const auto began = Clock::now();
    double heardAfter = -1;
    hello->play()->addListener(events::Complete, [&](Event&) { heardAfter = msSince(began); });
    runFor(*sound, 10000, [&] { return heardAfter >= 0; });
    EXPECT_GE(heardAfter, hello->durationMs() - 100);
    EXPECT_EQ(takeLog(*sound),
              (Log{"start hello.mp3", "complete hello.mp3", "start hello.mp3", "complete hello.mp3"}));
    EXPECT_TRUE(trace.lines().empty()) << trace.lines().front();
    sound.reset();
    // The driver began its file again for the second sound, so this peak cannot come from the
    // first.
    EXPECT_GT(outputPeak(), 1000) << "the sound after the rest is silent";
}

TEST_F(MixerFixture, AnOutputThatCannotOpenAgainLeavesTheSoundsTimedAndSilent) {
    auto sound = mixerSystem();
    auto hello = sound->load("hello.mp3");
    int completions = 0;
    hello->play()->addListener(events::Complete, [&](Event&) { ++completions; });
    runFor(*sound, 10000, [&] { return completions == 1; });
    runFor(*sound, 1500);  // the output rests
    // The disk driver cannot open a file in a folder that does not exist.
    setenv("SDL_DISKAUDIOFILE", (app.dir / "no-such-folder" / "output.raw").c_str(), 1);
    // Two rounds, to show that each sound is timed by itself while the trace line appears only for
    // the first.
    for (int i = 0; i < 2; ++i) {
        const auto began = Clock::now();
        double endedAfter = -1;
        hello->play()->addListener(events::Complete, [&](Event&) { endedAfter = msSince(began); });
        runFor(*sound, 10000, [&] { return endedAfter >= 0; });
        // Timed on the stage clock by its duration, as the silent backend does.
        EXPECT_GE(endedAfter, hello->durationMs() - 20) << i;
    }
    // One line for the two sounds that found no output.
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0].rfind("sound: the audio output cannot be opened again (", 0), 0u) << trace.lines()[0];
    // Once an output opens again, sounds are heard again, and the line may come back later.
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    completions = 0;
    hello->play()->addListener(events::Complete, [&](Event&) { ++completions; });
    runFor(*sound, 10000, [&] { return completions == 1; });
    EXPECT_EQ(completions, 1);
    // The output opening again is not traced, so the single line from before is still the only
    // one.
    EXPECT_EQ(trace.lines().size(), 1u);
    sound.reset();
    EXPECT_GT(outputPeak(), 1000) << "the sound after the output came back is silent";
}
