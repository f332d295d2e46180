#include "FeedbackMix.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "stage/movie/MovieLoader.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Paths.h"
#include "stage/scene/Stage.h"
#include "stage/sound/Sound.h"

namespace checker {

namespace {

// Ticks a load may take before the clip counts as not loading, and ticks a clip
// may play before it counts as never reaching its last frame (10 s at 60 a
// second; a feedback clip lasts 3 s at most, which the checker holds it to).
constexpr int LoadTicks = 120;
constexpr int PlayTicks = 600;

std::string decibels(double db) {
    char buf[32];
    std::snprintf(buf, sizeof buf, db > 0.005 ? "+%.2f" : "%.2f", db);
    return buf;
}

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", s);
    return buf;
}

// The samples of an MP3 as 16-bit integers at the file's own rate and channels.
bool decodeNative(const std::string& bytes, std::size_t maxFrames, std::vector<std::int16_t>& pcm, long& rate,
                  int& channels, std::string& error) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    int err = MPG123_OK;
    std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> mh(mpg123_new(nullptr, &err), mpg123_delete);
    if (!mh) {
        error = mpg123_plain_strerror(err);
        return false;
    }
    // Quiet: on a damaged file the library would write notes of its own to the standard error.
    mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(mh.get());
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(mh.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh.get()) != MPG123_OK ||
        mpg123_feed(mh.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != MPG123_OK) {
        error = mpg123_strerror(mh.get());
        return false;
    }
    rate = 0;
    channels = 0;
    std::int16_t block[8192];
    for (;;) {
        std::size_t done = 0;
        const int r = mpg123_read(mh.get(), reinterpret_cast<unsigned char*>(block), sizeof block, &done);
        pcm.insert(pcm.end(), block, block + done / sizeof(std::int16_t));
        if (r == MPG123_NEW_FORMAT) {
            int encoding = 0;
            mpg123_getformat(mh.get(), &rate, &channels, &encoding);
        } else if (r == MPG123_DONE || r == MPG123_NEED_MORE) {
            break;  // everything fed has been decoded
        } else if (r != MPG123_OK) {
            error = mpg123_strerror(mh.get());
            return false;
        }
        // What lies past the clip's end is never heard: no need to decode it.
        if (channels > 0 && rate > 0 &&
            pcm.size() / std::size_t(channels) >= std::size_t(double(maxFrames) * double(rate) / MixRate) + 2)
            break;
    }
    if (pcm.empty() || rate <= 0 || channels <= 0) {
        error = "no sound in it";
        return false;
    }
    return true;
}

}  // namespace

bool decodeForMix(const std::string& bytes, std::size_t maxFrames, DecodedSound& out, std::string& error) {
    out.samples.clear();
    std::vector<std::int16_t> pcm;
    long rate = 0;
    int channels = 0;
    if (!decodeNative(bytes, maxFrames, pcm, rate, channels, error)) return false;
    if (channels != 1 && channels != 2) {
        error = std::to_string(channels) + " channels";
        return false;
    }
    const std::size_t frames = pcm.size() / std::size_t(channels);
    if (frames == 0) {
        error = "no sound in it";
        return false;
    }
    auto at = [&](std::size_t frame, int channel) {
        return pcm[frame * std::size_t(channels) + std::size_t(channels == 2 ? channel : 0)];
    };
    if (rate == MixRate) {
        const std::size_t kept = std::min(frames, maxFrames);
        out.samples.resize(kept * 2);
        for (std::size_t f = 0; f < kept; ++f) {
            out.samples[2 * f] = at(f, 0);
            out.samples[2 * f + 1] = at(f, 1);
        }
        return true;
    }
    // Another rate: resampled by straight lines between neighbouring samples,
    // near enough to the mixer's converter for a peak.
    const double step = double(rate) / MixRate;
    const std::size_t kept = std::min(maxFrames, std::size_t(std::floor(double(frames - 1) / step)) + 1);
    out.samples.resize(kept * 2);
    for (std::size_t f = 0; f < kept; ++f) {
        const double x = double(f) * step;
        const std::size_t i = std::min(frames - 1, std::size_t(x));
        const std::size_t j = std::min(frames - 1, i + 1);
        const double w = x - double(i);
        for (int c = 0; c < 2; ++c)
            out.samples[2 * f + std::size_t(c)] = std::int16_t(std::lround(at(i, c) * (1 - w) + at(j, c) * w));
    }
    return true;
}

ClipSounds playFeedbackClip(stage::Stage& stage, const std::string& movie) {
    ClipSounds out;
    auto loader = std::make_shared<stage::MovieLoader>(stage);
    stage.root()->addChild(loader);
    stage.sound().takeLog();
    loader->load(movie);
    std::shared_ptr<stage::Clip> clip;
    for (int i = 0; i < LoadTicks && !clip && !loader->failed(); ++i) {
        stage.tick();
        clip = loader->content();
    }
    // The tick that delivers the clip shows its frame 1; each tick after it one frame more.
    const double fps = stage.fps() > 0 ? stage.fps() : 60;
    int ticks = 0;
    auto note = [&] {
        for (const stage::SoundLogEntry& e : stage.sound().takeLog()) {
            if (e.kind != stage::SoundLogEntry::Kind::Start) continue;
            auto path = stage::normalizeRelative(e.path);
            out.starts.push_back(SoundStart{path ? *path : e.path, ticks / fps});
        }
    };
    if (!clip) {
        out.problem = "the movie does not load";
    } else {
        note();
        // The shell takes the clip away, and its sounds with it, once it shows its last frame.
        while (clip->currentFrame() != clip->frameCount() && ticks < PlayTicks) {
            stage.tick();
            ++ticks;
            note();
        }
        out.endSeconds = ticks / fps;
    }
    loader->unload();
    stage.root()->removeChild(loader.get());
    stage.sound().stopAll();
    stage.tick();
    stage.sound().takeLog();
    stage.trace().take();
    return out;
}

