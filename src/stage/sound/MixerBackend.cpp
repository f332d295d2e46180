#include "stage/sound/MixerBackend.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "stage/scene/Trace.h"
#include "stage/sound/OutputRest.h"

namespace stage {

namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferSamples = 2048;  // about 46 ms between a start and its sound, 22 wake-ups a second
constexpr std::size_t kMaxVoices = 256;
// The most samples one sound may decode to (about 12 minutes of 44.1 kHz
// stereo): the sound system refuses longer files before they get here, and a
// file whose frames claim less than they hold stops here.
constexpr std::size_t kMaxPcmBytes = 128u << 20;

// A decoded sound: signed 16-bit samples at the output's rate, interleaved
// stereo. Shared by the sound and the voices that play it.
using Samples = std::vector<std::int16_t>;

// One at a time: SDL's audio is set up and taken down per process.
std::atomic<bool> g_open{false};

double steadyMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// One open audio device and the voices it mixes. SDL calls mix() on its audio
// thread; the main thread adds and removes voices and takes the ends, each
// under the same lock, held for a few microseconds.
class Output {
public:
    explicit Output(const MixerOptions& options) : m_firstSamples(options.firstSamples) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    // Waits for the audio thread to stop, which waits for the sound server:
    // from a tenth of a second to more than a second, hence the Retirer.
    ~Output() {
        if (m_device) SDL_CloseAudioDevice(m_device);
    }

    bool open(std::string& error) {
        SDL_AudioSpec want{};
        want.freq = kFrequency;
        want.format = AUDIO_S16SYS;
        want.channels = Uint8(kOutputChannels);
        want.samples = Uint16(kBufferSamples);
        want.callback = &Output::mix;
        want.userdata = this;
        SDL_AudioSpec have{};
        m_sum.resize(std::size_t(kBufferSamples) * kOutputChannels);
        // No changes allowed: SDL converts to the device's own format, so the
        // decoded samples always fit, whichever device opens later.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!m_device) {
            const char* e = SDL_GetError();
            error = e && *e ? e : "no reason given";
            return false;
        }
        // SDL opens the device paused and its audio thread is already running:
        // a first pass that finds it paused sends a buffer of silence, and the
        // voices then wait for the server's next request (with a null sink
        // that has just woken, about a second). Nothing more is done between
        // the open and this, so the thread, still starting, comes second.
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void add(std::uint64_t playbackId, std::shared_ptr<const Samples> samples) {
        std::lock_guard lock(m_mutex);
        m_voices.push_back(Voice{playbackId, std::move(samples), 0, false});
    }

    // The voice goes, and an end it posted that was not yet taken.
    void remove(std::uint64_t playbackId) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_voices, [&](const Voice& v) { return v.playbackId == playbackId; });
        std::erase(m_ends, playbackId);
    }

    std::vector<std::uint64_t> takeEnds() {
        std::lock_guard lock(m_mutex);
        std::vector<std::uint64_t> out;
        out.swap(m_ends);
        return out;
    }

private:
    struct Voice {
        std::uint64_t playbackId;
        std::shared_ptr<const Samples> samples;
        std::size_t next;  // the next value to mix
        bool heard;
    };

    static void SDLCALL mix(void* userdata, Uint8* stream, int len) {
        static_cast<Output*>(userdata)->mixInto(reinterpret_cast<std::int16_t*>(stream),
                                                std::size_t(std::max(0, len)) / sizeof(std::int16_t));
    }

    // Sums the voices and clips the sum once; a voice that reaches its end
    // posts it and goes.
    void mixInto(std::int16_t* out, std::size_t values) {
        if (m_sum.size() < values) m_sum.resize(values);  // SDL keeps the size it opened with
        std::fill_n(m_sum.begin(), values, 0);
        {
            std::lock_guard lock(m_mutex);
            for (Voice& v : m_voices) {
                const Samples& s = *v.samples;
                const std::size_t take = std::min(values, s.size() - v.next);
                const std::int16_t* from = s.data() + v.next;
                for (std::size_t i = 0; i < take; ++i) m_sum[i] += from[i];
                v.next += take;
                if (!v.heard && take > 0) {
                    v.heard = true;
                    if (m_firstSamples) m_firstSamples(v.playbackId);
                }
                if (v.next >= s.size()) m_ends.push_back(v.playbackId);
            }
            std::erase_if(m_voices, [](const Voice& v) { return v.next >= v.samples->size(); });
        }
        for (std::size_t i = 0; i < values; ++i)
            out[i] = std::int16_t(std::clamp<std::int32_t>(m_sum[i], std::numeric_limits<std::int16_t>::min(),
                                                           std::numeric_limits<std::int16_t>::max()));
    }

    std::function<void(std::uint64_t)> m_firstSamples;
    SDL_AudioDeviceID m_device = 0;
    std::mutex m_mutex;
    std::vector<Voice> m_voices;        // in start order
    std::vector<std::uint64_t> m_ends;  // in the order they were reached
    std::vector<std::int32_t> m_sum;    // the audio thread's own
};

