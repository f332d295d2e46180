/*
 * Opens sound files, starts and stops their playbacks, and delivers completions to listeners. A
 * path is normalised, read and checked once, then shared through a table of weak references, so
 * the last sound or playback to let go closes it in the backend. A running playback sits in
 * m_active, which holds both it and its file; stopping, completing, failing or shutting down takes
 * it out. Backend events take effect only inside update(), which also sets the clock that later
 * starts are timed from.
 */
#include "stage/sound/Sound.h"

#include "stage/scene/Paths.h"
#include "stage/scene/Trace.h"
#include "stage/sound/Mp3Info.h"

namespace stage {

// Ties the backend's open sound to shared ownership: destroying the last reference calls
// closeFile(). Copying is disabled because a second object with the same id would close that sound
// twice.
struct SoundFile {
    SoundSystem* system = nullptr;  // cleared when the sound system goes first
    std::uint64_t id = 0;
    std::string key;
    double durationMs = 0;

    SoundFile() = default;
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    ~SoundFile() {
        if (system) system->closeFile(id, key);
    }
};

std::shared_ptr<void> Playback::keepAlive() { return m_self.lock(); }

// A playback that has ended, was stopped or was detached from its system fails this test, so
// repeated calls log nothing more.
void Playback::stop() {
    if (m_playing && m_system) m_system->stopPlayback(*this);
}

std::shared_ptr<Playback> Sound::play() {
    if (m_file && m_file->system) return m_file->system->startPlayback(*this, SoundSystem::kNoOwner);
    // Id 0 never names a running playback, since m_nextId starts at 1. With no system and
    // m_playing false, stop() has no effect on it.
    auto silent = std::shared_ptr<Playback>(new Playback(nullptr, 0, m_path));
    silent->m_self = silent;
    return silent;
}

std::string SoundLogEntry::text() const {
    switch (kind) {
        case Kind::Start: return "start " + path;
        case Kind::Stop: return "stop " + path;
        case Kind::Complete: return "complete " + path;
        case Kind::StopAll: return "stopall";
    }
    return {};
}

SoundSystem::SoundSystem(std::string appDir, std::unique_ptr<SoundBackend> backend, Trace& trace)
    : m_appDir(std::move(appDir)), m_backend(std::move(backend)), m_trace(trace) {
    // From here on m_backend is never null, so the other methods use it unchecked.
    if (!m_backend) m_backend = makeSilentBackend();
}

SoundSystem::~SoundSystem() {
    // Sounds and playbacks may outlive the system: they are detached here and
    // from then on play nothing.
    for (auto& [id, active] : m_active) {
        m_backend->stop(id);
        active.playback->m_playing = false;
        active.playback->m_system = nullptr;
    }
    // Strong references keep every file alive while the table is walked; a file destroyed during
    // the walk would call closeFile(), which erases from that same table.
    std::vector<std::shared_ptr<SoundFile>> files;
    for (auto& [key, weak] : m_files)
        if (auto file = weak.lock()) files.push_back(std::move(file));
    for (auto& file : files) {
        file->system = nullptr;
        m_backend->close(file->id);
    }
    // Releasing the playbacks' references may destroy files; they no longer call back.
    m_active.clear();
}

std::shared_ptr<SoundFile> SoundSystem::openFile(const std::string& path, std::string& reason) {
    auto relative = normalizeRelative(path);
    if (!relative) {
        reason = "the path is not inside the application folder";
        return nullptr;
    }
    auto known = m_files.find(*relative);
    // An entry whose file has expired falls through and the file is read again.
    if (known != m_files.end())
        if (auto file = known->second.lock()) return file;

    std::string bytes;
    if (!readFileInside(m_appDir, *relative, kMaxFileBytes, bytes, reason)) return nullptr;
    if (bytes.empty()) {
        reason = "empty file";
        return nullptr;
    }
    // With the limit at 128, a file of 127 bytes is refused here and one of 128 goes on to the
    // header check.
    if (bytes.size() < kMinFileBytes) {
        reason = "file too small (" + std::to_string(bytes.size()) + " bytes)";
        return nullptr;
    }
    const Mp3Info info = readMp3Info(bytes);
    if (!info.ok()) {
        reason = describeMp3Problem(info);
        return nullptr;
    }
    if (info.durationMs > kMaxDurationMs) {
        // Whole seconds, rounded down: 725900 ms reads "it lasts 725 s, longer than the limit of
        // 600 s".
        reason = "it lasts " + std::to_string(static_cast<long long>(info.durationMs / 1000)) +
                 " s, longer than the limit of " + std::to_string(static_cast<long long>(kMaxDurationMs / 1000)) +
                 " s";
        return nullptr;
    }

    auto file = std::make_shared<SoundFile>();
    file->system = this;
    // Sounds and playbacks draw from one counter, so no two of them share an id.
    file->id = m_nextId++;
    file->key = *relative;
    file->durationMs = info.durationMs;
    // The bytes are moved out here, so every check that needs them has to come earlier.
    m_backend->open(file->id, std::move(bytes), info.durationMs);
    m_files[file->key] = file;
    return file;
}

void SoundSystem::closeFile(std::uint64_t soundId, const std::string& key) {
    m_backend->close(soundId);
    auto it = m_files.find(key);
    // The entry goes only if it no longer leads to a living file.
    if (it != m_files.end() && it->second.expired()) m_files.erase(it);
}

std::shared_ptr<Sound> SoundSystem::load(const std::string& path) {
    auto sound = std::shared_ptr<Sound>(new Sound(path));
    std::string reason;
    sound->m_file = openFile(path, reason);
    if (!sound->m_file) {
        m_trace.write("sound: cannot play " + path + ": " + reason);
        return sound;
    }
    sound->m_durationMs = sound->m_file->durationMs;
    return sound;
}

// Needs a sound whose file is open: m_file is dereferenced unchecked, so both callers test it
// first.
std::shared_ptr<Playback> SoundSystem::startPlayback(const Sound& sound, std::uint64_t owner) {
    const std::uint64_t id = m_nextId++;
    auto playback = std::shared_ptr<Playback>(new Playback(this, id, sound.m_path));
    playback->m_self = playback;
    playback->m_playing = true;
    // Holding the file here lets the caller drop the Sound at once; the file stays open until the
    // playback leaves m_active.
    m_active[id] = Active{playback, sound.m_file, owner};
    m_log.push_back({SoundLogEntry::Kind::Start, sound.m_path});
    m_backend->start(id, sound.m_file->id, m_nowMs);
    return playback;
}

std::shared_ptr<Playback> SoundSystem::playOwned(const std::string& path, std::uint64_t owner) {
    auto sound = load(path);
    // An unreadable sound yields the silent playback, which has no owner and is never logged.
    if (!sound->ok()) return sound->play();
    return startPlayback(*sound, owner);
}

void SoundSystem::stopPlayback(Playback& playback) {
    auto it = m_active.find(playback.m_id);
    if (it == m_active.end()) return;
    // Held until the end: this may be the last reference to the playback.
    Active active = std::move(it->second);
    m_active.erase(it);
    playback.m_playing = false;
    // The backend is told to stop while the local Active still holds the file, so a close can only
    // follow the stop.
    m_backend->stop(playback.m_id);
    m_log.push_back({SoundLogEntry::Kind::Stop, playback.m_path});
}

void SoundSystem::stopOwner(std::uint64_t owner) {
    if (owner == kNoOwner) return;
    // Collected first, because stopPlayback() erases from the map this loop walks.
    std::vector<std::shared_ptr<Playback>> owned;
    for (auto& [id, active] : m_active)
        if (active.owner == owner) owned.push_back(active.playback);
    for (auto& playback : owned) stopPlayback(*playback);
}

void SoundSystem::stopAll() {
    std::map<std::uint64_t, Active> stopped;
    // Swapping empties m_active at once, while the local map keeps playbacks and files alive until
    // each has been stopped.
    stopped.swap(m_active);
    for (auto& [id, active] : stopped) {
        active.playback->m_playing = false;
        m_backend->stop(id);
    }
    m_log.push_back({SoundLogEntry::Kind::StopAll, {}});
}

void SoundSystem::update(double nowMs) {
    // Set even on a nested call, so a sound started afterwards is timed from the newest clock
    // value.
    m_nowMs = nowMs;
    // A listener that calls update() again would only reorder completions.
    if (m_updating) return;
    // Clears the flag on every way out, including an exception from a listener; otherwise later
    // updates would return early for good.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_updating};
    m_updating = true;
    for (auto& event : m_backend->finished(nowMs)) {
        // A listener earlier in this batch may have stopped the playback.
        auto it = m_active.find(event.playbackId);
        if (it == m_active.end()) continue;
        // Taken out before the dispatch, so a listener sees the playback as finished and may
        // change m_active freely. The local copy keeps the file open meanwhile, so replaying the
        // same path from the listener needs no new read.
        Active active = std::move(it->second);
        m_active.erase(it);
        Playback& playback = *active.playback;
        playback.m_playing = false;
        // A failure goes to the trace only: listeners get no event and the log no Complete entry.
        if (event.kind == SoundBackendEvent::Kind::Failed) {
            m_trace.write("sound: cannot play " + playback.m_path + ": " + event.reason);
            continue;
        }
        m_log.push_back({SoundLogEntry::Kind::Complete, playback.m_path});
        Event complete(events::Complete);
        playback.dispatch(complete);
    }
}

std::vector<SoundLogEntry> SoundSystem::takeLog() {
    std::vector<SoundLogEntry> out;
    out.swap(m_log);
    return out;
}

}  // namespace stage
