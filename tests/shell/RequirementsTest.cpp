/*
 * Holds the needs that each root class declares of its movie against the class registry, against
 * expected lists and against movies on disk. The unmet helper builds a movie on a silent stage and
 * lists what it lacks, so an empty list is a pass. The last fixture goes the other way and
 * generates movies from the declarations alone. Walking the road on those shows whether the
 * controllers get by with what they declare, since an object they use without declaring it would
 * not be there.
 */
#include <algorithm>
#include <map>

#include "ShellFixture.h"
#include "stage/movie/MovieData.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Paths.h"

using namespace shell_test;
using Tovrane::MovieNeeds;
using Tovrane::RequirementRegistry;

namespace {

// Kept by hand: a newly bound class is checked by the first test only once its name is added here.
const char* kBoundClasses[] = {"Index", "caidan", "qingjing", "tanmi1", "tanmi2", "game1", "game2",
                               "game3", "game4",  "baobao", "wrong",    "btn_Color0_2"};

// Builds a new registry on each call, so no test sees what another has done to its copy.
RequirementRegistry requirements() {
    RequirementRegistry r;
    registerAllRequirements(r);
    return r;
}

// What a movie lacks of the needs declared for its root class: one line per
// object, frame count, text field or sound file that is not there.
std::vector<std::string> unmet(const std::string& appDir, const std::string& moviePath, const MovieNeeds& needs) {
    std::vector<std::string> out;
    stage::Stage st(stage::StageConfig{appDir, 1280, 720, 60}, stage::makeSilentBackend());
    st.trace().setEcho(false);
    // The classes have to be registered before the root is instantiated below, as that is when a
    // symbol's class is needed.
    registerAllClasses(st.classes());
    std::string bytes, error;
    // The limit is 1 << 24, or 16777216 bytes. A file that cannot be read ends the check with that
    // one line, since nothing further could be looked up.
    if (!stage::readFile(appDir + "/" + moviePath, 1 << 24, bytes, error)) return {"cannot read " + moviePath};
    auto parsed = stage::parseMovie(bytes, moviePath);
    if (!parsed.movie) return {"cannot parse " + moviePath};
    auto movie = std::make_shared<stage::MovieInstance>();
    movie->data = parsed.movie;
    movie->stage = &st;
    auto root = stage::instantiateSymbol(parsed.movie->root, movie, 0);
    for (const auto& o : needs.objects) {
        // An empty path stands for the movie's root itself, so a need can also ask for frames on
        // the root.
        stage::Node::Ptr n = o.path.empty() ? root : root->find(o.path);
        if (!n) {
            out.push_back("no " + o.path);
            // Without an object there are no frames or text to look at, so a missing one gives a
            // single line.
            continue;
        }
        // Whatever is not a clip counts as one frame. A need of two frames on a text field is
        // therefore reported, while a need of 0 or 1 is met.
        int frames = n->kind() == stage::NodeKind::Clip ? static_cast<stage::Clip&>(*n).frameCount() : 1;
        if (frames < o.minFrames) out.push_back(o.path + " has " + std::to_string(frames) + " frames");
        if (o.textField && n->kind() != stage::NodeKind::Text) out.push_back(o.path + " is not a text field");
    }
    for (const auto& s : needs.sounds) {
        // Sounds are named from the movie's folder: for a movie in A/B/, "../Shared/t.mp3" means
        // A/Shared/t.mp3. The parts are joined as they are, so folderOf has to end in a slash. A
        // path that cannot be normalized counts as a missing sound.
        auto rel = stage::normalizeRelative(stage::folderOf(moviePath) + s);
        if (!rel || !std::filesystem::exists(appDir + "/" + *rel)) out.push_back("no sound " + s);
    }
    return out;
}

}  // namespace

TEST(Requirements, EveryBoundClassDeclaresItsNeeds) {
    stage::ClassRegistry classes;
    registerAllClasses(classes);
    auto needs = requirements();
    for (const char* name : kBoundClasses) {
        // A class has to be in both registries. One that is bound without declared needs, or
        // declared without being bound, fails here.
        EXPECT_NE(classes.find(name), nullptr) << name;
        EXPECT_TRUE(needs.knows(name)) << name;
        EXPECT_FALSE(needs.needsOf(name, 0).objects.empty()) << name;
    }
}

