#pragma once

// Small builders shared by the runtime's tests: movies made in code, a stage
// with a captured trace, and drawn squares as pointer targets.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "stage/movie/MovieData.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Shape.h"
#include "stage/scene/Stage.h"

namespace testing_support {

inline std::unique_ptr<stage::Stage> makeStage(const std::string& appDir = ".") {
    auto s = std::make_unique<stage::Stage>(stage::StageConfig{appDir, 1280, 720, 60}, stage::makeSilentBackend());
    s->trace().setCapture(true);
    s->trace().setEcho(false);
    return s;
}

// A square of drawn pixels (a very thick dot), centred on the node's origin.
inline std::shared_ptr<stage::Shape> square(const std::string& name, double x, double y, double size = 40) {
    auto s = std::make_shared<stage::Shape>();
    s->setName(name);
    s->setLineStyle(size, 0x2D63FA);
    s->moveTo(-size / 4, 0);
    s->lineTo(size / 4, 0);
    s->setPosition(x, y);
    return s;
}

struct MovieBuilder {
    std::shared_ptr<stage::MovieData> data = std::make_shared<stage::MovieData>();

    stage::SymbolDef& symbol(const std::string& id, int frames = 1) {
        auto& s = data->symbols[id];
        s.id = id;
        s.frames = frames;
        return s;
    }
    static stage::Keyframe place(int frame, const std::string& name, const std::string& symbol, double x = 0,
                                 double y = 0) {
        stage::Keyframe k;
        k.frame = frame;
        k.place.name = name;
        k.place.ref = symbol;
        k.place.x = x;
        k.place.y = y;
        return k;
    }
    static stage::Keyframe empty(int frame) {
        stage::Keyframe k;
        k.frame = frame;
        k.empty = true;
        return k;
    }
    std::shared_ptr<stage::MovieInstance> instance(stage::Stage& st) {
        auto m = std::make_shared<stage::MovieInstance>();
        m->data = data;
        m->stage = &st;
        m->id = 77;
        return m;
    }
};

// The bytes of an MP3 file of silent MPEG-1 layer III frames (128 kbit/s,
// 44.1 kHz, 417 bytes and 1152 samples each: about 26.1 ms a frame).
inline std::string fakeMp3(int frames) {
    std::string out;
    for (int i = 0; i < frames; ++i) {
        std::string f(417, '\0');
        f[0] = static_cast<char>(0xFF);
        f[1] = static_cast<char>(0xFB);
        f[2] = static_cast<char>(0x90);
        f[3] = static_cast<char>(0x00);
        out += f;
    }
    return out;
}

// A temporary application folder, removed at the end of the test.
struct TempApp {
    std::filesystem::path dir;
    TempApp() {
        char tmpl[] = "/tmp/artroom-test-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~TempApp() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void write(const std::string& rel, const std::string& bytes) const {
        auto p = dir / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
};

}  // namespace testing_support