// Closes outputs on a thread of its own, so that no frame waits for it: the
// close waits until the sound server next asks for samples. An output is
// retired only with no voice left, so its last callbacks mix nothing. A sound
// that starts while one closes opens another output beside it rather than
// waiting: each SDL device has its own slot, audio thread and connection to
// the server, and the one table of open devices that both touch is written a
// pointer at a time (the close frees its slot only after its thread is gone).
class Retirer {
public:
    Retirer() : m_thread(SDL_CreateThread(&Retirer::threadMain, "sound-closer", this)) {}
    Retirer(const Retirer&) = delete;
    Retirer& operator=(const Retirer&) = delete;
    // Waits for every close under way or queued.
    ~Retirer() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread) SDL_WaitThread(m_thread, nullptr);
    }

    // Without a worker the output closes at once, a late frame.
    void retire(std::unique_ptr<Output> output) {
        if (!m_thread) return;  // destroyed here, on return
        {
            std::lock_guard lock(m_mutex);
            m_outputs.push_back(std::move(output));
        }
        m_wake.notify_one();
    }

private:
    static int threadMain(void* self) {
        static_cast<Retirer*>(self)->run();
        return 0;
    }

    void run() {
        for (;;) {
            std::unique_ptr<Output> output;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || !m_outputs.empty(); });
                if (m_outputs.empty()) return;  // quitting, nothing left to close
                output = std::move(m_outputs.front());
                m_outputs.pop_front();
            }
            output.reset();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::unique_ptr<Output>> m_outputs;
    bool m_quit = false;
    SDL_Thread* m_thread;  // last: it starts once everything above exists
};

// Decodes whole sounds on one worker thread, in the order asked: decoding a
// long narration takes tens of milliseconds, more than a frame.
class Decoder {
public:
    struct Result {
        std::uint64_t soundId = 0;
        std::shared_ptr<const Samples> samples;  // none when it did not decode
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
    // the output's format, which every output opened has.
    static Result decodeNow(const Job& job) {
        Result result{job.soundId, nullptr, {}};
        std::vector<unsigned char> pcm;
        long rate = 0;
        int channels = 0;
        if (!decodeMp3(job.bytes, pcm, rate, channels, result.error)) return result;
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(channels), int(rate), AUDIO_S16SYS, Uint8(kOutputChannels),
                              kFrequency) < 0) {
            result.error = SDL_GetError();
            return result;
        }
        std::vector<Uint8> buffer;
        try {
            buffer.resize(pcm.size() * std::size_t(std::max(1, cvt.len_mult)));
        } catch (const std::bad_alloc&) {
            result.error = "out of memory";
            return result;
        }
        std::copy(pcm.begin(), pcm.end(), buffer.begin());
        pcm = {};
        cvt.len = int(buffer.size() / std::size_t(std::max(1, cvt.len_mult)));
        cvt.buf = buffer.data();
        if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
            result.error = SDL_GetError();
            return result;
        }
        const std::size_t bytes = std::size_t(cvt.needed ? cvt.len_cvt : cvt.len);
        // Whole frames of the output only.
        const std::size_t values = bytes / sizeof(std::int16_t) / kOutputChannels * kOutputChannels;
        if (values == 0) {
            result.error = "no sound in it";
            return result;
        }
        auto samples = std::make_shared<Samples>(values);
        std::memcpy(samples->data(), buffer.data(), values * sizeof(std::int16_t));
        result.samples = std::move(samples);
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
    MixerBackend(std::unique_ptr<Output> output, Trace& trace, MixerOptions options)
        : m_trace(trace),
          m_options(std::move(options)),
          m_retirer(std::make_unique<Retirer>()),
          m_decoder(std::make_unique<Decoder>()),
          m_output(std::move(output)),
          m_rest(steadyMs()),
          m_silent(makeSilentBackend()) {}

    MixerBackend(const MixerBackend&) = delete;
    MixerBackend& operator=(const MixerBackend&) = delete;

    ~MixerBackend() override {
        m_decoder.reset();
        if (m_output) m_retirer->retire(std::move(m_output));
        m_retirer.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_open.store(false);
    }

    void open(std::uint64_t soundId, std::string bytes, double durationMs) override {
        m_sounds[soundId] = SoundState{};
        // Its duration times the sound if the output is lost by the time it plays.
        m_silent->open(soundId, {}, durationMs);
        m_decoder->decode(soundId, std::move(bytes));
    }

    void close(std::uint64_t soundId) override {
        auto it = m_sounds.find(soundId);
        if (it == m_sounds.end()) return;
        std::erase_if(m_playing, [&](const auto& entry) {
            if (entry.second != soundId) return false;
            if (m_output) m_output->remove(entry.first);
            return true;
        });
        for (std::uint64_t playback : it->second.waiting) m_pending.erase(playback);
        // A result that arrives after this finds no sound and is dropped.
        if (!it->second.decoded) m_decoder->cancel(soundId);
        m_sounds.erase(it);
        m_silent->close(soundId);
    }

    void start(std::uint64_t playbackId, std::uint64_t soundId, double nowMs) override {
        m_nowMs = nowMs;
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
        } else if (!sound.samples) {
            fail(playbackId, sound.error);
        } else {
            play(playbackId, soundId, sound.samples);
        }
    }

    void stop(std::uint64_t playbackId) override {
        if (auto p = m_pending.find(playbackId); p != m_pending.end()) {
            if (auto s = m_sounds.find(p->second); s != m_sounds.end()) std::erase(s->second.waiting, playbackId);
            m_pending.erase(p);
        }
        if (m_playing.erase(playbackId) && m_output) m_output->remove(playbackId);
        m_silent->stop(playbackId);
        std::erase_if(m_events, [&](const SoundBackendEvent& e) { return e.playbackId == playbackId; });
    }

    std::vector<SoundBackendEvent> finished(double nowMs) override {
        m_nowMs = nowMs;
        collectDecoded();
        if (m_output)
            for (std::uint64_t playbackId : m_output->takeEnds())
                if (m_playing.erase(playbackId)) m_events.push_back({playbackId, SoundBackendEvent::Kind::Ended, {}});
        for (auto& event : m_silent->finished(nowMs)) m_events.push_back(std::move(event));
        const bool sounding = !m_playing.empty() || !m_pending.empty();
        if (m_rest.update(sounding, steadyMs()) == OutputRest::Step::Rest && m_output)
            m_retirer->retire(std::move(m_output));
        std::vector<SoundBackendEvent> out;
        out.swap(m_events);
        return out;
    }

