/*
 * Drives the sound system on a clock that the tests supply: update takes a time in milliseconds,
 * and a channel ends once that time reaches its start plus the length of its file, so nothing is
 * heard or waited for. The files are generated MP3 frames in a temporary folder, which makes their
 * lengths exact. Loading a path gives a sound, playing it gives a channel, and the channel
 * announces its end with a Complete event. Results are read from the channels and their listeners,
 * from the log of starts and ends, and from the trace lines for failures. Taking the log or the
 * trace also empties it, so each check covers what happened since the last one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <random>

#include "TestSupport.h"
#include "stage/scene/Trace.h"
#include "stage/sound/Sound.h"

using namespace stage;

namespace {

// fakeMp3 frames: 1152 samples at 44.1 kHz.
constexpr double kFrameMs = 1152 * 1000.0 / 44100;

const std::string kDj = "Volume1/Shared/Sounds/Sd_DJ.mp3";       // 20 frames
const std::string kIntro = "Volume1/lession3/Sounds/intro.mp3";  // 40 frames
// About 522.4 ms; the intro below lasts exactly twice as long, about 1044.9 ms.
constexpr double kDjMs = 20 * kFrameMs;
constexpr double kIntroMs = 40 * kFrameMs;

// What the sound system asked of its backend, and failures to inject.
struct BackendRecord {
    int opens = 0;
    int closes = 0;
    bool failStarts = false;
};

// Passes calls on to the silent backend, counting opens and closes and, on request, refusing
// starts. The sound system takes ownership of the backend, so the test reads and steers it through
// the record, which is held by reference and must outlive it.
class RecordingBackend : public SoundBackend {
public:
    explicit RecordingBackend(BackendRecord& record) : m_record(record), m_inner(makeSilentBackend()) {}
    void open(std::uint64_t soundId, std::string bytes, double durationMs) override {
        ++m_record.opens;
        m_inner->open(soundId, std::move(bytes), durationMs);
    }
    void close(std::uint64_t soundId) override {
        ++m_record.closes;
        m_inner->close(soundId);
    }
    void start(std::uint64_t playbackId, std::uint64_t soundId, double nowMs) override {
        // start returns nothing, so a refusal is queued and comes out of the next finished call.
        // The inner backend is not told of that playback and cannot report an end for it.
        if (m_record.failStarts)
            m_failed.push_back({playbackId, SoundBackendEvent::Kind::Failed, "the decoder refused it"});
        else
            m_inner->start(playbackId, soundId, nowMs);
    }
    void stop(std::uint64_t playbackId) override { m_inner->stop(playbackId); }
    std::vector<SoundBackendEvent> finished(double nowMs) override {
        auto out = m_inner->finished(nowMs);
        // Failures go ahead of the ends that the inner backend reports, and the queue is cleared
        // so that each is handed out once.
        out.insert(out.begin(), m_failed.begin(), m_failed.end());
        m_failed.clear();
        return out;
    }

private:
    BackendRecord& m_record;
    std::unique_ptr<SoundBackend> m_inner;
    std::vector<SoundBackendEvent> m_failed;
};

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Captured lines can be read back by the tests; echo is off to keep them out of the test
        // output.
        trace.setCapture(true);
        trace.setEcho(false);
        app.write(kDj, testing_support::fakeMp3(20));
        app.write(kIntro, testing_support::fakeMp3(40));
        sound = std::make_unique<SoundSystem>(app.dir.string(), makeSilentBackend(), trace);
    }

    // Replaces the system that SetUp made, so call it before loading anything: sounds and channels
    // of the replaced system do not play on, and its opens are not counted in the record.
    void useRecordingBackend() {
        sound = std::make_unique<SoundSystem>(app.dir.string(), std::make_unique<RecordingBackend>(record),
                                              trace);
    }

    std::vector<std::string> takeLog() {
        std::vector<std::string> out;
        for (const auto& e : sound->takeLog()) out.push_back(e.text());
        return out;
    }

    // Counts the completions a channel sends.
    static std::shared_ptr<int> countCompletions(Playback& channel) {
        // The listener and the caller share the counter, so it can still be read after the channel
        // and its listeners are gone.
        auto count = std::make_shared<int>(0);
        channel.addListener(events::Complete, [count](Event&) { ++*count; });
        return count;
    }

    testing_support::TempApp app;
    Trace trace;
    BackendRecord record;
    // Declared last and so destroyed first, while the record its backend refers to, the trace and
    // the folder still exist.
    std::unique_ptr<SoundSystem> sound;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(SoundFixture, CompletesOnTheStageClockAfterItsDuration) {
    auto dj = sound->load(kDj);
    ASSERT_TRUE(dj->ok());
    EXPECT_DOUBLE_EQ(dj->durationMs(), kDjMs);
    // Moves the clock before playing, to show that a channel is timed from the clock at its start
    // and not from zero: it ends at about 1522.4.
    sound->update(1000);
    auto channel = dj->play();
    EXPECT_TRUE(channel->playing());
    EXPECT_EQ(channel->path(), kDj);
    // Starts as true so that the check below fails unless the handler ran and saw the channel
    // already ended.
    bool playingInHandler = true;
    int completions = 0;
    channel->addListener(events::Complete, [&](Event& e) {
        ++completions;
        playingInHandler = channel->playing();
        EXPECT_EQ(e.target(), channel.get());
    });

    // The end is inclusive: 0.01 ms before it the channel still plays, and an update at exactly
    // start plus duration finishes it. A much later update must not announce it again.
    sound->update(1000 + kDjMs - 0.01);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(channel->playing());
    sound->update(1000 + kDjMs);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(playingInHandler);
    EXPECT_FALSE(channel->playing());
    sound->update(100000);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(takeLog(), (Log{"start " + kDj, "complete " + kDj}));
    EXPECT_TRUE(trace.lines().empty());
}

TEST_F(SoundFixture, CompletionArrivesAtTheStartOfTheFirstTickPastTheEnd) {
    auto st = testing_support::makeStage(app.dir.string());
    auto channel = st->sound().load(kDj)->play();
    // A negative time stands for "not heard yet", which the check before the last tick relies on.
    double heardAt = -1;
    std::uint64_t heardInFrame = 0;
    channel->addListener(events::Complete, [&](Event&) {
        heardAt = st->timeMs();
        heardInFrame = st->tickCount();
    });
    const double frameMs = 1000.0 / 60;
    // At 60 ticks a second a tick is 16.67 ms, and 522.45 / 16.67 = 31.35, so the end is first
    // passed in tick 32. The loop stops after tick 31, at about 516.7 ms. The handler must already
    // see the new tick's count and time.
    const auto endFrame = static_cast<std::uint64_t>(std::ceil(kDjMs / frameMs));
    while (st->tickCount() < endFrame - 1) st->tick();
    EXPECT_LT(heardAt, 0) << "completed before its end";
    st->tick();
    EXPECT_EQ(heardInFrame, endFrame);
    EXPECT_GE(heardAt, kDjMs);
}

TEST_F(SoundFixture, StoppedChannelsNeverComplete) {
    auto dj = sound->load(kDj);
    auto stopped = dj->play();
    auto other = dj->play();
    auto stoppedCount = countCompletions(*stopped);
    auto otherCount = countCompletions(*other);
    sound->update(kDjMs / 2);
    stopped->stop();
    EXPECT_FALSE(stopped->playing());
    // Stopping twice is harmless and leaves no second entry: the log below holds a single stop,
    // although stop is called three times in this test.
    stopped->stop();
    sound->update(kDjMs * 10);
    EXPECT_EQ(*stoppedCount, 0);
    EXPECT_EQ(*otherCount, 1);
    other->stop();  // finished already: nothing to stop
    EXPECT_EQ(takeLog(), (Log{"start " + kDj, "start " + kDj, "stop " + kDj, "complete " + kDj}));
}

TEST_F(SoundFixture, StopAllEndsEveryChannelAndFrameSound) {
    auto plain = sound->load(kIntro)->play();
    auto owned1 = sound->playOwned(kDj, 5);
    auto owned2 = sound->playOwned(kIntro, 6);
    std::vector<std::shared_ptr<int>> counts;
    // The three cover both ways of starting a sound, through a loaded sound and on behalf of an
    // owner, since stopAll must reach each of them.
    for (auto* c : {plain.get(), owned1.get(), owned2.get()}) counts.push_back(countCompletions(*c));
    sound->stopAll();
    EXPECT_EQ(sound->playingCount(), 0u);
    for (auto* c : {plain.get(), owned1.get(), owned2.get()}) EXPECT_FALSE(c->playing());
    sound->update(kIntroMs * 10);
    for (auto& n : counts) EXPECT_EQ(*n, 0);
    // One "stopall" entry stands for the three channels; there is no separate stop for each.
    EXPECT_EQ(takeLog(), (Log{"start " + kIntro, "start " + kDj, "start " + kIntro, "stopall"}));

    // The system plays on afterwards.
    auto again = sound->load(kDj)->play();
    // The clock already stands at kIntroMs * 10, so the new channel ends one kDjMs after that.
    sound->update(kIntroMs * 10 + kDjMs);
    EXPECT_EQ(takeLog(), (Log{"start " + kDj, "complete " + kDj}));
}

TEST_F(SoundFixture, StopOwnerEndsOnlyThatOwnersSounds) {
    sound->playOwned(kDj, 1);
    sound->playOwned(kIntro, 1);
    sound->playOwned(kDj, 2);
    sound->load(kIntro)->play();
    // Throws away the four start entries so that the checks below see only what stopOwner does.
    takeLog();
    sound->stopOwner(SoundSystem::kNoOwner);  // sounds without an owner are not "owner 0"
    sound->stopOwner(3);
    EXPECT_TRUE(takeLog().empty());
    sound->stopOwner(1);
    EXPECT_EQ(takeLog(), (Log{"stop " + kDj, "stop " + kIntro}));
    // This one update passes the ends of both remaining sounds, at about 522 and 1045 ms: the one
    // of owner 2 and the one with no owner.
    sound->update(kIntroMs);
    EXPECT_EQ(takeLog(), (Log{"complete " + kDj, "complete " + kIntro}));
}

TEST_F(SoundFixture, PlayingChannelsLiveWithoutTheCallersPointers) {
    auto dj = sound->load(kDj);
    auto channel = dj->play();
    auto count = countCompletions(*channel);
    // Watches the channel without owning it. With the channel and sound pointers dropped, the
    // system itself must keep the channel until it completes and let go of it in that same update.
    std::weak_ptr<Playback> weak = channel;
    channel.reset();
    dj.reset();
    sound->update(kDjMs - 1);
    ASSERT_FALSE(weak.expired());
    sound->update(kDjMs);
    EXPECT_EQ(*count, 1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(SoundFixture, ACompletionHandlerMayStartTheNextSound) {
    auto first = sound->load(kDj)->play();
    std::shared_ptr<int> secondCount;
    first->addListener(events::Complete, [&](Event&) {
        // Loads and plays from inside update, while the system is still handing out completions.
        // The local pointer goes at the end of the handler, and the channel plays on without it.
        auto second = sound->load(kIntro)->play();
        secondCount = countCompletions(*second);
    });
    // The 5 ms past the end tell two possible start times apart: the next sound must count from
    // kDjMs + 5, when its handler ran, and not from kDjMs, when the first one ended.
    sound->update(kDjMs + 5);
    ASSERT_TRUE(secondCount);
    EXPECT_EQ(*secondCount, 0);
    // The second sound started at the clock of the update that ended the first.
    sound->update(kDjMs + 5 + kIntroMs - 0.01);
    EXPECT_EQ(*secondCount, 0);
    sound->update(kDjMs + 5 + kIntroMs);
    EXPECT_EQ(*secondCount, 1);
    EXPECT_EQ(takeLog(), (Log{"start " + kDj, "complete " + kDj, "start " + kIntro, "complete " + kIntro}));
}

TEST_F(SoundFixture, HandlersMayStopChannelsThatEndInTheSameUpdate) {
    auto dj = sound->load(kDj);
    auto a = dj->play();
    auto b = dj->play();
    auto c = dj->play();
    auto bCount = countCompletions(*b);
    // All three channels reach their end in the same update, but they are completed one at a time
    // in the order they started. When this handler runs, b has not had its turn, so it can still
    // be stopped and sends no Complete; c is untouched and completes.
    a->addListener(events::Complete, [&](Event&) {
        a->stop();  // its own channel has finished: nothing happens
        b->stop();
    });
    sound->update(kDjMs);
    EXPECT_EQ(*bCount, 0);
    EXPECT_EQ(takeLog(), (Log{"start " + kDj, "start " + kDj, "start " + kDj, "complete " + kDj,
                              "stop " + kDj, "complete " + kDj}));

    // These start at kDjMs, where the last update left the clock, and so end together at twice
    // that. Stopping everything from d's handler must drop the completion still due for e.
    auto d = dj->play();
    auto e = dj->play();
    auto eCount = countCompletions(*e);
    d->addListener(events::Complete, [&](Event&) { sound->stopAll(); });
    sound->update(2 * kDjMs);
    EXPECT_EQ(*eCount, 0);
    EXPECT_EQ(takeLog(), (Log{"start " + kDj, "start " + kDj, "complete " + kDj, "stopall"}));
}

TEST_F(SoundFixture, UnplayableFilesPlayNothingWithOneTraceLine) {
    std::string random(5000, '\0');
    std::mt19937 rng(99);
    // The remainder runs from 0 to 254, so the byte 0xFF, with which an MP3 frame header begins,
    // cannot occur and no frame turns up by chance. The fixed seed gives the same bytes on each
    // run.
    for (auto& ch : random) ch = static_cast<char>(rng() % 0xFF);
    const std::string frames = testing_support::fakeMp3(30);
    // A folder with the name of a sound file, for the case that exists but is not a regular file.
    std::filesystem::create_directories(app.dir / "Volume1/folder.mp3");
    // An absent value writes no file, while an empty string writes a file of no bytes; the two
    // have different reasons. The last length follows from the frames: 25000 x 26.12 ms is about
    // 653 s.
    const struct {
        std::string path;
        std::optional<std::string> bytes;  // none: no file
        std::string reason;
    } cases[] = {
        {"Volume1/missing.mp3", std::nullopt, "no such file"},
        {"Volume1/empty.mp3", "", "empty file"},
        {"Volume1/one.mp3", std::string(1, '\xFF'), "file too small (1 bytes)"},
        {"Volume1/eleven.mp3", frames.substr(0, 11), "file too small (11 bytes)"},
        {"Volume1/random.mp3", random, "not an MP3 file"},
        {"Volume1/text.mp3", std::string(400, 'a'), "not an MP3 file"},
        {"Volume1/cut.mp3", frames.substr(0, 300), "not an MP3 file"},
        {"Volume1/damaged.mp3", frames.substr(0, 4170) + std::string(20000, '\0') + frames,
         "lost frame sync"},
        {"Volume1/folder.mp3", std::nullopt, "not a regular file"},
        // Eleven minutes of frames: sounds are decoded whole, and this one would take half a gigabyte.
        {"Volume1/long.mp3", testing_support::fakeMp3(25000), "it lasts 653 s, longer than the limit of 600 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.bytes) app.write(c.path, *c.bytes);
        auto s = sound->load(c.path);
        EXPECT_FALSE(s->ok());
        // A sound that failed to load still gives a channel, so callers need no null check. It is
        // not playing, keeps the path as asked, can be stopped, and sends no Complete however far
        // the clock runs.
        auto channel = s->play();
        EXPECT_FALSE(channel->playing());
        EXPECT_EQ(channel->path(), c.path);
        auto count = countCompletions(*channel);
        channel->stop();
        sound->playOwned(c.path, 9);
        sound->update(1e7);
        EXPECT_EQ(*count, 0);
        EXPECT_TRUE(takeLog().empty());
        auto lines = trace.take();
        // The failed load traces once, and playing that sound adds nothing. playOwned starts from
        // the path again, so it traces the same line a second time.
        ASSERT_EQ(lines.size(), 2u);  // the load and the owned play
        EXPECT_EQ(lines[0].rfind("sound: cannot play " + c.path + ": ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], lines[0]);
    }
}

TEST_F(SoundFixture, PathsResolveInsideTheApplicationFolder) {
    // The clock runs on from one path to the next, so each channel ends one duration after the
    // previous one.
    double now = 0;
    for (const std::string composed :
         {"Volume1/lession3/../Shared/Sounds/Sd_DJ.mp3", "./Volume1//Shared/./Sounds/Sd_DJ.mp3"}) {
        auto channel = sound->load(composed)->play();
        EXPECT_TRUE(channel->playing());
        // Both spellings lead to the same file as kDj, yet the channel and the log keep the path
        // as it was asked for, not the resolved one.
        EXPECT_EQ(channel->path(), composed);
        now += kDjMs;
        sound->update(now);
        EXPECT_EQ(takeLog(), (Log{"start " + composed, "complete " + composed}));
    }
    EXPECT_TRUE(trace.lines().empty());

    // A file right beside the application folder, that no path may reach.
    app.write("outside.mp3", testing_support::fakeMp3(10));
    app.write("app/inside.mp3", testing_support::fakeMp3(10));
    // A second system rooted one folder down, so that the temporary folder around it counts as
    // outside. It shares the trace, which is how its refusals are read.
    SoundSystem inApp((app.dir / "app").string(), makeSilentBackend(), trace);
    ASSERT_TRUE(inApp.load("inside.mp3")->ok());
    // Paths that climb out, one of them after first going down, absolute paths, an empty path and
    // one with a backslash. They all get the same reason, whether or not a file exists there.
    for (const std::string& refused :
         {std::string("../outside.mp3"), std::string("sub/../../outside.mp3"),
          std::string("../../etc/passwd"), (app.dir / "outside.mp3").string(), std::string("/etc/passwd"),
          std::string(""), std::string("app\\inside.mp3")}) {
        SCOPED_TRACE(refused);
        auto s = inApp.load(refused);
        EXPECT_FALSE(s->ok());
        EXPECT_FALSE(s->play()->playing());
        auto lines = trace.take();
        // The refusal is traced by the load alone; playing the refused sound adds no line.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0],
                  "sound: cannot play " + refused + ": the path is not inside the application folder");
    }
    EXPECT_TRUE(inApp.log().empty());

    // Links: one that stays inside plays, one that leads out (to a file or a
    // whole folder) does not.
    app.write("elsewhere/a.mp3", testing_support::fakeMp3(10));
    // A relative link is resolved from the folder it lies in, so this one stays in app while the
    // next leads one folder up and out.
    std::filesystem::create_symlink("inside.mp3", app.dir / "app/same.mp3");
    std::filesystem::create_symlink("../outside.mp3", app.dir / "app/linked.mp3");
    std::filesystem::create_symlink(app.dir / "elsewhere", app.dir / "app/lesson");
    EXPECT_TRUE(inApp.load("same.mp3")->ok());
    // The second path has no link in its last part; only the folder on the way leads out, so the
    // whole path must be resolved before it is judged.
    for (const std::string refused : {"linked.mp3", "lesson/a.mp3"}) {
        EXPECT_FALSE(inApp.load(refused)->ok()) << refused;
        EXPECT_EQ(trace.take(), std::vector<std::string>{"sound: cannot play " + refused +
                                                         ": a link leads out of the application folder"});
    }
}

TEST_F(SoundFixture, OneOpenFileServesEveryLoadUntilItsLastChannelEnds) {
    useRecordingBackend();
    auto a = sound->load(kDj);
    // Spelled differently but resolving to the same file, so it shares the open one and the count
    // stays at 1.
    auto b = sound->load("Volume1/lession3/../Shared/Sounds/Sd_DJ.mp3");
    EXPECT_EQ(record.opens, 1);
    auto channel = b->play();
    a.reset();
    b.reset();
    // Both sounds are gone, but the channel still needs the file. It is closed in the update that
    // ends the channel, even though the caller goes on holding that channel.
    EXPECT_EQ(record.closes, 0) << "closed while a channel plays it";
    sound->update(kDjMs);
    EXPECT_FALSE(channel->playing());
    EXPECT_EQ(record.closes, 1);
    // The result is dropped at once and no channel uses it, so the file is opened and closed again
    // within this statement.
    sound->load(kDj);
    EXPECT_EQ(record.opens, 2);
    EXPECT_EQ(record.closes, 2);
}

TEST_F(SoundFixture, ChannelsTheBackendCannotPlayAreTracedAndNeverComplete) {
    useRecordingBackend();
    record.failStarts = true;
    auto channel = sound->load(kDj)->play();
    auto count = countCompletions(*channel);
    // The backend's refusal is only collected during an update, so one is needed before the
    // channel is known to have ended.
    sound->update(1);
    EXPECT_FALSE(channel->playing());
    sound->update(1e6);
    EXPECT_EQ(*count, 0);
    EXPECT_EQ(trace.take(), (Log{"sound: cannot play " + kDj + ": the decoder refused it"}));
    // The start was logged before the refusal was known. The failure itself goes to the trace and
    // adds no stop or complete entry.
    EXPECT_EQ(takeLog(), (Log{"start " + kDj}));
}

TEST_F(SoundFixture, SoundsAndChannelsMayOutliveTheSystem) {
    auto dj = sound->load(kDj);
    auto channel = dj->play();
    // Destroying the system ends its channels. The sound and the channel held here must then cope
    // without it: stop does nothing, and play still returns a channel, one that is not playing.
    sound.reset();
    EXPECT_FALSE(channel->playing());
    channel->stop();
    auto late = dj->play();
    EXPECT_FALSE(late->playing());
}
