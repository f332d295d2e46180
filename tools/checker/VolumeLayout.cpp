/*
 * Spells out the volume's folder tree from one table of screen kinds, so the expected paths, the
 * class of each root and the baseline needs follow from the same rows. A kind's movie name serves
 * as file stem, class name and registry key at once, so renaming it changes all three together.
 * The path helpers hold no state besides tables built on first use, and declareVolumeBaseline
 * turns the same rows into requirement callbacks that point back into the table.
 */
#include "VolumeLayout.h"

#include <algorithm>

namespace checker {

namespace {

// label names the intro sound and titleLabel the shared title sound: the tanmi1 row asks for
// Sounds/TanMi1_Intro.mp3 and ../Shared/Sounds/TanMi_Title.mp3.
struct Kind {
    const char* movie;
    const char* label;
    const char* titleLabel;  // empty: the screen starts silent
    std::vector<std::string> buttons;
};

// Handed out by reference to a static list: the callbacks in declareVolumeBaseline keep references
// to its elements, which a returned copy would leave dangling.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> list = {
        {"qingjing", "Qingjing", "Qingjing", {"btnIntro", "btnReturn"}},
        {"tanmi1", "TanMi1", "TanMi", {"btnIntro", "btnReturn", "btnRestart", "btnNext"}},
        {"tanmi2", "TanMi2", "", {"btnIntro", "btnReturn", "btnRestart", "btnPrev"}},
        {"game1", "Game1", "Game", {"btnIntro", "btnReturn", "btnRestart", "btnNext"}},
        {"game2", "Game2", "", {"btnIntro", "btnReturn", "btnRestart", "btnPrev", "btnNext"}},
        {"game3", "Game3", "", {"btnIntro", "btnReturn", "btnRestart", "btnPrev", "btnNext"}},
        {"game4", "Game4", "", {"btnIntro", "btnReturn", "btnRestart", "btnPrev"}},
        {"baobao", "Baobao", "Baobao", {"btnIntro", "btnReturn", "btnRestart"}},
    };
    return list;
}

Tovrane::NeededObject need(std::string path, int minFrames = 0, bool text = false) {
    Tovrane::NeededObject o;
    o.path = std::move(path);
    o.minFrames = minFrames;
    o.textField = text;
    return o;
}

// Cuts the folder and then six characters, the length of ".movie", without comparing them, so
// callers must pass a movie path: Volume1/lession3/tanmi1.movie gives tanmi1.
std::string baseName(const std::string& movie) {
    std::string base = movie.substr(movie.rfind('/') == std::string::npos ? 0 : movie.rfind('/') + 1);
    return base.size() > 6 ? base.substr(0, base.size() - 6) : base;
}

}  // namespace

std::vector<std::string> VolumeLayout::feedbackMovies() {
    std::vector<std::string> list;
    for (int k = 1; k <= 4; ++k) list.push_back(std::string(Volume) + "Shared/Movies/dui" + std::to_string(k) + ".movie");
    for (int k = 1; k <= 2; ++k) list.push_back(std::string(Volume) + "Shared/Movies/cuo" + std::to_string(k) + ".movie");
    return list;
}

// Holds 187 paths: the main movie, 6 feedback clips, and 20 lessons of one menu and eight screens
// each.
std::vector<std::string> VolumeLayout::expectedMovies() {
    std::vector<std::string> list{Main};
    for (const std::string& f : feedbackMovies()) list.push_back(f);
    for (int n = 1; n <= Lessons; ++n) {
        const std::string folder = std::string(Volume) + "lession" + std::to_string(n) + "/";
        list.push_back(folder + "caidan.movie");
        for (const Kind& k : kinds()) list.push_back(folder + k.movie + ".movie");
    }
    return list;
}

// Compares whole strings, so the path must be relative to the application folder and written with
// forward slashes.
bool VolumeLayout::isFeedback(const std::string& movie) {
    auto f = feedbackMovies();
    return std::find(f.begin(), f.end(), movie) != f.end();
}

