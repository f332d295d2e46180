/*
 * Plays the movies of an application folder on one silent stage, photographs each at set moments
 * and arranges the pictures in PNG sheets. ContactSheet::run drives it all: findMovies fixes the
 * order, renderStage makes the pictures, and writeSheet lays them out for the volume, the shared
 * movies and each lesson, with writeArtSheet added when a content folder is given. The pictures
 * stay in memory as shots until the last sheet is written, because several sheets use the same
 * one. The stage is shared too, so each movie has to be cleared away before the next is loaded.
 * Failures are logged and turn the result false, but the work goes on, so one broken movie still
 * leaves usable sheets.
 */
#include "ContactSheet.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>

#include "builder/ArtLibrary.h"
#include "stage/movie/MovieLoader.h"
#include "stage/render/Renderer.h"
#include "stage/render/ShapeArt.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Stage.h"

namespace contactsheet {

namespace {

namespace fs = std::filesystem;

constexpr int StageWidth = 1280;
constexpr int StageHeight = 720;
constexpr int LabelHeight = 26;
constexpr int Gap = 12;
// An upper bound, so that a movie that loops for ever still gets its resting picture.
constexpr int RestTicks = 240;
constexpr int SecondPage = 11;  // the frame of the home screen's page artwork for lessons 11 to 20

// There is no destructor: run() destroys the pictures itself once the sheets are written, and the
// sheets only borrow the shots. The picture stays null when the movie had no content.
struct Shot {
    std::string movie;
    std::string what;  // "first", "rest"
    bool ok = false;
    cairo_surface_t* picture = nullptr;  // full size, owned
};

// Sorting key: lesson folders by their number, so lession2 comes before lession10.
std::string orderKey(const std::string& path) {
    if (path == "main.movie") return "0";
    // The leading digit ranks the groups, shared folders ahead of the lessons; within a group the
    // rest of the key decides.
    if (path.find("/Shared/") != std::string::npos) return "1" + path;
    std::string key = "2";
    std::string digits;
    for (char c : path) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            continue;
        }
        if (!digits.empty()) {
            // Pads each run of digits to six places, so lession2 becomes lession000002 and sorts
            // before lession000010. The min keeps the unsigned subtraction from wrapping when a
            // run is longer than six.
            key += std::string(6 - std::min<std::size_t>(6, digits.size()), '0') + digits;
            digits.clear();
        }
        key += c;
    }
    // A folder such as Volume1/lession12 ends in digits, with no later character to flush them.
    // Without this line all lessons would get the same key and their movies would mix.
    if (!digits.empty()) key += std::string(6 - std::min<std::size_t>(6, digits.size()), '0') + digits;
    return key;
}

// A short name for a label: "lession3/tanmi1" for Volume1/lession3/tanmi1.movie.
std::string shortName(const std::string& movie) {
    std::string s = movie;
    if (s.rfind("Volume1/", 0) == 0) s = s.substr(8);
    if (s.size() > 6 && s.compare(s.size() - 6, 6, ".movie") == 0) s.resize(s.size() - 6);
    return s;
}

// The order of the screens within a lesson; screenRank walks exactly these nine entries, so its
// bound and its fallback rank must change along with the list.
const char* movieOrder[] = {"caidan", "qingjing", "tanmi1", "tanmi2", "game1", "game2", "game3", "game4", "baobao"};

// Unknown names share rank 9 and so come after the known screens, where findMovies orders them by
// path.
int screenRank(const std::string& path) {
    std::string base = fs::path(path).stem().string();
    for (int i = 0; i < 9; ++i)
        if (base == movieOrder[i]) return i;
    return 9;
}

// y is the baseline of the text, not its top. The font and colour set here stay in force on the
// context afterwards.
void label(cairo_t* cr, double x, double y, const std::string& text, bool bad) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 15);
    if (bad)
        cairo_set_source_rgb(cr, 0.9, 0, 0.15);
    else
        cairo_set_source_rgb(cr, 0.23, 0.18, 0.22);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

