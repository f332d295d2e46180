/*
 * Checks the movies of an application folder and returns what is wrong with them as one sorted
 * list of gaps. The expected movies and those found on disk are taken one at a time: parsed,
 * instantiated and compared with the needs of their class, and then, if asked for, loaded on a
 * stage and played to rest so that their looks can be judged. One silent stage serves all movies,
 * so its trace is emptied between steps and its content taken away after each movie. The places of
 * the standard buttons are gathered on the way and compared across screens at the end.
 */
#include "VolumeChecker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "CardLooks.h"
#include "FeedbackMix.h"
#include "GameRules.h"
#include "RestingPlaces.h"
#include "TextLooks.h"
#include "VolumeLayout.h"
#include "stage/movie/MovieData.h"
#include "stage/movie/MovieLoader.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Paths.h"
#include "stage/scene/Stage.h"
#include "stage/sound/Mp3Info.h"

namespace checker {

namespace {

namespace fs = std::filesystem;

constexpr double MinTarget = 64;     // stage units a child's finger needs
constexpr double SafeMargin = 24;    // from every edge of the stage
constexpr double SameSpot = 1.5;     // stage units within which two buttons sit in the same place
constexpr int RestTicks = 240;       // frames a movie may take to come to rest
constexpr int FastestFeedback = 30;  // frames, at 60 a second: 0.5 s
constexpr int SlowestFeedback = 180; // 3 s
// In bytes; a smaller file is refused as a sound whatever its header says.
constexpr std::size_t SmallestSound = 64;
// 64 MiB, the limit passed to readFile for movies and sounds alike.
constexpr std::size_t LargestFile = 64u << 20;

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// Two decimals, because a sound may overrun its clip by a fraction of a second that whole numbers
// would hide.
std::string seconds(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// The node at a path of child names below `clip` ("" is the clip itself).
std::shared_ptr<stage::Node> nodeAt(const stage::Clip& clip, const std::string& path) {
    // The casts only turn the const clip into the non-const pointer that the function returns for
    // children too. The clip must be owned by a shared_ptr for shared_from_this to work.
    if (path.empty()) return std::const_pointer_cast<stage::Clip>(std::static_pointer_cast<const stage::Clip>(clip.shared_from_this()));
    std::shared_ptr<stage::Node> node;
    const stage::Node* at = &clip;
    std::size_t start = 0;
    // Takes one name per round: "a/b" looks up "a" in the clip, then "b" in what was found. The
    // first name that is missing ends the search with null.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        node = at->childByName(name);
        if (!node) return nullptr;
        at = node.get();
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return node;
}

std::string problemText(const std::string& line, const std::string& movie) {
    // Messages that begin with the movie's name lose that part, since the gap already carries the
    // file. Matching at position 0 only leaves the same words further on untouched.
    const std::string prefix = "movie " + movie + ": ";
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
}

}  // namespace

// Where a standard button sits on one screen, in stage units. checkButtons adds these to m_places
// and checkButtonPlaces compares them.
struct VolumeChecker::ButtonPlace {
    std::string movie;
    std::string name;
    stage::Rect bounds;
};

// Sets up what all movies share: the baseline needs, the stage with its silent sound backend, and
// the classes that symbols can be bound to.
VolumeChecker::VolumeChecker(CheckOptions options)
    : m_options(std::move(options)), m_text(std::make_unique<TextLooks>()) {
    declareVolumeBaseline(m_baseline);
    m_stage = std::make_unique<stage::Stage>(stage::StageConfig{m_options.app.string(), 1280, 720, 60},
                                             stage::makeSilentBackend());
    // Captured trace lines are a source of gaps in checkMovie, so capture must be on before the
    // first movie is instantiated.
    m_stage->trace().setCapture(true);
    m_stage->trace().setEcho(false);
    if (m_options.registerClasses) {
        m_options.registerClasses(m_stage->classes());
    } else {
        // Without the real classes, the known names are bound to plain clips, so that symbols
        // bound to them can still be instantiated, only without code that drives them.
        for (const std::string& c : VolumeLayout::knownClasses())
            m_stage->classes().add(c, [](const stage::ClipInit& init) { return std::make_shared<stage::Clip>(init); });
    }
}

VolumeChecker::~VolumeChecker() = default;

// An empty object is stored as "-", so gaps about a whole movie given either way compare equal and
// merge in run().
void VolumeChecker::gap(const std::string& file, const std::string& object, const std::string& what) {
    m_gaps.push_back(Gap{file, object.empty() ? "-" : object, what});
}

// Given requirements that know the class replace the baseline for it; the two are not merged.
Tovrane::MovieNeeds VolumeChecker::needsOf(const std::string& className, int variant) const {
    if (m_options.requirements && m_options.requirements->knows(className))
        return m_options.requirements->needsOf(className, variant);
    return m_baseline.needsOf(className, variant);
}

std::vector<Gap> VolumeChecker::run() {
    m_gaps.clear();
    // A set, so a movie that is both expected and found on disk is checked once, and the movies
    // are taken in the order of their names.
    std::set<std::string> movies;
    for (const std::string& m : VolumeLayout::expectedMovies()) {
        std::error_code ec;
        if (fs::is_regular_file(m_options.app / m, ec))
            movies.insert(m);
        else
            gap(m, "", "the movie is missing");
    }
    std::error_code ec;
    // Uses the forms that report through `ec` instead of throwing; an error in the walk ends it,
    // and the movies gathered so far are still checked.
    for (auto it = fs::recursive_directory_iterator(m_options.app, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Kept apart from `ec`, so that one entry that cannot be examined is skipped without
        // ending the walk.
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || it->path().extension() != ".movie") continue;
        // Forward slashes on every platform, so that the path matches the names from
        // expectedMovies in the set.
        std::string rel = fs::relative(it->path(), m_options.app, fileError).generic_string();
        if (!fileError) movies.insert(rel);
    }
    for (const std::string& m : movies) checkMovie(m);
    // Has to wait for the last movie, since the usual place of a button is known only when all
    // screens have been seen.
    if (m_options.checkButtons) checkButtonPlaces();
    // unique removes only neighbours that are equal, so the list must be sorted first. The same
    // gap can come up more than once, for instance when a class names a missing sound that two
    // checks come across.
    std::sort(m_gaps.begin(), m_gaps.end());
    m_gaps.erase(std::unique(m_gaps.begin(), m_gaps.end()), m_gaps.end());
    return m_gaps;
}

void VolumeChecker::checkMovie(const std::string& movie) {
    ++m_movies;
    std::string bytes, error;
    if (!stage::readFile((m_options.app / movie).string(), LargestFile, bytes, error)) {
        gap(movie, "", "cannot be read: " + error);
        return;
    }
    stage::ParseResult parsed = stage::parseMovie(bytes, movie);
    // Problems are reported even when the parser still delivers a movie; only without one does the
    // check end here.
    for (const std::string& p : parsed.problems) gap(movie, "", problemText(p, movie));
    if (!parsed.movie) return;
    const stage::MovieData& data = *parsed.movie;
    const std::string folder = data.dir;

    // The movie as the code gets it: its root and every clip inside, with the classes bound.
    auto instance = std::make_shared<stage::MovieInstance>();
    instance->data = parsed.movie;
    instance->stage = m_stage.get();
    instance->id = static_cast<std::uint64_t>(m_movies) + 1000;
    // Empties the trace, so that the lines read after instantiating belong to this movie alone.
    m_stage->trace().take();
    auto root = stage::instantiateSymbol(data.root, instance, 0);
    for (const std::string& line : m_stage->trace().take()) gap(movie, "", problemText(line, movie));
    if (!root) return;

    const stage::SymbolDef& rootDef = *root->symbol();
    const std::string expected = VolumeLayout::expectedClass(movie);
    // No expected class means no rule for the root. For "caidan" a root bound to nothing is
    // accepted as well, but not one bound to another class.
    if (!expected.empty() && rootDef.className != expected && !(expected == "caidan" && rootDef.className.empty()))
        gap(movie, "", "the root is bound to class \"" + rootDef.className + "\", not to \"" + expected + "\"");
    // An unbound root is still held to the needs of the expected class, so a missing binding does
    // not hide missing objects.
    const std::string rootClass = rootDef.className.empty() ? expected : rootDef.className;
    if (!rootClass.empty()) checkNeeds(movie, "", *root, needsOf(rootClass, rootDef.variant), folder);

    // Content classes placed anywhere in the movie (wrong, btn_Color0_2): each bound symbol
    // against what its class needs of it.
    std::vector<std::string> ids;
    for (const auto& [id, def] : data.symbols)
        if (id != data.root && !def.className.empty()) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) {
        const stage::SymbolDef& def = data.symbols.at(id);
        // A class that neither source knows has no needs to compare with, so its symbols are
        // passed over.
        bool known = (m_options.requirements && m_options.requirements->knows(def.className)) ||
                     m_baseline.knows(def.className);
        if (!known) continue;
        // The symbol is instantiated by itself, so it is checked even if the movie does not show
        // it on its first frame. The trace of this extra instance is thrown away.
        auto clip = stage::instantiateSymbol(id, instance, 0);
        m_stage->trace().take();
        if (clip) checkNeeds(movie, "symbol " + id, *clip, needsOf(def.className, def.variant), folder);
    }

