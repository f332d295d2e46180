/*
 * Brings up the application's main movie in two steps, since load() only requests it.
 * startMainMovie() checks the files and sets a loader going; once the load has been delivered,
 * finishMainMovie() takes the root clip from that loader or builds the error text.
 */
#include "stage/movie/MainMovie.h"

#include <filesystem>

#include "stage/movie/MovieLoader.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Stage.h"

namespace stage {

namespace {
// std::to_string writes six decimals, so 1280 starts as "1280.000000". Stripping zeros stops at
// the point, which is then removed, leaving "1280" with its own zero; 23.5 gives "23.5".
std::string number(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
}  // namespace

bool startMainMovie(Stage& stage, std::shared_ptr<MovieLoader>& loader, std::string& error) {
    const std::string& appDir = stage.config().appDir;
    std::error_code ec;
    // With an error code, a path that cannot be examined gives false instead of an exception.
    if (!std::filesystem::is_directory(appDir, ec)) {
        error = "the application folder " + appDir + " does not exist";
        return false;
    }
    if (!std::filesystem::is_regular_file(appDir + "/" + MainMovieFile, ec)) {
        error = "the application folder " + appDir + " has no main movie " + MainMovieFile;
        return false;
    }
    // On a repeated call the caller's loader is used again, and its load() first unloads the
    // earlier movie.
    if (!loader) {
        loader = std::make_shared<MovieLoader>(stage);
        stage.root()->addChild(loader);
    }
    loader->load(MainMovieFile);
    return true;
}

std::shared_ptr<Clip> finishMainMovie(Stage& stage, const MovieLoader& loader, std::size_t traceMark,
                                      std::string& error) {
    auto root = loader.content();
    if (!root || !root->movie() || !root->movie()->data) {
        error = "the main movie " + stage.config().appDir + "/" + MainMovieFile + " did not load";
        const auto& lines = stage.trace().lines();
        // A mark at or past the end of the trace adds no lines.
        for (std::size_t i = traceMark; i < lines.size(); ++i) error += "\n  " + lines[i];
        return nullptr;
    }
    const MovieData& movie = *root->movie()->data;
    stage.setFps(movie.fps);
    if (movie.width != stage.width() || movie.height != stage.height())
        stage.trace().write(std::string(MainMovieFile) + ": stage " + number(movie.width) + " x " +
                            number(movie.height) + " differs from the stage's own " + number(stage.width()) +
                            " x " + number(stage.height()) + ", which it keeps");
    return root;
}

}  // namespace stage
