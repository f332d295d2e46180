/*
 * Finds the movie files under an application folder and sorts them into roles by path alone.
 * appMovies yields relative paths with forward slashes, the form that lessonOf and movieRole match
 * against.
 */
#include "AppMovies.h"

#include <algorithm>
#include <filesystem>

#include "stage/movie/MainMovie.h"

namespace monkey {

namespace {
// The spelling must match the folders on disk.
constexpr const char* LessonFolder = "/lession";
constexpr const char* MenuFile = "/caidan.movie";
}  // namespace

int lessonOf(const std::string& path) {
    const auto at = path.find(LessonFolder);
    if (at == std::string::npos) return 0;
    std::size_t i = at + std::char_traits<char>::length(LessonFolder);
    int lesson = 0;
    std::size_t digits = 0;
    // Six digits at most keep the number within an int; a seventh fails the slash test below and
    // gives 0, as does "/lession12b/".
    while (i < path.size() && path[i] >= '0' && path[i] <= '9' && digits < 6) {
        lesson = lesson * 10 + (path[i] - '0');
        ++i;
        ++digits;
    }
    return digits > 0 && i < path.size() && path[i] == '/' ? lesson : 0;
}

MovieRole movieRole(const std::string& path) {
    if (path == stage::MainMovieFile) return MovieRole::Home;
    if (lessonOf(path) == 0) return MovieRole::Other;
    const std::string menu = MenuFile;
    // The size test keeps the subtraction from wrapping. The leading slash in the name demands a
    // whole file name, so "/xcaidan.movie" is a Screen.
    if (path.size() > menu.size() && path.compare(path.size() - menu.size(), menu.size(), menu) == 0)
        return MovieRole::Menu;
    return MovieRole::Screen;
}

const char* roleName(MovieRole role) {
    switch (role) {
        case MovieRole::Home: return "home";
        case MovieRole::Menu: return "menus";
        case MovieRole::Screen: return "lesson screens";
        case MovieRole::Other: return "other movies";
    }
    return "?";
}

std::vector<std::string> appMovies(const std::string& appDir) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(appDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".movie")
            out.push_back(it->path().lexically_relative(appDir).generic_string());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace monkey