    checkFrameSounds(movie, data);
    if (VolumeLayout::isFeedback(movie)) checkFeedback(movie, data);

    // Looks are judged as a child sees them: loaded, on display, come to rest.
    std::shared_ptr<stage::MovieLoader> loader;
    std::shared_ptr<stage::Clip> shown;
    bool textChecked = false;
    // This option governs the whole stage at rest: without it the game rules, the card looks and
    // the resting places are skipped too, not only the buttons.
    if (m_options.checkButtons) {
        loader = std::make_shared<stage::MovieLoader>(*m_stage);
        m_stage->root()->addChild(loader);
        m_stage->trace().take();
        loader->load(movie);
        m_stage->tick();
        // Content is taken only after a tick. If the movie did not load, the looks are skipped and
        // the texts are checked from the data further down.
        if ((shown = loader->content())) {
            // At most 240 further ticks, 4 seconds at 60 a second, ending at the first tick that
            // was not busy. A movie that never rests is judged as it stands then.
            for (int i = 0; i < RestTicks; ++i) {
                m_stage->tick();
                if (!m_stage->lastTickBusy()) break;
            }
            // What the code that drives the movie said of it while it was built
            // and came to rest ("who: what"). The paths of loads are no news, nor
            // are sounds, which the checker plays from outside the movie's lesson
            // (the sounds themselves are checked against the declarations).
            for (const std::string& line : m_stage->trace().take())
                if (line.find(": ") != std::string::npos && line.rfind("sound: ", 0) != 0)
                    gap(movie, "-", "its code reports: " + line);
            // Only screens feed the comparison of button places and have their own tap buttons
            // kept clear; the roots expected as "Index" or "caidan" do not.
            bool screen = !expected.empty() && expected != "Index" && expected != "caidan";
            checkButtons(movie, *shown, screen);
            if (!rootClass.empty())
                for (const GameFault& f : checkGameRules(*shown, needsOf(rootClass, rootDef.variant)))
                    gap(movie, f.object, f.what);
            for (const CardLooks::Problem& p : CardLooks::judge(*shown)) gap(movie, p.object, p.what);
            // Must come before the resting places, which leave the clips wherever their run ends.
            for (Gap& g : m_text->check(movie, data, shown.get())) m_gaps.push_back(std::move(g));
            textChecked = true;
            // Last, for it plays the clips: where the things they move come to rest.
            for (const RestingFault& f : checkRestingPlaces(*m_stage, *shown, buttonsKeptClear(), screen))
                gap(movie, f.object, f.what);
        }
    }
    // Without a screen at rest, the texts of the movie's frames are still laid out.
    if (!textChecked)
        for (Gap& g : m_text->check(movie, data, nullptr)) m_gaps.push_back(std::move(g));
    // Leaves an empty, silent stage for the next movie. The trace is emptied after the last tick,
    // so that nothing logged while taking this movie down is charged to the next.
    if (loader) {
        loader->unload();
        m_stage->root()->removeAllChildren();
        m_stage->sound().stopAll();
        m_stage->tick();
        m_stage->trace().take();
    }
}

void VolumeChecker::checkNeeds(const std::string& movie, const std::string& where, const stage::Clip& clip,
                               const Tovrane::MovieNeeds& needs, const std::string& folder) {
    // Puts the symbol in front of the path: "symbol wrong" and "a/b" give "symbol wrong/a/b". For
    // the movie's root `where` is empty and the path stands alone.
    auto objectName = [&](const std::string& path) {
        if (where.empty()) return path;
        return path.empty() ? where : where + "/" + path;
    };
    for (const Tovrane::NeededObject& need : needs.objects) {
        // An empty path means the clip itself. A missing object gets one gap, and its other needs
        // are not tested.
        auto node = nodeAt(clip, need.path);
        const std::string name = objectName(need.path);
        if (!node) {
            gap(movie, name, "missing");
            continue;
        }
        // A node that is no text field itself still passes if it has a text child named "txt".
        if (need.textField && node->kind() != stage::NodeKind::Text) {
            auto txt = node->childByName("txt");
            if (!txt || txt->kind() != stage::NodeKind::Text) gap(movie, name, "is not a text field");
        }
        // Only clips have frames and labels, so the kind is tested before the cast; an object that
        // needs neither may be of any kind.
        if (need.minFrames > 0 || !need.labels.empty()) {
            const auto* c = node->kind() == stage::NodeKind::Clip ? static_cast<const stage::Clip*>(node.get()) : nullptr;
            if (!c) {
                gap(movie, name, "is not a clip (it needs frames)");
                continue;
            }
            if (c->frameCount() < need.minFrames)
                gap(movie, name, "needs at least " + std::to_string(need.minFrames) + " frames, has " +
                                     std::to_string(c->frameCount()));
            // Frames count from 1, so 0 stands for a label that was not found.
            for (const std::string& label : need.labels)
                if (c->frameOfLabel(label) == 0) gap(movie, name, "frame label \"" + label + "\" missing");
        }
    }
    for (const std::string& sound : needs.sounds) checkSound(movie, objectName("sound"), folder, sound);
}

void VolumeChecker::checkSound(const std::string& movie, const std::string& object, const std::string& folder,
                               const std::string& path) {
    // Folder and path are joined as they stand, with no separator added. A result outside the
    // application folder is reported and not opened.
    auto resolved = stage::normalizeRelative(folder + path);
    if (!resolved) {
        gap(movie, object, path + " leads out of the application folder");
        return;
    }
    // Noted before the file is read, so missing and broken sounds are on the list too, each
    // resolved path once.
    if (std::find(m_soundsSeen.begin(), m_soundsSeen.end(), *resolved) == m_soundsSeen.end())
        m_soundsSeen.push_back(*resolved);
    std::string bytes, error;
    if (!stage::readFile((m_options.app / *resolved).string(), LargestFile, bytes, error)) {
        gap(movie, object, *resolved + " missing");
        return;
    }
    stage::Mp3Info info = stage::readMp3Info(bytes);
    if (bytes.size() < SmallestSound || !info.ok())
        gap(movie, object, *resolved + " is not a playable MP3 (" + stage::describeMp3Problem(info) + ")");
}

// Goes through all symbols of the data, not only those on display, so a sound on a frame that is
// never reached is checked as well.
void VolumeChecker::checkFrameSounds(const std::string& movie, const stage::MovieData& data) {
    for (const auto& [id, def] : data.symbols)
        for (const auto& [frame, paths] : def.sounds)
            for (const std::string& p : paths)
                checkSound(movie, "symbol " + id + " frame " + std::to_string(frame), data.dir, p);
}

void VolumeChecker::checkFeedback(const std::string& movie, const stage::MovieData& data) {
    // checkMovie calls this only after data.root was instantiated, which is why the symbol is used
    // without a test.
    const stage::SymbolDef* root = data.symbol(data.root);
    const int frames = root->frames;
    if (frames < FastestFeedback || frames > SlowestFeedback)
        gap(movie, "-", "a feedback clip plays 0.5 to 3 s (" + std::to_string(FastestFeedback) + " to " +
                            std::to_string(SlowestFeedback) + " frames), this one has " + std::to_string(frames));
    // Only a stop on the very last frame counts; one on an earlier frame does not satisfy the
    // rule.
    auto last = root->actions.find(frames);
    bool stops = last != root->actions.end() &&
                 std::any_of(last->second.begin(), last->second.end(),
                             [](const stage::FrameAction& a) { return a.kind == stage::FrameAction::Kind::Stop; });
    if (!stops) gap(movie, "-", "a feedback clip stops on its last frame (frame " + std::to_string(frames) + " has no stop)");
    // A sound on a frame of any symbol is enough here, while the timing below looks at the root's
    // sounds only.
    bool sounds = std::any_of(data.symbols.begin(), data.symbols.end(), [](const auto& s) { return !s.second.sounds.empty(); });
    if (!sounds) gap(movie, "-", "a feedback clip plays a sound of its own (no frame sound)");
    // The clip is taken away, and its sounds with it, once it shows its last frame: its
    // own sounds must have ended by then.
    const double end = (frames - 1) / data.fps;
    for (const auto& [frame, paths] : root->sounds) {
        for (const std::string& p : paths) {
            auto resolved = stage::normalizeRelative(data.dir + p);
            std::string bytes, error;
            // Sounds that cannot be found or read are skipped in silence, because checkFrameSounds
            // has already reported them.
            if (!resolved || !stage::readFile((m_options.app / *resolved).string(), LargestFile, bytes, error)) continue;
            stage::Mp3Info info = stage::readMp3Info(bytes);
            if (!info.ok()) continue;
            const double start = (frame - 1) / data.fps;
            // The tiny allowance keeps a sound that ends exactly with the clip from failing
            // through rounding.
            if (start + info.durationMs / 1000 > end + 1e-9)
                gap(movie, "symbol " + data.root + " frame " + std::to_string(frame),
                    *resolved + " plays " + seconds(info.durationMs / 1000) + " s and is cut off when the clip ends " +
                        seconds(end - start) + " s later (make the clip longer or start the sound earlier)");
        }
    }
    checkFeedbackMix(*m_stage, m_options.app, movie,
                     [&](const std::string& object, const std::string& what) { gap(movie, object, what); });
}

void VolumeChecker::checkButtons(const std::string& movie, const stage::Clip& root, bool screen) {
    for (const std::string& name : VolumeLayout::buttonNames()) {
        // On screens, btn0, btn1, ... are a mechanic's pieces, of any shape: only the home
        // screen's lesson buttons are judged as buttons.
        if (screen && name.size() > 3 && name.compare(0, 3, "btn") == 0 && std::isdigit(static_cast<unsigned char>(name[3])))
            continue;
        auto node = nodeAt(root, name);
        // An absent or hidden button is no gap here; whether an object has to exist is settled by
        // checkNeeds.
        if (!node || !node->visible()) continue;
        stage::Rect b = node->boundsIn(nullptr);
        if (b.empty()) {
            gap(movie, name, "draws nothing");
            continue;
        }
        if (b.width < MinTarget || b.height < MinTarget)
            gap(movie, name, "is " + number(b.width) + " x " + number(b.height) + " stage units; a child needs at least 64 x 64");
        // On the 1280 x 720 stage this leaves x from 24 to 1256 and y from 24 to 696; touching
        // those limits is allowed.
        if (b.x < SafeMargin || b.y < SafeMargin || b.right() > 1280 - SafeMargin || b.bottom() > 720 - SafeMargin)
            gap(movie, name, "reaches into the 24 units at the stage's edge (" + number(b.x) + "," + number(b.y) + " to " +
                                 number(b.right()) + "," + number(b.bottom()) + ")");
        // Drawn pixels must cover the button: every point of the ellipse that fills
        // most of its bounds must take a tap.
        const int steps = 9;
        for (int i = 0; i < steps; ++i) {
            bool holed = false;
            for (int j = 0; j < steps && !holed; ++j) {
                // Nine steps from -0.8 to 0.8 of the half size, with points outside the ellipse
                // skipped: u = v = 0.6 gives 0.72 and is left out, 0.6 and 0.4 give 0.52 and are
                // tested. For a button at x 100, 200 wide, u = 0.4 is a tap at 240.
                double u = -0.8 + 1.6 * i / (steps - 1), v = -0.8 + 1.6 * j / (steps - 1);
                if (u * u + v * v > 0.64) continue;
                stage::Point p{b.x + b.width / 2 * (1 + u), b.y + b.height / 2 * (1 + v)};
                // The first hole ends both loops, so a button gets one such gap however many
                // points fall through.
                if (!node->hitTest(p, true)) {
                    gap(movie, name, "a tap at " + number(p.x) + "," + number(p.y) + " falls through (a hole in its drawn pixels)");
                    holed = true;
                }
            }
            if (holed) break;
        }
        // Only standard buttons on screens are recorded, so other movies do not influence what
        // counts as the usual place.
        if (screen && std::find(VolumeLayout::standardButtons().begin(), VolumeLayout::standardButtons().end(), name) !=
                          VolumeLayout::standardButtons().end())
            m_places.push_back(ButtonPlace{movie, name, b});
    }
}

void VolumeChecker::checkButtonPlaces() {
    std::map<std::string, std::vector<const ButtonPlace*>> byName;
    // The pointers lead into m_places, which must not grow while they are in use.
    for (const ButtonPlace& p : m_places) byName[p.name].push_back(&p);
    for (const auto& [name, places] : byName) {
        // The place most screens use is the place.
        const ButtonPlace* usual = nullptr;
        std::size_t most = 0;
        for (const ButtonPlace* p : places) {
            // Counts the screens that agree with this one in x, y and width; the height is not
            // compared. Each place matches itself, so `usual` is set after the first round, and a
            // button found on one screen only cannot fail.
            std::size_t same = std::count_if(places.begin(), places.end(), [&](const ButtonPlace* q) {
                return std::abs(q->bounds.x - p->bounds.x) <= SameSpot && std::abs(q->bounds.y - p->bounds.y) <= SameSpot &&
                       std::abs(q->bounds.width - p->bounds.width) <= SameSpot;
            });
            // On a tie the place seen first stays. For x values 40, 40, 40 and 52 the count is 3
            // for 40, and only the screen with 52 is reported.
            if (same > most) {
                most = same;
                usual = p;
            }
        }
        for (const ButtonPlace* p : places) {
            if (std::abs(p->bounds.x - usual->bounds.x) > SameSpot || std::abs(p->bounds.y - usual->bounds.y) > SameSpot ||
                std::abs(p->bounds.width - usual->bounds.width) > SameSpot)
                gap(p->movie, name, "sits at " + number(p->bounds.x) + "," + number(p->bounds.y) + " (" +
                                        number(p->bounds.width) + " wide), where the other screens have it at " +
                                        number(usual->bounds.x) + "," + number(usual->bounds.y) + " (" +
                                        number(usual->bounds.width) + " wide)");
        }
    }
}

}  // namespace checker