// Lays the shots out in a grid of `columns`, each `cellWidth` wide, and writes the sheet.
bool writeSheet(const std::vector<const Shot*>& shots, int columns, int cellWidth, const std::string& title,
                const fs::path& file, std::ostream& log) {
    // Nothing to show is no failure: no file is written and the caller's result stays good.
    if (shots.empty()) return true;
    // Keeps the stage's proportions in whole pixels: a width of 240 gives 135, and 420 gives 236,
    // cut down from 236.25.
    const int cellHeight = cellWidth * StageHeight / StageWidth;
    // Rounds up, so a last row that is only partly filled still gets its space: 187 shots in 10
    // columns make 19 rows.
    const int rows = static_cast<int>((shots.size() + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns));
    const int width = Gap + columns * (cellWidth + Gap);
    // The 44 pixels at the top hold the title, and the cells below start at that same offset.
    const int height = 44 + rows * (cellHeight + LabelHeight + Gap);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 22);
    cairo_set_source_rgb(cr, 0.23, 0.18, 0.22);
    cairo_move_to(cr, Gap, 30);
    cairo_show_text(cr, title.c_str());
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const Shot& s = *shots[i];
        const int x = Gap + static_cast<int>(i % static_cast<std::size_t>(columns)) * (cellWidth + Gap);
        const int y = 44 + static_cast<int>(i / static_cast<std::size_t>(columns)) * (cellHeight + LabelHeight + Gap);
        cairo_save(cr);
        cairo_rectangle(cr, x, y, cellWidth, cellHeight);
        cairo_clip(cr);
        if (s.picture) {
            cairo_translate(cr, x, y);
            // Both axes use the width's factor, so the picture is not distorted; the fraction of a
            // pixel it may exceed the cell by is clipped off.
            cairo_scale(cr, static_cast<double>(cellWidth) / StageWidth, static_cast<double>(cellWidth) / StageWidth);
            // Has to follow the translate and scale, because cairo fixes a source to the
            // coordinates in force when it is set.
            cairo_set_source_surface(cr, s.picture, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
        } else {
            cairo_set_source_rgb(cr, 1, 0.85, 0.85);
            cairo_paint(cr);
        }
        // Lifts the clip as well as the scaling; the label lies below the cell and would otherwise
        // be cut away.
        cairo_restore(cr);
        std::string name = shortName(s.movie) + (s.what == "first" ? "" : " (" + s.what + ")");
        label(cr, x, y + cellHeight + 18, s.ok ? name : name + ": NOT SHOWN", !s.ok);
    }
    cairo_destroy(cr);
    // Also reports a sheet that could not be created, since cairo hands on the error state of the
    // surface.
    cairo_status_t status = cairo_surface_write_to_png(sheet, file.string().c_str());
    cairo_surface_destroy(sheet);
    if (status != CAIRO_STATUS_SUCCESS) {
        log << "contact sheet: cannot write " << file.string() << ": " << cairo_status_to_string(status) << "\n";
        return false;
    }
    log << "contact sheet: " << file.string() << "\n";
    return true;
}

// Returns false when any picture cannot be drawn, yet still writes the sheet, so the failing names
// can be seen in red on it.
bool writeArtSheet(const fs::path& content, const fs::path& file, std::ostream& log) {
    builder::Diagnostics diag;
    builder::ArtLibrary art(content / "art", diag, [&](const std::string& rel) { return (content / rel).string(); });
    std::vector<std::string> names = art.allNames();
    if (names.empty()) return true;
    const int cell = 150, columns = 10;
    const int rows = static_cast<int>((names.size() + columns - 1) / columns);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Gap + columns * (cell + Gap),
                                                        44 + rows * (cell + LabelHeight + Gap));
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 22);
    cairo_set_source_rgb(cr, 0.23, 0.18, 0.22);
    cairo_move_to(cr, Gap, 30);
    cairo_show_text(cr, "Art library (every picture with its default parameters)");
    bool good = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int x = Gap + static_cast<int>(i % columns) * (cell + Gap);
        const int y = 44 + static_cast<int>(i / columns) * (cell + LabelHeight + Gap);
        cairo_save(cr);
        cairo_rectangle(cr, x, y, cell, cell);
        // Keeps the rectangle as the current path, which the fill below then paints white.
        cairo_clip_preserve(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        auto svg = art.instantiate(builder::ArtRef{names[i], {}}, builder::SourcePos{"contact sheet", 0});
        std::shared_ptr<stage::ShapeArt> shape = svg ? stage::ShapeArt::fromSvg(*svg, nullptr) : nullptr;
        if (shape) {
            stage::Rect b = shape->bounds();
            // Fits the longer side into the cell with a margin of 4 pixels on each side: a 200 by
            // 100 picture gets the smaller of 0.71 and 1.42 and comes out 142 by 71.
            double scale = std::min((cell - 8) / b.width, (cell - 8) / b.height);
            // These transforms act on the drawing in reverse order: the middle of its bounds moves
            // to the origin, is scaled there, and then goes to the middle of the cell.
            cairo_translate(cr, x + cell / 2.0, y + cell / 2.0);
            cairo_scale(cr, scale, scale);
            cairo_translate(cr, -(b.x + b.width / 2), -(b.y + b.height / 2));
            shape->render(cr);
        } else {
            good = false;
        }
        cairo_restore(cr);
        label(cr, x, y + cell + 18, names[i], !shape);
    }
    for (const std::string& e : diag.errors()) log << e << "\n";
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(sheet, file.string().c_str());
    cairo_surface_destroy(sheet);
    if (status != CAIRO_STATUS_SUCCESS) {
        log << "contact sheet: cannot write " << file.string() << "\n";
        return false;
    }
    log << "contact sheet: " << file.string() << "\n";
    return good;
}

