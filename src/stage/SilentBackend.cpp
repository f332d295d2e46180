#include <algorithm>
#include <unordered_map>

#include "Sound.h"

namespace stage {

namespace {

// Plays nothing; a channel ends once the stage clock has passed its sound's
// duration, so tests and the headless player see completions at the moment a
// listener would have heard the end.
class SilentBackend final : public SoundBackend {
public:
    void open(std::uint64_t soundId, std::string /*bytes*/, double durationMs) override {
        m_durations[soundId] = durationMs;
    }

    void close(std::uint64_t soundId) override { m_durations.erase(soundId); }

    void start(std::uint64_t channelId, std::uint64_t soundId, double nowMs) override {
        auto it = m_durations.find(soundId);
        if (it == m_durations.end()) {
            m_failed.push_back({channelId, SoundBackendEvent::Kind::Failed, "the sound is not open"});
            return;
        }
        m_channels.push_back({channelId, nowMs + it->second});
    }

    void stop(std::uint64_t channelId) override {
        std::erase_if(m_channels, [&](const Channel& c) { return c.id == channelId; });
        std::erase_if(m_failed, [&](const SoundBackendEvent& e) { return e.channelId == channelId; });
    }

    std::vector<SoundBackendEvent> finished(double nowMs) override {
        std::vector<SoundBackendEvent> out;
        out.swap(m_failed);
        // In the order the sounds ended; channels that end together keep their start order.
        std::vector<Channel> ended;
        std::erase_if(m_channels, [&](const Channel& c) {
            if (c.endMs > nowMs) return false;
            ended.push_back(c);
            return true;
        });
        std::stable_sort(ended.begin(), ended.end(),
                         [](const Channel& a, const Channel& b) { return a.endMs < b.endMs; });
        for (const auto& c : ended) out.push_back({c.id, SoundBackendEvent::Kind::Ended, {}});
        return out;
    }

private:
    struct Channel {
        std::uint64_t id;
        double endMs;
    };
    std::unordered_map<std::uint64_t, double> m_durations;
    std::vector<Channel> m_channels;  // in start order
    std::vector<SoundBackendEvent> m_failed;
};

}  // namespace

std::unique_ptr<SoundBackend> makeSilentBackend() { return std::make_unique<SilentBackend>(); }

}  // namespace stage
