#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "builder/SceneParser.h"
#include "builder/VolumeSource.h"

// Feeds arbitrary bytes to the volume builder's scene reader. The input is the
// scene file main.scene; a NUL byte (which no scene file may hold) starts the
// next file, common.scene and then games/frame.scene, so that "use" lines
// reach files of the input too. The variables are those the volume gives its
// movies. Besides crashes and sanitizer reports, the run stops when:
// - a message names no file that was read, or a line that file does not have;
// - the reader says it succeeded while it reported an error, or the other way round;
// - a layer's keys are not in ascending frames, or any frame lies outside 1 to 100000;
// - a placement's numbers lie outside their documented ranges;
// - a successful read leaves a reference to nothing, a label target that is not
//   a label, or a frame past the symbol's frame count.

namespace {

using fuzz_support::brokePromise;

const char* const FileNames[] = {"main.scene", "common.scene", "games/frame.scene"};

builder::Variables volumeVariables() {
    // Every variable of every movie of the volume, so that the content's own
    // scenes read as far as they do in a build; a few stand-ins without it.
    builder::Variables vars{{"theme", "Dots and lines"},
                            {"variant", "1"},
                            {"btnScale", "1"},
                            {"icon", "things/snail"},
                            {"color", "#E60027"}};
    builder::Diagnostics diag;
    builder::VolumeDef volume;
    builder::readVolume(
        ARTROOM_CONTENT_DIR, diag, [](const std::string& rel) { return rel; }, volume);
    for (const auto& [k, v] : volume.globals) vars[k] = v;
    for (const builder::MovieDef& m : volume.movies)
        for (const auto& [k, v] : m.vars) vars[k] = v;
    return vars;
}

void check(bool ok, const char* what) {
    if (!ok) brokePromise("the scene reader", what);
}

void checkPlacement(const stage::Placement& p) {
    check(std::isfinite(p.x) && std::abs(p.x) <= 1e6 && std::isfinite(p.y) && std::abs(p.y) <= 1e6,
          "a position outside -1e6 to 1e6");
    check(std::abs(p.scaleX) <= 1000 && std::abs(p.scaleY) <= 1000, "a scale outside -1000 to 1000");
    check(std::isfinite(p.rotation) && std::abs(p.rotation) <= 1e6, "a rotation outside -1e6 to 1e6");
    check(p.alpha >= 0 && p.alpha <= 1, "an alpha outside 0 to 1");
    for (const stage::Glow& g : p.effects)
        check(g.blurX >= 0 && g.blurX <= 255 && g.strength >= 0 && g.strength <= 255 && g.alpha >= 0 &&
                  g.alpha <= 1,
              "a glow outside its ranges");
    if (p.kind == stage::PlaceKind::Text)
        check(p.text.size >= 1 && p.text.size <= 1000 && p.text.box.width >= 0 && p.text.box.height >= 0,
              "a text size or box outside its range");
}

void checkSymbol(const builder::SceneSymbol& s, const builder::Scene& scene, bool succeeded) {
    const stage::SymbolDef& def = s.def;
    check(def.frames >= 1 && def.frames <= 100000, "a frame count outside 1 to 100000");
    check(def.variant >= 0 && def.variant <= 1000000, "a variant outside 0 to 1000000");
    auto inRange = [](int f) { return f >= 1 && f <= 100000; };
    for (const stage::Layer& layer : def.layers) {
        int previous = 0;
        for (const stage::Keyframe& key : layer.keys) {
            check(inRange(key.frame) && key.frame > previous, "keys out of order or outside 1 to 100000");
            previous = key.frame;
            if (!key.empty) checkPlacement(key.place);
            if (succeeded) check(key.frame <= def.frames, "a key past the symbol's frames");
        }
    }
    for (const auto& [label, f] : def.labels) check(inRange(f), "a label outside 1 to 100000");
    for (const auto& [f, list] : def.actions) {
        check(inRange(f), "an action outside 1 to 100000");
        if (!succeeded) continue;
        check(f <= def.frames, "an action past the symbol's frames");
        for (const stage::FrameAction& a : list) {
            if (!a.label.empty())
                check(def.labels.count(a.label) == 1, "a jump to a label the symbol does not have");
            else if (a.kind == stage::FrameAction::Kind::ShowFrame ||
                     a.kind == stage::FrameAction::Kind::PlayFrom)
                check(a.frame >= 1 && a.frame <= def.frames, "a jump past the symbol's frames");
        }
    }
    for (const auto& [f, paths] : def.sounds) {
        check(inRange(f), "a sound outside 1 to 100000");
        for (const std::string& p : paths)
            check(!p.empty() && p.front() != '/', "a sound path that is not relative");
    }
    if (!succeeded) return;
    for (const builder::SceneRef& r : s.symbolRefs)
        check(scene.symbols.count(r.id) == 1, "a symbol of nothing");
    for (const builder::SceneRef& r : s.shapeRefs) check(scene.shapes.count(r.id) == 1, "a shape of nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::ScratchFolder scratch;
    static const builder::Variables vars = volumeVariables();

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::map<std::string, int> files;  // as shown, with their lines
    const std::string scenes = (scratch.dir() / "scenes").string() + "/";
    std::size_t start = 0;
    for (std::size_t i = 0; i < std::size(FileNames); ++i) {
        const std::string rel = FileNames[i];
        if (start > bytes.size()) {
            scratch.remove("scenes/" + rel);
            continue;
        }
        std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos || i + 1 == std::size(FileNames)) end = bytes.size();
        const std::string text = bytes.substr(start, end - start);
        scratch.write("scenes/" + rel, text);
        files[scenes + rel] = fuzz_support::lineCount(text);
        start = end + 1;
    }

    builder::Diagnostics diag;
    builder::SceneParser parser(scratch.dir() / "scenes", diag,
                                [&](const std::string& rel) { return (scratch.dir() / rel).string(); });
    builder::Scene scene;
    const bool succeeded = parser.read("main.scene", vars, scene);

    // A file that a "use" line names but the input did not hold is reported as a whole.
    std::vector<std::string> errors;
    for (const std::string& e : diag.errors()) {
        const std::size_t tag = e.find(": error: cannot be read");
        if (!(tag != std::string::npos && e.compare(0, scenes.size(), scenes) == 0 &&
              !files.count(e.substr(0, tag))))
            errors.push_back(e);
    }
    for (const std::string& why : {fuzz_support::misplacedMessage(errors, "error", files),
                                   fuzz_support::misplacedMessage(diag.warnings(), "warning", files)})
        if (!why.empty()) brokePromise("the scene reader", why);
    check(succeeded == !diag.hasErrors(), "success and errors disagree");
    if (succeeded) check(!scene.root.empty() && scene.symbols.count(scene.root) == 1, "a root of nothing");
    for (const auto& [id, s] : scene.symbols) checkSymbol(s, scene, succeeded);
    return 0;
}
