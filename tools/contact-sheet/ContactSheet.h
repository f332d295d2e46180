#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace stage {
class ClassRegistry;
}

namespace contactsheet {

struct SheetOptions {
    std::filesystem::path app;      // the application folder (main.movie, Volume1/)
    std::filesystem::path out;      // where the pictures go
    std::filesystem::path content;  // the content sources, for the sheet of all art (may be empty)
    std::function<void(stage::ClassRegistry&)> registerClasses;  // the classes movies bind
    bool framePictures = true;  // also one full-size PNG per movie and frame
};

// Renders every movie of the application folder with the runtime, as the
// program shows it: its first frame and, when its root plays on, the frame
// where it comes to rest. Writes one PNG per movie and frame under out/frames/,
// and sheets that put them side by side: the whole volume, the shared movies,
// one per lesson, and every picture of the art library.
class ContactSheet {
public:
    explicit ContactSheet(SheetOptions options);
    // False when a movie could not be shown or a file could not be written;
    // every such problem is named in `log`.
    bool run(std::ostream& log);

private:
    SheetOptions m_options;
};

// Every movie file under the application folder, main.movie first, then the
// shared movies, then the lessons in the order of their numbers.
std::vector<std::string> findMovies(const std::filesystem::path& app);

}  // namespace contactsheet
