#include "stage/sound/MixerBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "stage/scene/Trace.h"

namespace stage {

namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferSamples = 2048;  // about 46 ms between a start and its sound, 22 wake-ups a second
constexpr int kInitialChannels = 32;
constexpr int kMaxChannels = 256;
// The most samples one sound may decode to (about 12 minutes of 44.1 kHz
// stereo): the sound system refuses longer files before they get here, and a
// file whose frames claim less than they hold stops here.
constexpr std::size_t kMaxPcmBytes = 128u << 20;

// What the mixer's channel-finished callback shares with the main thread: the
// generation of each mixer channel, and the ends posted since the main thread
// last looked. The callback runs on the audio thread for a natural end, and
// inside Mix_HaltChannel for a halt; it only posts, and the main thread decides.
struct EndQueue {
    std::mutex mutex;
    std::vector<std::uint64_t> generations;  // by mixer channel
    std::vector<std::pair<int, std::uint64_t>> ends;
};

// The callback receives no context, so the open backend's queue is reached
// through this one process-wide pointer; hence one mixer backend at a time.
std::atomic<EndQueue*> g_openQueue{nullptr};

void onChannelFinished(int mixerChannel) {
    EndQueue* queue = g_openQueue.load();
    if (!queue) return;
    std::lock_guard lock(queue->mutex);
    if (mixerChannel < 0 || std::size_t(mixerChannel) >= queue->generations.size()) return;
    queue->ends.emplace_back(mixerChannel, queue->generations[std::size_t(mixerChannel)]);
}

// Decodes whole sounds on one worker thread, in the order asked: decoding a
// long narration takes tens of milliseconds, more than a frame.
class Decoder {
public:
    struct Result {
        std::uint64_t soundId = 0;
        Mix_Chunk* chunk = nullptr;
        std::string error;
    };

    // An SDL thread rather than a std::thread: SDL keeps its error text per
    // thread and frees it only for threads that it started.
    Decoder() : m_thread(SDL_CreateThread(&Decoder::threadMain, "sound-decoder", this)) {}
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread) SDL_WaitThread(m_thread, nullptr);
        for (auto& r : m_done)
            if (r.chunk) Mix_FreeChunk(r.chunk);
    }

    // Without a worker (the thread could not be made) the decoding is done at
    // once: late frames, but the sound still plays.
    void decode(std::uint64_t soundId, std::string bytes) {
        if (!m_thread) {
            Result result = decodeNow(Job{soundId, std::move(bytes)});
            std::lock_guard lock(m_mutex);
            m_done.push_back(std::move(result));
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back({soundId, std::move(bytes)});
        }
        m_wake.notify_one();
    }

    // Drops a job not yet begun; one under way still delivers its result.
    void cancel(std::uint64_t soundId) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_jobs, [&](const Job& j) { return j.soundId == soundId; });
    }

    std::vector<Result> takeDone() {
        std::lock_guard lock(m_mutex);
        std::vector<Result> out;
        out.swap(m_done);
        return out;
    }

private:
    struct Job {
        std::uint64_t soundId;
        std::string bytes;
    };

    static int threadMain(void* self) {
        static_cast<Decoder*>(self)->run();
        return 0;
    }

    // Decodes with the MP3 library itself, told to be quiet: on a cut or
    // damaged file it would otherwise write notes of its own to the standard
    // error, which is the application's trace. The samples are converted to
    // the mixer's format and handed over as a chunk that owns them.
    static Result decodeNow(const Job& job) {
        Result result{job.soundId, nullptr, {}};
        int mixRate = 0, mixChannels = 0;
        Uint16 mixFormat = 0;
        if (!Mix_QuerySpec(&mixRate, &mixFormat, &mixChannels)) {
            result.error = "the mixer is not open";
            return result;
        }
        std::vector<unsigned char> pcm;
        long rate = 0;
        int channels = 0;
        if (!decodeMp3(job.bytes, pcm, rate, channels, result.error)) return result;
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(channels), int(rate), mixFormat, Uint8(mixChannels),
                              mixRate) < 0) {
            result.error = SDL_GetError();
            return result;
        }
        cvt.len = int(pcm.size());
        auto* buffer = static_cast<Uint8*>(SDL_malloc(std::size_t(cvt.len) * std::size_t(cvt.len_mult)));
        if (!buffer) {
            result.error = "out of memory";
            return result;
        }
        std::copy(pcm.begin(), pcm.end(), buffer);
        cvt.buf = buffer;
        if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
            SDL_free(buffer);
            result.error = SDL_GetError();
            return result;
        }
        result.chunk = Mix_QuickLoad_RAW(buffer, Uint32(cvt.needed ? cvt.len_cvt : cvt.len));
        if (!result.chunk) {
            SDL_free(buffer);
            result.error = Mix_GetError();
            return result;
        }
        result.chunk->allocated = 1;  // Mix_FreeChunk frees the samples too
        return result;
    }

    // Signed 16-bit samples of a whole MP3, at its own rate and channels.
    static bool decodeMp3(const std::string& bytes, std::vector<unsigned char>& pcm, long& rate, int& channels,
                          std::string& error) {
        static std::once_flag initialised;
        std::call_once(initialised, [] { mpg123_init(); });
        int err = MPG123_OK;
        mpg123_handle* mh = mpg123_new(nullptr, &err);
        if (!mh) {
            error = mpg123_plain_strerror(err);
            return false;
        }
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_format_none(mh);
        const long* rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        for (std::size_t i = 0; i < count; ++i)
            mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        bool ok = mpg123_open_feed(mh) == MPG123_OK &&
                  mpg123_feed(mh, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == MPG123_OK;
        unsigned char block[16384];
        int encoding = 0;
        while (ok) {
            std::size_t done = 0;
            const int r = mpg123_read(mh, block, sizeof block, &done);
            pcm.insert(pcm.end(), block, block + done);
            if (pcm.size() > kMaxPcmBytes) {
                error = "it decodes to more than the limit of " + std::to_string(kMaxPcmBytes >> 20) + " MiB";
                ok = false;
            } else if (r == MPG123_NEW_FORMAT) {
                mpg123_getformat(mh, &rate, &channels, &encoding);
            } else if (r == MPG123_DONE || r == MPG123_NEED_MORE) {
                break;  // everything fed has been decoded
            } else if (r != MPG123_OK) {
                error = mpg123_strerror(mh);
                ok = false;
            }
        }
        mpg123_delete(mh);
        if (ok && (pcm.empty() || rate <= 0 || channels <= 0)) {
            error = "no sound in it";
            ok = false;
        }
        return ok;
    }

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
                if (m_quit) return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            Result result = decodeNow(job);
            std::lock_guard lock(m_mutex);
            m_done.push_back(std::move(result));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<Result> m_done;
    bool m_quit = false;
    SDL_Thread* m_thread;  // last: it starts once everything above exists
};

