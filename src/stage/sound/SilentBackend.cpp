#include <algorithm>
#include <unordered_map>

#include "stage/sound/Sound.h"

namespace stage {

namespace {

// Plays nothing; a playback ends once the stage clock has passed its sound's
// duration, so tests and the headless player see completions at the moment a
// listener would have heard the end.
class SilentBackend final : public SoundBackend {
public:
    void open(std::uint64_t soundId, std::string /*bytes*/, double durationMs) override {
        m_durations[soundId] = durationMs;
    }

    void close(std::uint64_t soundId) override { m_durations.erase(soundId); }

    void start(std::uint64_t playbackId, std::uint64_t soundId, double nowMs) override {
        auto it = m_durations.find(soundId);
        if (it == m_durations.end()) {
            m_failed.push_back({playbackId, SoundBackendEvent::Kind::Failed, "the sound is not open"});
            return;
        }
        m_playbacks.push_back({playbackId, nowMs + it->second});
    }

    void stop(std::uint64_t playbackId) override {
        std::erase_if(m_playbacks, [&](const Running& c) { return c.id == playbackId; });
        std::erase_if(m_failed, [&](const SoundBackendEvent& e) { return e.playbackId == playbackId; });
    }

    std::vector<SoundBackendEvent> finished(double nowMs) override {
        std::vector<SoundBackendEvent> out;
        out.swap(m_failed);
        // In the order the sounds ended; playbacks that end together keep their start order.
        std::vector<Running> ended;
        std::erase_if(m_playbacks, [&](const Running& c) {
            if (c.endMs > nowMs) return false;
            ended.push_back(c);
            return true;
        });
        std::stable_sort(ended.begin(), ended.end(),
                         [](const Running& a, const Running& b) { return a.endMs < b.endMs; });
        for (const auto& c : ended) out.push_back({c.id, SoundBackendEvent::Kind::Ended, {}});
        return out;
    }

private:
    struct Running {
        std::uint64_t id;
        double endMs;
    };
    std::unordered_map<std::uint64_t, double> m_durations;
    std::vector<Running> m_playbacks;  // in start order
    std::vector<SoundBackendEvent> m_failed;
};

}  // namespace

std::unique_ptr<SoundBackend> makeSilentBackend() { return std::make_unique<SilentBackend>(); }

}  // namespace stage