TEST(Requirements, ScreensDeclareTheirStandardButtonsAndSounds) {
    struct Case {
        const char* movie;
        std::vector<std::string> objects;
        std::vector<std::string> sounds;
    } cases[] = {
        {"qingjing", {"btnIntro", "btnReturn"}, {"../Shared/Sounds/Qingjing_Title.mp3", "Sounds/Qingjing_Intro.mp3"}},
        {"tanmi1", {"btnIntro", "btnReturn", "btnRestart", "btnNext"},
         {"../Shared/Sounds/TanMi_Title.mp3", "Sounds/TanMi1_Intro.mp3", "../Shared/Sounds/Sd_DJ.mp3"}},
        {"tanmi2", {"btnIntro", "btnReturn", "btnRestart", "btnPrev"},
         {"Sounds/TanMi2_Intro.mp3", "../Shared/Sounds/Sd_DJ.mp3"}},
        {"game1", {"btnIntro", "btnReturn", "btnRestart", "btnNext"},
         {"../Shared/Sounds/Game_Title.mp3", "Sounds/Game1_Intro.mp3", "../Shared/Sounds/Sd_DJ.mp3"}},
        {"game3", {"btnIntro", "btnReturn", "btnRestart", "btnPrev", "btnNext"},
         {"Sounds/Game3_Intro.mp3", "../Shared/Sounds/Sd_DJ.mp3"}},
        {"game4", {"btnIntro", "btnReturn", "btnRestart", "btnPrev"}, {"Sounds/Game4_Intro.mp3", "../Shared/Sounds/Sd_DJ.mp3"}},
        {"baobao", {"btnIntro", "btnReturn", "btnRestart"},
         {"../Shared/Sounds/Baobao_Title.mp3", "Sounds/Baobao_Intro.mp3", "../Shared/Sounds/Sd_DJ.mp3"}},
    };
    // A screen's own controller adds the objects and sounds of its variant; the
    // standard ones come first, whatever the variant.
    auto registry = requirements();
    for (const auto& c : cases) {
        // Variant 0 carries the standard needs alone and is compared exactly below. The other two
        // may add to them, so there only the start of the object list and the presence of the
        // sounds are checked.
        for (int variant : {0, 1, 7}) {
            auto needs = registry.needsOf(c.movie, variant);
            // Stops the test when the list is too short, because the loop below indexes it up to
            // the expected size.
            ASSERT_GE(needs.objects.size(), c.objects.size()) << c.movie << " " << variant;
            for (std::size_t i = 0; i < c.objects.size(); ++i) {
                EXPECT_EQ(needs.objects[i].path, c.objects[i]) << c.movie << " " << variant;
                // The intro button shows its state on a second frame and so needs two. The other
                // standard buttons make no demand on frames, which is declared as 0.
                EXPECT_EQ(needs.objects[i].minFrames, c.objects[i] == "btnIntro" ? 2 : 0) << c.movie;
            }
            for (const auto& sound : c.sounds)
                EXPECT_NE(std::find(needs.sounds.begin(), needs.sounds.end(), sound), needs.sounds.end())
                    << c.movie << " " << variant << " " << sound;
            if (variant == 0) {
                EXPECT_EQ(needs.objects.size(), c.objects.size()) << c.movie;
                EXPECT_EQ(needs.sounds, c.sounds) << c.movie;
            }
        }
    }
}

TEST(Requirements, TheFixtureMoviesMeetTheDeclarations) {
    ShellApp app;
    app.writeVolume();
    auto registry = requirements();
    // Compared with an empty list rather than by size, so a failure prints the names of what is
    // missing.
    EXPECT_EQ(unmet(app.dir(), "main.movie", registry.needsOf("Index", 0)), std::vector<std::string>{});
    EXPECT_EQ(unmet(app.dir(), lessonDir(4) + "caidan.movie", registry.needsOf("caidan", 0)), std::vector<std::string>{});
    for (const auto& kind : Tovrane::screenKinds())
        EXPECT_EQ(unmet(app.dir(), lessonDir(4) + kind.movie + ".movie", registry.needsOf(kind.movie, 0)),
                  std::vector<std::string>{})
            << kind.movie;
}

namespace {

// Movies that hold exactly what the declarations name and nothing else: every
// object as a small drawn clip (a text field where one is asked for), nested by
// its path, with the frames asked for; and the sound files declared.
class DeclaredOnly : public Journey {
protected:
    // One object of the generated movie with the parts nested in it. The map finds a part by name
    // but sorts its keys, so the order vector keeps the sequence in which the parts were declared.
    struct Tree {
        std::map<std::string, Tree> children;
        std::vector<std::string> order;
        int frames = 1;
        bool text = false;
    };