class MixerBackend final : public SoundBackend {
public:
    explicit MixerBackend(std::unique_ptr<EndQueue> queue)
        : m_queue(std::move(queue)), m_decoder(std::make_unique<Decoder>()) {
        const int channels = Mix_AllocateChannels(kInitialChannels);
        resizeSlots(channels);
        Mix_ChannelFinished(onChannelFinished);
    }

    MixerBackend(const MixerBackend&) = delete;
    MixerBackend& operator=(const MixerBackend&) = delete;

    ~MixerBackend() override {
        m_decoder.reset();
        Mix_ChannelFinished(nullptr);
        Mix_HaltChannel(-1);
        for (auto& [id, sound] : m_sounds)
            if (sound.chunk) Mix_FreeChunk(sound.chunk);
        g_openQueue.store(nullptr);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void open(std::uint64_t soundId, std::string bytes, double /*durationMs*/) override {
        m_sounds[soundId] = SoundState{};
        m_decoder->decode(soundId, std::move(bytes));
    }

    void close(std::uint64_t soundId) override {
        auto it = m_sounds.find(soundId);
        if (it == m_sounds.end()) return;
        for (std::size_t m = 0; m < m_slots.size(); ++m)
            if (m_slots[m].playbackId && m_slots[m].soundId == soundId) halt(m);
        for (std::uint64_t channel : it->second.waiting) m_pending.erase(channel);
        if (it->second.chunk) Mix_FreeChunk(it->second.chunk);
        // A result that arrives after this finds no sound and is freed.
        if (!it->second.decoded) m_decoder->cancel(soundId);
        m_sounds.erase(it);
    }

    void start(std::uint64_t playbackId, std::uint64_t soundId, double /*nowMs*/) override {
        collectDecoded();
        auto it = m_sounds.find(soundId);
        if (it == m_sounds.end()) {
            fail(playbackId, "the sound is not open");
            return;
        }
        SoundState& sound = it->second;
        if (!sound.decoded) {
            sound.waiting.push_back(playbackId);
            m_pending[playbackId] = soundId;
        } else if (!sound.chunk) {
            fail(playbackId, sound.error);
        } else {
            play(playbackId, soundId, sound.chunk);
        }
    }

    void stop(std::uint64_t playbackId) override {
        if (auto p = m_pending.find(playbackId); p != m_pending.end()) {
            if (auto s = m_sounds.find(p->second); s != m_sounds.end())
                std::erase(s->second.waiting, playbackId);
            m_pending.erase(p);
        }
        if (auto s = m_slotOf.find(playbackId); s != m_slotOf.end()) halt(s->second);
        std::erase_if(m_events, [&](const SoundBackendEvent& e) { return e.playbackId == playbackId; });
    }

    std::vector<SoundBackendEvent> finished(double /*nowMs*/) override {
        collectDecoded();
        std::vector<std::pair<int, std::uint64_t>> ends;
        {
            std::lock_guard lock(m_queue->mutex);
            ends.swap(m_queue->ends);
        }
        for (auto [mixerChannel, generation] : ends) {
            // Halts and replaced channels post too; only the current generation
            // of a channel still marked as ours is an end of its own.
            Slot& slot = m_slots[std::size_t(mixerChannel)];
            if (!slot.playbackId || slot.generation != generation) continue;
            m_events.push_back({slot.playbackId, SoundBackendEvent::Kind::Ended, {}});
            m_slotOf.erase(slot.playbackId);
            slot.playbackId = 0;
            slot.soundId = 0;
        }
        std::vector<SoundBackendEvent> out;
        out.swap(m_events);
        return out;
    }

private:
    struct SoundState {
        Mix_Chunk* chunk = nullptr;
        bool decoded = false;
        std::string error;
        std::vector<std::uint64_t> waiting;  // channels started before the decode was done
    };
    struct Slot {
        std::uint64_t playbackId = 0;  // zero once stopped or ended: a stop marks it first
        std::uint64_t soundId = 0;
        std::uint64_t generation = 0;
    };

    void resizeSlots(int channels) {
        if (channels < 0) return;
        {
            std::lock_guard lock(m_queue->mutex);
            m_queue->generations.resize(std::size_t(channels));
        }
        m_slots.resize(std::size_t(channels));
    }

    void collectDecoded() {
        for (auto& result : m_decoder->takeDone()) {
            auto it = m_sounds.find(result.soundId);
            if (it == m_sounds.end()) {
                if (result.chunk) Mix_FreeChunk(result.chunk);
                continue;
            }
            SoundState& sound = it->second;
            sound.decoded = true;
            sound.chunk = result.chunk;
            if (!sound.chunk) sound.error = "cannot decode (" + result.error + ")";
            std::vector<std::uint64_t> waiting;
            waiting.swap(sound.waiting);
            for (std::uint64_t channel : waiting) {
                m_pending.erase(channel);
                if (sound.chunk)
                    play(channel, result.soundId, sound.chunk);
                else
                    fail(channel, sound.error);
            }
        }
    }

    int freeSlot() {
        for (std::size_t m = 0; m < m_slots.size(); ++m)
            if (!m_slots[m].playbackId && !Mix_Playing(int(m))) return int(m);
        const int had = int(m_slots.size());
        if (had >= kMaxChannels) return -1;
        const int now = Mix_AllocateChannels(std::min(kMaxChannels, std::max(1, had * 2)));
        if (now <= had) return -1;
        resizeSlots(now);
        return had;
    }

    void play(std::uint64_t playbackId, std::uint64_t soundId, Mix_Chunk* chunk) {
        const int m = freeSlot();
        if (m < 0) {
            fail(playbackId, "too many sounds at once");
            return;
        }
        // The generation is set before the mixer can end the channel, so that
        // even a very short sound posts the generation it was started with.
        std::uint64_t generation;
        {
            std::lock_guard lock(m_queue->mutex);
            generation = ++m_queue->generations[std::size_t(m)];
        }
        m_slots[std::size_t(m)] = Slot{playbackId, soundId, generation};
        m_slotOf[playbackId] = std::size_t(m);
        if (Mix_PlayChannel(m, chunk, 0) < 0) {
            m_slots[std::size_t(m)] = Slot{0, 0, generation};
            m_slotOf.erase(playbackId);
            fail(playbackId, std::string("the mixer refused it (") + Mix_GetError() + ")");
        }
    }

    // Marks the channel as no longer ours and moves its generation on before
    // halting: the callback that the halt runs then posts a stale end.
    void halt(std::size_t m) {
        {
            std::lock_guard lock(m_queue->mutex);
            ++m_queue->generations[m];
        }
        m_slotOf.erase(m_slots[m].playbackId);
        m_slots[m].playbackId = 0;
        m_slots[m].soundId = 0;
        Mix_HaltChannel(int(m));
    }

    void fail(std::uint64_t playbackId, std::string reason) {
        m_events.push_back({playbackId, SoundBackendEvent::Kind::Failed, std::move(reason)});
    }

    std::unique_ptr<EndQueue> m_queue;
    std::unique_ptr<Decoder> m_decoder;
    std::unordered_map<std::uint64_t, SoundState> m_sounds;
    std::vector<Slot> m_slots;                                   // by mixer channel
    std::unordered_map<std::uint64_t, std::size_t> m_slotOf;     // playing channels
    std::unordered_map<std::uint64_t, std::uint64_t> m_pending;  // channel to sound, awaiting a decode
    std::vector<SoundBackendEvent> m_events;
};

}  // namespace

std::unique_ptr<SoundBackend> makeMixerBackend(Trace& trace) {
    auto silent = [&trace](const std::string& why) {
        trace.write("sound: no audio output (" + why + "); running silent");
        return makeSilentBackend();
    };
    auto queue = std::make_unique<EndQueue>();
    EndQueue* none = nullptr;
    if (!g_openQueue.compare_exchange_strong(none, queue.get())) return silent("a mixer is already open");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        g_openQueue.store(nullptr);
        return silent(SDL_GetError());
    }
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
        std::string why = std::string("no MP3 decoder: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_openQueue.store(nullptr);
        return silent(why);
    }
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kOutputChannels, kBufferSamples) != 0) {
        std::string why = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_openQueue.store(nullptr);
        return silent(why);
    }
    return std::make_unique<MixerBackend>(std::move(queue));
}

}  // namespace stage