// The folder test comes before the stem test, so a movie outside the lesson folders stays a plain
// root even if its stem matches a screen kind.
std::string VolumeLayout::expectedClass(const std::string& movie) {
    if (movie == Main) return "Index";
    if (movie.find("/lession") == std::string::npos) return "";
    const std::string base = baseName(movie);
    if (base == "caidan") return "caidan";
    for (const Kind& k : kinds())
        if (base == k.movie) return base;
    return "";
}

std::vector<std::string> VolumeLayout::knownClasses() {
    // The last two are bound by no path in expectedClass, so they have to be listed by hand.
    std::vector<std::string> list{"Index", "caidan", "wrong", "btn_Color0_2"};
    for (const Kind& k : kinds()) list.push_back(k.movie);
    return list;
}

const std::vector<std::string>& VolumeLayout::standardButtons() {
    static const std::vector<std::string> list = {"btnIntro", "btnReturn", "btnRestart", "btnCheck", "btnPrev", "btnNext"};
    return list;
}

// The standard buttons plus the rest, 26 entries in all. mcIntro/btn is a path to a nested child,
// not a plain name.
const std::vector<std::string>& VolumeLayout::buttonNames() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> l = standardButtons();
        for (const char* n : {"btnBack", "mubiao", "a1", "a2", "a3", "a4", "btnExit", "btnPage0", "btnPage1", "mcIntro/btn"})
            l.push_back(n);
        for (int i = 0; i < 10; ++i) l.push_back("btn" + std::to_string(i));
        return l;
    }();
    return list;
}

// Each callback ignores the variant, so all variants of a class get the same needs.
void declareVolumeBaseline(Tovrane::RequirementRegistry& registry) {
    registry.add("Index", [](int, Tovrane::MovieNeeds& needs) {
        for (int i = 0; i < 14; ++i) needs.objects.push_back(need("btn" + std::to_string(i)));
        for (int i = 0; i < 2; ++i) {
            needs.objects.push_back(need("btnPage" + std::to_string(i)));
            needs.objects.push_back(need("btnPage" + std::to_string(i) + "/txt", 0, true));
        }
        for (int i = 0; i < 14; ++i) needs.objects.push_back(need("mc" + std::to_string(i)));
        // Frame 11 carries the artwork of the second lesson page, so fewer frames would leave that
        // page without a picture.
        needs.objects.push_back(need("mcMenu", 11));
        for (const char* n : {"lesContainer", "mcIntro", "mcIntro/btn", "mcLogo", "btnExit"}) needs.objects.push_back(need(n));
        needs.objects.push_back(need("mcIntro/mcCloud/mc/txt", 0, true));
        // The main movie lies in the application folder, so this path starts with the volume; the
        // lesson classes reach the same file through ../Shared.
        needs.sounds.push_back("Volume1/Shared/Sounds/Sd_DJ.mp3");
    });
    registry.add("caidan", [](int, Tovrane::MovieNeeds& needs) {
        for (const char* n : {"container", "container/host", "a1", "a2", "a3", "a4", "btnBack", "mubiao"})
            needs.objects.push_back(need(n));
        needs.sounds = {"Sounds/Caidan_Intro.mp3", "Sounds/Caidan_Mubiao.mp3", "../Shared/Sounds/Sd_Mubiao.mp3",
                        "../Shared/Sounds/Sd_DJ.mp3"};
    });
    for (const Kind& k : kinds()) {
        // Capturing k by reference is sound only because kinds() returns a list that lives until
        // the program ends.
        registry.add(k.movie, [&k](int, Tovrane::MovieNeeds& needs) {
            for (const std::string& b : k.buttons) needs.objects.push_back(need(b, b == "btnIntro" ? 2 : 0));
            needs.sounds.push_back(std::string("Sounds/") + k.label + "_Intro.mp3");
            if (*k.titleLabel) needs.sounds.push_back(std::string("../Shared/Sounds/") + k.titleLabel + "_Title.mp3");
            needs.sounds.push_back("../Shared/Sounds/Sd_DJ.mp3");
        });
    }
    registry.add("wrong", [](int, Tovrane::MovieNeeds& needs) { needs.objects.push_back(need("", 82)); });
    registry.add("btn_Color0_2", [](int, Tovrane::MovieNeeds& needs) { needs.objects.push_back(need("bg", 2)); });
}

}  // namespace checker
