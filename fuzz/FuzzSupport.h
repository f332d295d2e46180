#pragma once

// What the fuzz targets of the builder's readers share: a scratch folder of
// their own (made once, removed at exit), and the check that every message of
// the builder names a file that was read and a line that file has.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fuzz_support {

// Stops the run as a crash, so that libFuzzer keeps the input.
[[noreturn]] inline void brokePromise(const char* reader, const std::string& why) {
    std::fprintf(stderr, "%s broke a promise: %s\n", reader, why.c_str());
    std::abort();
}

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "artroom-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        m_dir = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& dir() const { return m_dir; }

    void write(const std::string& rel, const std::string& bytes) const {
        const std::filesystem::path p = m_dir / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::perror(p.c_str());
            std::abort();
        }
    }

    void remove(const std::string& rel) const {
        std::error_code ec;
        std::filesystem::remove(m_dir / rel, ec);
    }

private:
    std::filesystem::path m_dir;
};

// The lines a source file is read into: one more than its newlines.
inline int lineCount(const std::string& bytes) {
    int lines = 1;
    for (char c : bytes) lines += c == '\n';
    return lines;
}

// Every message is "FILE:LINE: error: ..." or "FILE: error: ..." (the file as a
// whole) with FILE one of `files` (as shown) and LINE one of its lines; `kind`
// is "error" or "warning". Returns what is wrong, or nothing.
inline std::string misplacedMessage(const std::vector<std::string>& messages, const std::string& kind,
                                    const std::map<std::string, int>& files) {
    const std::string tag = ": " + kind + ": ";
    for (const std::string& m : messages) {
        // File names hold no ": ", so the first tag ends the position.
        std::size_t end = m.find(tag);
        if (end == std::string::npos) return "a message without its position: " + m;
        std::string where = m.substr(0, end);
        if (files.count(where)) continue;
        std::size_t colon = where.rfind(':');
        if (colon == std::string::npos) return "a message about no file that was read: " + m;
        auto file = files.find(where.substr(0, colon));
        if (file == files.end()) return "a message about no file that was read: " + m;
        const std::string number = where.substr(colon + 1);
        if (number.empty() || number.size() > 9 ||
            number.find_first_not_of("0123456789") != std::string::npos)
            return "a message with a bad line number: " + m;
        int line = std::stoi(number);
        if (line < 1 || line > file->second) return "a message about a line the file does not have: " + m;
    }
    return {};
}

}  // namespace fuzz_support
