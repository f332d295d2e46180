/*
 * Finds the folder that holds the main movie. findAppFolder builds the candidates in order, tests
 * each distinct one with holdsMainMovie and stops at the first match, keeping the list of those
 * tried for a message.
 */
#include "app/AppFolder.h"

#include <algorithm>
#include <system_error>

#include "stage/host/WindowHost.h"

namespace artroom {

bool holdsMainMovie(const std::filesystem::path& folder) {
    std::error_code ec;
    // An empty folder would make the path relative to the working directory, so it is refused.
    // With the error code, a failed query counts as "not there" instead of throwing.
    return !folder.empty() && std::filesystem::is_regular_file(folder / stage::WindowHost::MainMovie, ec);
}

AppFolderSearch findAppFolder(const std::filesystem::path& exeDir, const std::filesystem::path& dataDir) {
    AppFolderSearch search;
    std::vector<std::filesystem::path> candidates;
    if (!exeDir.empty()) {
        candidates.push_back(exeDir / "app");
        candidates.push_back(exeDir);
    }
    // Joining an absolute dataDir to exeDir gives dataDir alone. A relative one is resolved:
    // "/opt/bin" with "../share/artroom" becomes "/opt/share/artroom".
    if (!dataDir.empty() && (dataDir.is_absolute() || !exeDir.empty()))
        candidates.push_back((exeDir / dataDir).lexically_normal());
    for (auto folder : candidates) {
        // "bin/." and "bin/" are the same folder as "bin".
        if (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
        if (std::find(search.tried.begin(), search.tried.end(), folder) != search.tried.end()) continue;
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
    // This link exists on Linux; where it cannot be read the result is empty, and findAppFolder is
    // left with an absolute dataDir only.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path();
}

std::string listFolders(const std::vector<std::filesystem::path>& folders) {
    std::string out;
    for (const auto& f : folders) out += (out.empty() ? "" : ", ") + f.string();
    return out.empty() ? "nowhere" : out;
}

}  // namespace artroom
