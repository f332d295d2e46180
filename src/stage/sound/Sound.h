#pragma once

// sound/: sound for one stage. The SoundSystem opens MP3 files (checking their
// frames itself, Mp3Info), starts a Playback per play and reports completions
// at the start of a tick; a backend makes the noise: the silent one (tests, the
// headless host) or the mixing one on SDL's audio device (MixerBackend, the window).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "stage/scene/Event.h"

namespace stage {

class SoundSystem;
class Trace;

// What a backend reports from finished().
struct SoundBackendEvent {
    enum class Kind { Ended, Failed };
    std::uint64_t playbackId = 0;
    Kind kind = Kind::Ended;
    std::string reason;  // why a Failed playback could not play
};

// What plays the sounds. The sound system reads and checks each file itself
// (its frame headers give the duration), so a backend is only given sounds that
// look playable, and `id`s are chosen by the sound system. Every call comes from
// the main thread and must return at once: a backend that decodes does so on a
// worker thread, and a playback started before its sound is decoded begins when
// the decoding is done, a little late rather than making a frame late. A sound
// that turns out not to decode is reported as Failed for each of its playbacks.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    virtual void open(std::uint64_t soundId, std::string bytes, double durationMs) = 0;
    // Called only once no playback of the sound is playing.
    virtual void close(std::uint64_t soundId) = 0;
    // nowMs is the stage clock at the last update().
    virtual void start(std::uint64_t playbackId, std::uint64_t soundId, double nowMs) = 0;
    virtual void stop(std::uint64_t playbackId) = 0;
    // Playbacks that played to their end or failed since the last call, in the
    // order it happened. Never a playback that was stopped.
    virtual std::vector<SoundBackendEvent> finished(double nowMs) = 0;
};

// A backend that plays nothing: each sound ends after its real duration on the
// stage clock.
std::unique_ptr<SoundBackend> makeSilentBackend();

// One playing of a sound. Sends "complete" (not bubbling) when the sound played
// to its end; a stopped playback never does. The sound system keeps a
// playback alive while it plays, so listeners hear its completion even when the caller dropped
// its pointer.
class Playback : public EventDispatcher {
public:
    const std::string& path() const { return m_path; }
    bool playing() const { return m_playing; }
    // Stops the sound if it is still playing (logged as "stop PATH"); does nothing otherwise.
    void stop();

private:
    friend class SoundSystem;
    friend class Sound;
    Playback(SoundSystem* system, std::uint64_t id, std::string path)
        : m_system(system), m_id(id), m_path(std::move(path)) {}
    std::shared_ptr<void> keepAlive() override;

    SoundSystem* m_system;
    std::uint64_t m_id;
    std::string m_path;
    bool m_playing = false;
    std::weak_ptr<Playback> m_self;
};

// A file opened by the sound system, shared by every Sound of the same place
// while any of them or one of its playbacks lives.
struct SoundFile;

// A sound file. One that cannot be read plays nothing.
class Sound {
public:
    const std::string& path() const { return m_path; }  // as the caller composed it
    bool ok() const { return m_file != nullptr; }
    double durationMs() const { return m_durationMs; }
    // Starts a new playback. A sound that cannot be read gives a playback that is
    // not playing and never completes.
    std::shared_ptr<Playback> play();

private:
    friend class SoundSystem;
    explicit Sound(std::string path) : m_path(std::move(path)) {}
    std::string m_path;
    std::shared_ptr<SoundFile> m_file;
    double m_durationMs = 0;
};

// The record of sound events, for tests and the headless player.
struct SoundLogEntry {
    enum class Kind { Start, Stop, Complete, StopAll };
    Kind kind;
    std::string path;  // as the caller composed it; empty for StopAll
    // "start PATH", "stop PATH", "complete PATH" or "stopall".
    std::string text() const;
};

// Sounds for one stage, on the main thread. Loading reads the file and checks
// its frame headers at once (a fraction of a millisecond for a long narration),
// so a bad file is known when load() returns; decoding, the slow part, is the
// backend's and happens off the main thread. Completions are delivered only in
// update(), at the start of a tick.
class SoundSystem {
public:
    static constexpr std::uint64_t kNoOwner = 0;
    // Smaller files are refused before any decoder sees them: no real sound is
    // that short, and decoders have been seen to misbehave on a few bytes.
    static constexpr std::size_t kMinFileBytes = 128;
    static constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;
    // A sound is decoded whole before it plays; none of the volume lasts a
    // minute, and a longer one would take memory by the hundred megabytes.
    static constexpr double kMaxDurationMs = 10 * 60 * 1000;

    SoundSystem(std::string appDir, std::unique_ptr<SoundBackend> backend, Trace& trace);
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // A sound from a path relative to the application folder. A path that is
    // absolute or leads out of the folder, and a missing or unreadable file,
    // give a sound that plays nothing, with one line in the debug trace.
    std::shared_ptr<Sound> load(const std::string& path);
    // Plays a movie's own sound, owned by `owner` (see stopOwner).
    std::shared_ptr<Playback> playOwned(const std::string& path, std::uint64_t owner);
    // Stops the playbacks started for `owner`, each logged as a stop.
    void stopOwner(std::uint64_t owner);
    // Stops every playback, logged once as "stopall"; none of them completes.
    void stopAll();
    // Delivers completions; called at the start of a tick. Listeners may start
    // and stop sounds while it runs.
    void update(double nowMs);

    std::size_t playingCount() const { return m_active.size(); }
    const std::vector<SoundLogEntry>& log() const { return m_log; }
    std::vector<SoundLogEntry> takeLog();

private:
    friend class Playback;
    friend class Sound;
    friend struct SoundFile;
    struct Active {
        std::shared_ptr<Playback> playback;
        std::shared_ptr<SoundFile> file;
        std::uint64_t owner = kNoOwner;
    };

    std::shared_ptr<SoundFile> openFile(const std::string& path, std::string& reason);
    void closeFile(std::uint64_t soundId, const std::string& key);
    std::shared_ptr<Playback> startPlayback(const Sound& sound, std::uint64_t owner);
    void stopPlayback(Playback& playback);

    std::string m_appDir;
    std::unique_ptr<SoundBackend> m_backend;
    Trace& m_trace;
    std::uint64_t m_nextId = 1;
    double m_nowMs = 0;
    bool m_updating = false;
    std::map<std::uint64_t, Active> m_active;  // what plays, by id, which is the start order
    std::unordered_map<std::string, std::weak_ptr<SoundFile>> m_files;  // by resolved path
    std::vector<SoundLogEntry> m_log;
};

}  // namespace stage