    // Collects the paths in a tree first, so that objects sharing a parent, such as a/b and a/c,
    // end up in one clip a, and then writes the tree out as symbols. The row is the height on the
    // stage of the first line of cells.
    static std::string movieOf(const std::string& className, const MovieNeeds& needs, int row) {
        Tree root;
        int cells = 0;
        for (const auto& o : needs.objects) {
            Tree* t = &root;
            std::size_t start = 0;
            // Walks the path part by part. For "a/bc" the first part ends at 1 and start becomes
            // 2; the second ends at the size, 4, and start becomes 5, which ends the loop. An
            // empty path yields one empty part, which is skipped, so the need lands on the root.
            while (start <= o.path.size()) {
                auto slash = o.path.find('/', start);
                if (slash == std::string::npos) slash = o.path.size();
                const std::string part = o.path.substr(start, slash - start);
                start = slash + 1;
                if (part.empty()) continue;
                // Has to come before the index operator below, which creates the entry. Afterwards
                // count would always find the part and it would never be listed.
                if (!t->children.count(part)) t->order.push_back(part);
                t = &t->children[part];
            }
            // An object declared twice gets the larger frame count, and a need of 0 leaves the
            // default of 1.
            t->frames = std::max(t->frames, o.minFrames);
            t->text = t->text || o.textField;
        }
        std::string symbols;
        int ids = 0;
        // Every clip lies at the origin, as the clips that hold screens and menus
        // must; each drawn object has its own cell of the stage.
        std::function<std::string(const std::string&, Tree&, bool)> emit = [&](const std::string& cls, Tree& t,
                                                                                 bool isRoot) {
            // The number is taken before the children are written, so the root is always S0 and no
            // two symbols share an id.
            const std::string id = "S" + std::to_string(ids++);
            std::string layers;
            auto addLayer = [&](const std::string& place) {
                layers += (layers.empty() ? "" : ", ") + std::string("[{\"frame\": 1, \"place\": ") + place + "}]";
            };
            auto at = [&](int cell) {
                // Twenty cells to a line, 60 apart: cell 0 lies at x 40 on the row, cell 19 at x
                // 1180, and cell 20 is back at x 40, 60 further down. The squares are 40 wide, so
                // neighbours never touch.
                return "\"x\": " + std::to_string(40 + (cell % 20) * 60) + ", \"y\": " + std::to_string(row + (cell / 20) * 60);
            };
            // Only a clip without parts is drawn, which gives it something to click. A clip with
            // parts is covered by theirs, and the root draws nothing of its own.
            if (!isRoot && t.children.empty() && !t.text) addLayer(R"({"name": "face", "shape": "sq", )" + at(cells++) + "}");
            for (const auto& name : t.order) {
                Tree& c = t.children[name];
                if (c.text)
                    addLayer("{\"name\": \"" + name + "\", " + at(cells++) +
                             ", \"text\": {\"text\": \"\", \"box\": [-20, -15, 40, 30]}}");
                else
                    addLayer("{\"name\": \"" + name + "\", \"symbol\": \"" + emit("", c, false) + "\"}");
            }
            // Appended after the recursion, so the children's symbols stand in the text before
            // their parent's. The stop on frame 1 keeps a clip of several frames from running on
            // by itself.
            symbols += (symbols.empty() ? "" : ",\n") + std::string("\"") + id + "\": {\"class\": \"" + cls +
                       "\", \"frames\": " + std::to_string(t.frames) + ", \"actions\": {\"1\": \"stop\"}, \"layers\": [" +
                       layers + "]}";
            return id;
        };
        const std::string rootId = emit(className, root, true);
        return "{\"format\": 2, \"root\": \"" + rootId + "\", \"symbols\": {" + symbols +
               "}, \"shapes\": {\"sq\": {\"svg\": \"<svg xmlns='http://www.w3.org/2000/svg' viewBox='-20 -20 40 40'>"
               "<rect x='-20' y='-20' width='40' height='40' fill='#8E5BD9'/></svg>\"}}}";
    }

    void write(const std::string& moviePath, const std::string& className, int row) {
        auto needs = requirements().needsOf(className, 0);
        app.app.write(moviePath, movieOf(className, needs, row));
        // lexically_normal resolves the ".." by text alone, so the folders need not exist yet.
        for (const auto& s : needs.sounds)
            app.sound(std::filesystem::path(stage::folderOf(moviePath) + s).lexically_normal().string());
    }
    // Home, menu and screens get rows of their own at 40, 300 and 560. All lie at the origin, so
    // on a common row their squares would cover each other and take each other's clicks.
    void writeApp() override {
        write("main.movie", "Index", 40);
        app.writeFeedback(3);
        for (int n = 1; n <= 20; ++n) {
            write(lessonDir(n) + "caidan.movie", "caidan", 300);
            for (const auto& kind : Tovrane::screenKinds()) write(lessonDir(n) + kind.movie + ".movie", kind.movie, 560);
        }
    }
};

}  // namespace

TEST_F(DeclaredOnly, AVolumeOfOnlyTheDeclaredObjectsWalksTheWholeRoad) {
    // Nothing may have been reported by the time the home movie is up.
    EXPECT_TRUE(shell->trace().empty());
    for (int lesson : {1, 10, 11, 20}) {
        SCOPED_TRACE("lesson " + std::to_string(lesson));
        EXPECT_EQ(walkRoad(*shell, lesson), 12);
    }
}
