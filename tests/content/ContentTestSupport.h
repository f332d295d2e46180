#pragma once

// Small helpers of the content tests: a scratch folder that is removed again,
// files written into it, and the messages of a build.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace content_testing {

struct TempDir {
    std::filesystem::path dir;

    TempDir() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("artroom-content-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path write(const std::string& rel, const std::string& text) const {
        auto p = dir / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(dir / rel, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    bool exists(const std::string& rel) const { return std::filesystem::exists(dir / rel); }
};

// Whether any of the lines holds every one of the parts.
inline bool anyLineHas(const std::vector<std::string>& lines, const std::vector<std::string>& parts) {
    for (const std::string& l : lines) {
        bool all = true;
        for (const std::string& p : parts) all = all && l.find(p) != std::string::npos;
        if (all) return true;
    }
    return false;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// A picture with one colour parameter, registration point in the middle.
inline const char* kDotSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-50 -50 100 100\">"
    "<circle r=\"45\" fill=\"{{fill:#E60027}}\" stroke=\"#3A2E39\" stroke-width=\"5\"/></svg>\n";

// The bytes of a short MP3 file: silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz).
inline std::string silentMp3(int frames = 40) {
    std::string out;
    for (int i = 0; i < frames; ++i) {
        std::string f(417, '\0');
        f[0] = static_cast<char>(0xFF);
        f[1] = static_cast<char>(0xFB);
        f[2] = static_cast<char>(0x90);
        out += f;
    }
    return out;
}

}  // namespace content_testing
