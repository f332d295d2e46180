#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Event.h"

namespace stage {

class SoundSystem;
class Trace;

// What a backend plays. Paths given to a backend are already resolved inside
// the application folder; `id`s are chosen by the sound system.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    // Prepares a sound file; false (with a reason) when it cannot be played.
    // durationMs receives the sound's length when the backend knows it.
    virtual bool open(std::uint64_t soundId, const std::string& file, double& durationMs, std::string& error) = 0;
    virtual void close(std::uint64_t soundId) = 0;
    virtual void start(std::uint64_t channelId, std::uint64_t soundId) = 0;
    virtual void stop(std::uint64_t channelId) = 0;
    // Channels that played to their end since the last call, in order. Never a
    // channel that was stopped.
    virtual std::vector<std::uint64_t> finished(double nowMs) = 0;
};

// A backend that plays nothing: each sound ends after its real duration on the
// stage clock, read from the MP3 file's frame headers.
std::unique_ptr<SoundBackend> makeSilentBackend();

// One playing of a sound. Sends "complete" (not bubbling) when the sound played
// to its end; a stopped channel never does.
class SoundChannel : public EventDispatcher {
public:
    const std::string& path() const { return m_path; }
    bool playing() const { return m_playing; }
    void stop();

private:
    friend class SoundSystem;
    friend class Sound;
    SoundChannel(SoundSystem* system, std::uint64_t id, std::string path)
        : m_system(system), m_id(id), m_path(std::move(path)) {}
    std::shared_ptr<void> keepAlive() override;

    SoundSystem* m_system;
    std::uint64_t m_id;
    std::string m_path;
    bool m_playing = false;
    std::weak_ptr<SoundChannel> m_self;
};

// A sound file. One that cannot be read plays nothing.
class Sound {
public:
    const std::string& path() const { return m_path; }
    bool ok() const { return m_ok; }
    double durationMs() const { return m_durationMs; }
    // Starts a new channel. A sound that cannot be read gives a channel that is
    // not playing and never completes.
    std::shared_ptr<SoundChannel> play();
    ~Sound();

private:
    friend class SoundSystem;
    Sound(SoundSystem* system, std::uint64_t id, std::string path) : m_system(system), m_id(id), m_path(std::move(path)) {}
    SoundSystem* m_system;
    std::uint64_t m_id;
    std::string m_path;
    bool m_ok = false;
    double m_durationMs = 0;
    std::uint64_t m_owner = 0;
};

// The record of sound events, for tests and the headless player.
struct SoundLogEntry {
    enum class Kind { Start, Stop, Complete, StopAll };
    Kind kind;
    std::string path;  // as the caller composed it
};

class SoundSystem {
public:
    SoundSystem(std::string appDir, std::unique_ptr<SoundBackend> backend, Trace& trace);
    ~SoundSystem();

    // A sound from a path relative to the application folder.
    std::shared_ptr<Sound> load(const std::string& path);
    // Plays a movie's own sound, owned by `owner` (see stopOwner).
    void playOwned(const std::string& path, std::uint64_t owner);
    void stopOwner(std::uint64_t owner);
    void stopAll();
    // Delivers completions; called at the start of a tick.
    void update(double nowMs);

    const std::vector<SoundLogEntry>& log() const { return m_log; }
    std::vector<SoundLogEntry> takeLog();

private:
    friend class SoundChannel;
    friend class Sound;
    std::shared_ptr<SoundChannel> startChannel(Sound& sound);
    void stopChannel(SoundChannel& channel);
    void releaseSound(std::uint64_t soundId);

    std::string m_appDir;
    std::unique_ptr<SoundBackend> m_backend;
    Trace& m_trace;
    std::uint64_t m_nextId = 1;
    std::unordered_map<std::uint64_t, std::shared_ptr<SoundChannel>> m_playing;
    std::unordered_map<std::uint64_t, std::shared_ptr<Sound>> m_owned;  // by channel id
    std::unordered_map<std::uint64_t, std::uint64_t> m_channelOwner;
    std::vector<SoundLogEntry> m_log;
};

}  // namespace stage