SoundMix::SoundMix(double endSeconds)
    : m_sum(std::size_t(std::max(0.0, std::ceil(endSeconds * MixRate))) * 2, 0) {}

void SoundMix::add(const std::string& name, const DecodedSound& sound, double startSeconds) {
    const std::size_t length = m_sum.size() / 2;
    const std::size_t from = std::size_t(std::max(0L, std::lround(startSeconds * MixRate)));
    if (from >= length) return;
    const std::size_t to = std::min(length, from + sound.frames());
    // At full volume the mixer adds a channel's samples to the others' as they are.
    for (std::size_t i = 2 * from; i < 2 * to; ++i) m_sum[i] += sound.samples[i - 2 * from];
    m_spans.push_back(Span{name, from, to});
}

MixPeak SoundMix::peak() const {
    MixPeak p;
    std::int32_t loudest = 0;
    std::size_t where = 0;
    for (std::size_t i = 0; i < m_sum.size(); ++i) {
        const std::int32_t v = std::abs(m_sum[i]);
        if (v > loudest) {
            loudest = v;
            where = i / 2;
        }
    }
    if (loudest == 0) return p;
    p.db = 20 * std::log10(loudest / FullScale);
    p.seconds = double(where) / MixRate;
    for (const Span& s : m_spans)
        if (s.from <= where && where < s.to) p.sounding.push_back(s.name);
    return p;
}

MixPeak loudestMix(const std::vector<PlacedSound>& sounds, double endSeconds) {
    // Where the clip's frame 1 falls in the mixer's buffer (0 to MixBuffer - 1 sample frames
    // after a buffer's start) decides each sound's real start: the first buffer edge at or
    // after the moment it is asked for. Only the offsets where a start crosses an edge give
    // a new set of gaps between the sounds.
    std::vector<std::size_t> asked, offsets{0};
    for (const PlacedSound& s : sounds) {
        asked.push_back(std::size_t(std::max(0L, std::lround(s.seconds * MixRate))));
        offsets.push_back((MixBuffer - asked.back() % MixBuffer) % MixBuffer);
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    MixPeak loudest;
    for (std::size_t offset : offsets) {
        SoundMix mix(endSeconds);
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            const std::size_t edge = (offset + asked[i] + MixBuffer - 1) / MixBuffer * MixBuffer;
            if (sounds[i].sound) mix.add(sounds[i].name, *sounds[i].sound, double(edge - offset) / MixRate);
        }
        MixPeak p = mix.peak();
        if (p.db > loudest.db) loudest = std::move(p);
    }
    return loudest;
}

void checkFeedbackMix(stage::Stage& stage, const std::filesystem::path& app, const std::string& movie,
                      const std::function<void(const std::string& object, const std::string& what)>& report) {
    const ClipSounds clip = playFeedbackClip(stage, movie);
    if (!clip.problem.empty()) {
        report("-", "the mix of its sounds cannot be measured: " + clip.problem);
        return;
    }
    const std::size_t maxFrames = std::size_t(std::ceil(clip.endSeconds * MixRate)) + 1;
    std::map<std::string, DecodedSound> decoded;
    std::map<std::string, bool> usable;
    std::vector<PlacedSound> placed;
    for (const SoundStart& s : clip.starts) {
        auto known = usable.find(s.path);
        if (known == usable.end()) {
            std::string bytes, error;
            DecodedSound sound;
            bool ok = stage::readFile((app / s.path).string(), stage::SoundSystem::kMaxFileBytes, bytes, error);
            if (!ok)
                report("-", "the mix of its sounds leaves out " + s.path + ", which cannot be read: " + error);
            else if (!(ok = decodeForMix(bytes, maxFrames, sound, error)))
                report("-", "the mix of its sounds leaves out " + s.path + ", which does not decode (" + error + ")");
            known = usable.emplace(s.path, ok).first;
            if (ok) decoded.emplace(s.path, std::move(sound));
        }
        if (known->second) placed.push_back(PlacedSound{s.path, &decoded.at(s.path), s.seconds});
    }
    const MixPeak peak = loudestMix(placed, clip.endSeconds);
    if (peak.db <= LoudestFeedbackDb) return;
    // The sounds at that moment, each named once, in the order they started: "A twice and B".
    std::vector<std::pair<std::string, int>> names;
    for (const std::string& s : peak.sounding) {
        auto it = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.first == s; });
        if (it == names.end())
            names.emplace_back(s, 1);
        else
            ++it->second;
    }
    auto times = [](int n) { return n == 2 ? std::string(" twice") : n > 2 ? " " + std::to_string(n) + " times" : ""; };
    std::string where;
    for (std::size_t i = 0; i < names.size(); ++i)
        where += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i].first + times(names[i].second);
    std::string what = "the mix of its sounds peaks at " + decibels(peak.db) + " dBFS at " + seconds(peak.seconds) + " s";
    if (peak.db >= 20 * std::log10(32767 / FullScale)) what += " and clips";
    if (names.size() > 1)
        what += ", where " + where + " sound together";
    else if (peak.sounding.size() > 1)
        what += ", where " + names[0].first + " plays" + times(names[0].second) + " at once";
    what += "; keep it below " + decibels(LoudestFeedbackDb) + " dBFS";
    if (peak.sounding.size() > 1)
        what += " (a softer effect, or the voice after the effect's loud part)";
    else if (!peak.sounding.empty())
        what += " (" + peak.sounding[0] + " alone is that loud: it needs a lower level)";
    report("-", what);
}

}  // namespace checker
