#pragma once

#include <string>
#include <vector>

namespace monkey {

// What a movie of the application is to the child: the home screen, a
// lesson's menu, one of a lesson's screens, or something else (the shared
// feedback clips).
enum class MovieRole { Home, Menu, Screen, Other };

MovieRole movieRole(const std::string& path);
const char* roleName(MovieRole role);
// The lesson a movie path lies in ("Volume1/lession12/game1.movie" is 12), or 0.
int lessonOf(const std::string& path);
// Every movie file of the application folder, by its path inside it, sorted.
std::vector<std::string> appMovies(const std::string& appDir);

}  // namespace monkey
