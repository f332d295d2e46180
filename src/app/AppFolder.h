#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace artroom {

// The application folder is the one that holds the main movie. It is looked for,
// in this order, in the folder "app" beside the executable (a build folder), the
// executable's own folder, and the installed data folder.
struct AppFolderSearch {
    std::optional<std::filesystem::path> found;
    std::vector<std::filesystem::path> tried;  // in the order they were looked at
};

AppFolderSearch findAppFolder(const std::filesystem::path& exeDir, const std::filesystem::path& dataDir);

// Whether a folder holds the main movie.
bool holdsMainMovie(const std::filesystem::path& folder);

// The folder of the running executable, or empty when the system does not say.
std::filesystem::path executableDir();

}  // namespace artroom