// Paints white first because a new ARGB surface is transparent. The caller owns the surface
// returned.
cairo_surface_t* renderStage(stage::Renderer& renderer, stage::Stage& st) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, StageWidth, StageHeight);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    renderer.render(cr, *st.root(), 1.0);
    cairo_destroy(cr);
    return s;
}

// Flattens the folders into the name, so equal stems from different lessons do not overwrite each
// other: main.movie at "home, page 2" becomes main-home--page-2.png. The last six characters are
// dropped as the extension, which findMovies has already checked.
std::string fileNameOf(const std::string& movie, const std::string& what) {
    std::string name = movie;
    std::replace(name.begin(), name.end(), '/', '_');
    std::string tag = what;
    for (char& c : tag)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    return name.substr(0, name.size() - 6) + (what == "first" ? "" : "-" + tag) + ".png";
}

}  // namespace

std::vector<std::string> findMovies(const fs::path& app) {
    std::vector<std::string> movies;
    std::error_code ec;
    // An error while walking ends the loop and keeps what was found so far; a folder that cannot
    // be opened gives an empty list.
    for (auto it = fs::recursive_directory_iterator(app, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Kept apart from ec, so trouble with one entry skips that entry and does not stop the
        // walk.
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || it->path().extension() != ".movie") continue;
        std::string rel = fs::relative(it->path(), app, fileError).generic_string();
        if (!fileError) movies.push_back(rel);
    }
    std::sort(movies.begin(), movies.end(), [](const std::string& a, const std::string& b) {
        std::string ka = orderKey(fs::path(a).parent_path().string()), kb = orderKey(fs::path(b).parent_path().string());
        // The main movie's parent folder is empty, so its key would rank it behind the shared
        // movies; it is put first here. Comparing it with itself must give false, as std::sort
        // requires.
        if (a == "main.movie" || b == "main.movie") return a == "main.movie" && b != "main.movie";
        if (ka != kb) return ka < kb;
        if (screenRank(a) != screenRank(b)) return screenRank(a) < screenRank(b);
        return a < b;
    });
    return movies;
}

ContactSheet::ContactSheet(SheetOptions options) : m_options(std::move(options)) {}

