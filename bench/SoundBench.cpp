// Costs of the sound work done on the main thread: reading the frame headers
// of a 21 s narration, and a whole load (read the file, check it, hand it over).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "stage/scene/Trace.h"
#include "stage/sound/Mp3Info.h"
#include "stage/sound/Sound.h"

using namespace stage;

namespace {

// 21 s of 128 kbit/s, 44.1 kHz frames behind an ID3v2 tag, padded the way an
// encoder pads them (zero payload: the reader never looks at it).
std::string narration21s() {
    std::string out = "ID3";
    out += {4, 0, 0, 0, 0, 8, 0};  // a tag of 1024 bytes
    out += std::string(1024, ' ');
    const int frames = 21 * 44100 / 1152;
    for (int i = 0; i < frames; ++i) {
        std::string f(i % 3 == 1 ? 418 : 417, '\0');
        f[0] = char(0xFF);
        f[1] = char(0xFB);
        f[2] = char(i % 3 == 1 ? 0x92 : 0x90);
        out += f;
    }
    return out + "TAG" + std::string(125, ' ');
}

void BM_Mp3InfoNarration21s(benchmark::State& state) {
    const std::string bytes = narration21s();
    for (auto _ : state) {
        Mp3Info info = readMp3Info(bytes);
        benchmark::DoNotOptimize(info);
        if (!info.ok()) state.SkipWithError("the narration did not read");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_Mp3InfoNarration21s);

// What load() costs the frame in which it is called, file in the page cache.
void BM_SoundLoadNarration21s(benchmark::State& state) {
    char tmpl[] = "/tmp/artroom-bench-XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    std::ofstream(dir / "narration.mp3", std::ios::binary) << narration21s();
    Trace trace;
    trace.setEcho(false);
    SoundSystem sound(dir.string(), makeSilentBackend(), trace);
    for (auto _ : state) {
        // Each load is the only holder, so every round opens the file afresh.
        auto s = sound.load("narration.mp3");
        if (!s->ok()) state.SkipWithError("the narration did not load");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SoundLoadNarration21s)->Unit(benchmark::kMicrosecond);

}  // namespace