private:
    struct SoundState {
        std::shared_ptr<const Samples> samples;
        bool decoded = false;
        std::string error;
        std::vector<std::uint64_t> waiting;  // playbacks started before the decode was done
    };

    void collectDecoded() {
        for (auto& result : m_decoder->takeDone()) {
            auto it = m_sounds.find(result.soundId);
            if (it == m_sounds.end()) continue;
            SoundState& sound = it->second;
            sound.decoded = true;
            sound.samples = std::move(result.samples);
            if (!sound.samples) sound.error = "cannot decode (" + result.error + ")";
            std::vector<std::uint64_t> waiting;
            waiting.swap(sound.waiting);
            for (std::uint64_t playback : waiting) {
                m_pending.erase(playback);
                if (sound.samples)
                    play(playback, result.soundId, sound.samples);
                else
                    fail(playback, sound.error);
            }
        }
    }

    // A resting output opens again before the sound is handed to it. One that
    // cannot be opened leaves the sound to be timed on the stage clock, silent,
    // with one line in the trace until an output opens again.
    bool wakeOutput() {
        if (!m_rest.wake() && m_output) return true;
        if (!m_output) {
            auto output = std::make_unique<Output>(m_options);
            std::string why;
            if (output->open(why)) {
                m_output = std::move(output);
                m_outputLost = false;
            } else if (!m_outputLost) {
                m_outputLost = true;
                m_trace.write("sound: the audio output cannot be opened again (" + why + "); sounds play silent");
            }
        }
        return m_output != nullptr;
    }

    void play(std::uint64_t playbackId, std::uint64_t soundId, std::shared_ptr<const Samples> samples) {
        if (!wakeOutput()) {
            m_silent->start(playbackId, soundId, m_nowMs);
            return;
        }
        if (m_playing.size() >= kMaxVoices) {
            fail(playbackId, "too many sounds at once");
            return;
        }
        m_playing[playbackId] = soundId;
        m_output->add(playbackId, std::move(samples));
    }

    void fail(std::uint64_t playbackId, std::string reason) {
        m_events.push_back({playbackId, SoundBackendEvent::Kind::Failed, std::move(reason)});
    }

    Trace& m_trace;
    MixerOptions m_options;
    std::unique_ptr<Retirer> m_retirer;  // before the outputs and the decoder, gone after them
    std::unique_ptr<Decoder> m_decoder;
    std::unique_ptr<Output> m_output;  // none while the output rests
    OutputRest m_rest;
    bool m_outputLost = false;
    std::unique_ptr<SoundBackend> m_silent;  // times sounds while no output can be opened
    double m_nowMs = 0;
    std::unordered_map<std::uint64_t, SoundState> m_sounds;
    std::unordered_map<std::uint64_t, std::uint64_t> m_playing;  // playback to sound, on the output
    std::unordered_map<std::uint64_t, std::uint64_t> m_pending;  // playback to sound, awaiting a decode
    std::vector<SoundBackendEvent> m_events;
};

}  // namespace

std::unique_ptr<SoundBackend> makeMixerBackend(Trace& trace, MixerOptions options) {
    auto silent = [&trace](const std::string& why) {
        trace.write("sound: no audio output (" + why + "); running silent");
        return makeSilentBackend();
    };
    bool none = false;
    if (!g_open.compare_exchange_strong(none, true)) return silent("a mixer is already open");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::string why = SDL_GetError();
        g_open.store(false);
        return silent(why);
    }
    auto output = std::make_unique<Output>(options);
    std::string why;
    if (!output->open(why)) {
        output.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_open.store(false);
        return silent(why);
    }
    return std::make_unique<MixerBackend>(std::move(output), trace, std::move(options));
}

}  // namespace stage