// False when there are no movies, when one cannot be shown or draws a complaint from the runtime,
// or when a picture or sheet fails.
bool ContactSheet::run(std::ostream& log) {
    std::error_code ec;
    // Creates the output folder itself too, so it is needed even when no frame pictures are
    // wanted. A failure here shows up later, when the files cannot be written.
    fs::create_directories(m_options.out / "frames", ec);
    std::vector<std::string> movies = findMovies(m_options.app);
    if (movies.empty()) {
        log << "contact sheet: no movies in " << m_options.app.string() << "\n";
        return false;
    }
    stage::Stage st(stage::StageConfig{m_options.app.string(), StageWidth, StageHeight, 60}, stage::makeSilentBackend());
    // Captured instead of echoed, so that the lines can be sifted after each movie and only
    // complaints reach the log.
    st.trace().setCapture(true);
    st.trace().setEcho(false);
    if (m_options.registerClasses) m_options.registerClasses(st.classes());
    stage::Renderer renderer(&st.trace());

    bool good = true;
    std::vector<std::unique_ptr<Shot>> shots;
    for (const std::string& movie : movies) {
        auto loader = std::make_shared<stage::MovieLoader>(st);
        st.root()->addChild(loader);
        loader->load(movie);
        st.tick();
        auto root = loader->content();
        // Adds a shot even without content, so that a movie that failed keeps its cell, marked NOT
        // SHOWN, in the sheets.
        auto take = [&](const std::string& what) {
            auto shot = std::make_unique<Shot>();
            shot->movie = movie;
            shot->what = what;
            shot->ok = root != nullptr;
            if (root) {
                shot->picture = renderStage(renderer, st);
            }
            if (root && m_options.framePictures) {
                fs::path file = m_options.out / "frames" / fileNameOf(movie, what);
                if (cairo_surface_write_to_png(shot->picture, file.string().c_str()) != CAIRO_STATUS_SUCCESS) {
                    log << "contact sheet: cannot write " << file.string() << "\n";
                    good = false;
                }
            }
            shots.push_back(std::move(shot));
        };
        take("first");
        if (root) {
            // Where it comes to rest: play on until nothing moves any more (at most a few seconds).
            const std::uint64_t shown = st.sceneVersion();
            for (int i = 0; i < RestTicks; ++i) {
                st.tick();
                if (!st.lastTickBusy()) break;
            }
            // An unchanged scene version means the first picture already shows the resting state,
            // so no second one is taken.
            if (st.sceneVersion() != shown) take("rest");
            // The home screen as a child sees it once the intro overlay is closed.
            if (auto intro = root->childByName("mcIntro")) {
                // Changes the scene for good, so the resting picture has to be taken before this.
                intro->setVisible(false);
                take("home");
                auto pages = std::dynamic_pointer_cast<stage::Clip>(root->childByName("mcMenu"));
                // pages is null when mcMenu is absent or is not a clip, and a shorter clip has no
                // second page to show.
                if (pages && pages->frameCount() >= SecondPage) {
                    pages->showFrame(SecondPage);
                    take("home, page 2");
                }
            }
        }
        for (const std::string& line : st.trace().take()) {
            // The shell's own trace lines (sound paths, movie paths) are normal; the runtime's
            // complaints about a movie are not.
            if (line.rfind("movie ", 0) == 0) {
                log << "contact sheet: " << line << "\n";
                good = false;
            }
        }
        if (!root) {
            log << "contact sheet: " << movie << " could not be shown\n";
            good = false;
        }
        // renderStage draws everything under the root, so a movie left there would show up in the
        // pictures of the next one.
        loader->unload();
        st.root()->removeAllChildren();
        st.sound().stopAll();
        st.tick();
    }

    // Despite its name it returns whatever shots the given test picks, as pointers that stay owned
    // by shots.
    auto firsts = [&](auto pick) {
        std::vector<const Shot*> out;
        for (const auto& s : shots)
            if (pick(*s)) out.push_back(s.get());
        return out;
    };
    // With &= the call runs even when good is already false, so an earlier failure does not hold
    // back the remaining sheets.
    good &= writeSheet(firsts([](const Shot& s) { return s.what == "first"; }), 10, 240,
                       "Volume 1: the first frame of every movie", m_options.out / "sheet-volume.png", log);
    good &= writeSheet(firsts([](const Shot& s) { return s.movie.find("lession") == std::string::npos; }), 4, 400,
                       "Shared movies: first frame, resting frame, the home screen under its intro", m_options.out / "sheet-shared.png", log);
    std::map<std::string, std::vector<const Shot*>> lessons;
    for (const auto& s : shots) {
        std::string folder = fs::path(s->movie).parent_path().generic_string();
        if (folder.find("lession") == std::string::npos) continue;
        // The resting frame where a movie has one, else its first.
        auto& list = lessons[folder];
        // Relies on the shots being in movie order with "first" taken before "rest": the last
        // entry is then the same movie's first picture and is replaced, which leaves one cell per
        // movie.
        if (s->what == "rest" && !list.empty() && list.back()->movie == s->movie)
            list.back() = s.get();
        else if (s->what == "first")
            list.push_back(s.get());
    }
    // The map goes through the folders as plain text, lession10 before lession2; as each has its
    // own file, only the order of writing is affected.
    for (const auto& [folder, list] : lessons) {
        std::string name = fs::path(folder).filename().string();
        good &= writeSheet(list, 3, 420, folder + " (each movie where it comes to rest)",
                           m_options.out / ("sheet-" + name + ".png"), log);
    }
    if (!m_options.content.empty()) good &= writeArtSheet(m_options.content, m_options.out / "sheet-art.png", log);
    // Has to wait until here, because the sheets above draw from these surfaces.
    for (auto& s : shots)
        if (s->picture) cairo_surface_destroy(s->picture);
    return good;
}

}  // namespace contactsheet
