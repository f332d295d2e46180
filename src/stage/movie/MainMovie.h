#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace stage {

class Clip;
class MovieLoader;
class Stage;

// The application folder's main movie, as every host starts it.
inline constexpr const char* MainMovieFile = "main.movie";

// Checks that the stage's application folder holds the main movie, puts a loader
// on the stage root (once) and starts loading. False, with the reason, when the
// folder or the movie is missing.
bool startMainMovie(Stage& stage, std::shared_ptr<MovieLoader>& loader, std::string& error);

// After the tick that delivered the load: the main movie's root, with the movie's
// frame rate applied to the stage (a stage size other than the stage's own is
// traced and ignored). Null, with the reason and the trace lines written since
// `traceMark`, when it did not load.
std::shared_ptr<Clip> finishMainMovie(Stage& stage, const MovieLoader& loader, std::size_t traceMark,
                                      std::string& error);

}  // namespace stage
