#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include <unistd.h>

// A folder of the temporary folder that a test writes into, removed with the
// object, whether the test passed, failed or stopped at a fatal assertion.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& stem)
        : m_path(std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(::getpid()))) {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
        std::filesystem::create_directories(m_path, ec);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};
