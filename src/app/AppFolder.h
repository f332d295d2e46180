#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace artroom {

// The application folder is the one that holds the main movie. It is looked for,
// in this order, in the folder "app" beside the executable (a build folder), the
// executable's own folder, and the data folder of an installation, which is
// named relative to the executable's folder ("../share/artroom" from "bin") so
// that an installed tree works wherever it was put.
struct AppFolderSearch {
    std::optional<std::filesystem::path> found;
    std::vector<std::filesystem::path> tried;  // in the order they were looked at, each once
};

// `dataDir` relative is taken from `exeDir` (and skipped when the executable's
// folder is unknown); absolute, as it is.
AppFolderSearch findAppFolder(const std::filesystem::path& exeDir, const std::filesystem::path& dataDir);

// Whether a folder holds the main movie.
bool holdsMainMovie(const std::filesystem::path& folder);

// The folder of the running executable, or empty when the system does not say.
std::filesystem::path executableDir();

// The folders of a search, for a message: "A, B, C", or "nowhere".
std::string listFolders(const std::vector<std::filesystem::path>& folders);

}  // namespace artroom
