#include "app/AppFolder.h"

#include <system_error>

#include "stage/host/WindowHost.h"

namespace artroom {

bool holdsMainMovie(const std::filesystem::path& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_regular_file(folder / stage::WindowHost::MainMovie, ec);
}

AppFolderSearch findAppFolder(const std::filesystem::path& exeDir, const std::filesystem::path& dataDir) {
    AppFolderSearch search;
    std::vector<std::filesystem::path> candidates;
    if (!exeDir.empty()) {
        candidates.push_back(exeDir / "app");
        candidates.push_back(exeDir);
    }
    if (!dataDir.empty()) candidates.push_back(dataDir);
    for (const auto& folder : candidates) {
        search.tried.push_back(folder);
        if (holdsMainMovie(folder)) {
            search.found = folder;
            break;
        }
    }
    return search;
}

std::filesystem::path executableDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path();
}

}  // namespace artroom
