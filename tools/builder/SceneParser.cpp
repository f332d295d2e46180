/*
 * Reads a scene file and the files it uses, line by line, into a Scene of symbols and shapes,
 * reporting faults with their line and going on after them. Each line becomes tokens with
 * variables filled in; statement handles those outside a symbol and hands the rest to
 * symbolStatement, which builds layers and keyframes through applyProps and finishKey.
 * finishSymbol settles the frame count and checks the labels when a symbol closes. References
 * between symbols and shapes are checked last, in resolve, because a definition may follow its use
 * or sit in another file. Variables and the record of used files are shared by the files of one
 * read, while each file has its own Context.
 */
#include "SceneParser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace builder {

namespace {

// Upper limit for frame numbers and for frames=. The messages in this file spell the number out,
// so change them together.
constexpr int MaxFrames = 100000;
constexpr double MaxCoordinate = 1e6;
constexpr double MaxScale = 1000;
constexpr double DefaultGlowBlur = 10;

// Frames count from 1, so "0" gives nothing, as does text that isn't a whole number. The range
// check comes before the cast, which therefore can't lose digits.
std::optional<int> frameNumber(const std::string& s) {
    auto v = parseWhole(s);
    if (!v || *v < 1 || *v > MaxFrames) return std::nullopt;
    return static_cast<int>(*v);
}

}  // namespace

// What one keyframe places, with the values that the format spells out in
// other terms (tint, light, glow) kept as the author wrote them.
struct SceneParser::KeyState {
    stage::Placement place;
    bool valid = false;  // a previous key to inherit from
    // Packed as 0xRRGGBB, the way finishKey takes it apart. Kept apart from the placement's colour
    // so that a later key can change tintAmount alone and have the colour worked out afresh.
    std::optional<unsigned> tint;
    double tintAmount = 1;
    // Runs from -1 (black) through 0 (unchanged) to 1 (white).
    double light = 0;
    std::optional<stage::Glow> glow;
};

// The state of one file while it is read. A non-null symbol means that a symbol is open and
// decides which statements are accepted; it points either into the scene's map or at scratch.
struct SceneParser::Context {
    Scene* scene = nullptr;
    std::string file;  // as shown
    bool top = false;
    SourcePos at;
    std::string symbolId;
    SceneSymbol* symbol = nullptr;
    bool framesGiven = false;
    // An index into the symbol's layers, -1 before the first one. A pointer would dangle when the
    // vector grows.
    int layer = -1;
    // The latest key of the current layer, from which the next one inherits; blank at the start of
    // a layer and after an empty key.
    KeyState last;
    std::vector<std::pair<std::string, SourcePos>> targets;  // goto/loop labels to check at `end`
    // The body of a symbol defined twice is read into this, so that its lines are checked too.
    std::unique_ptr<SceneSymbol> scratch;
};

SceneParser::SceneParser(std::filesystem::path scenesDir, Diagnostics& diag,
                         std::function<std::string(const std::string&)> show)
    : m_dir(std::move(scenesDir)), m_diag(diag), m_show(std::move(show)) {}

std::optional<std::string> SceneParser::lookup(const std::string& name) const {
    auto it = m_vars.find(name);
    if (it == m_vars.end()) return std::nullopt;
    return it->second;
}

// Starts with fresh variables and file records, so one parser can read several scenes in turn. The
// scene itself isn't cleared. The result depends on errors added during this call, so earlier ones
// in the same Diagnostics don't make it fail.
bool SceneParser::read(const std::string& file, const Variables& vars, Scene& scene) {
    m_vars = vars;
    m_used.clear();
    m_stack.clear();
    std::size_t before = m_diag.errorCount();
    readFile(file, scene, true);
    resolve(scene);
    if (scene.root.empty())
        m_diag.error(SourcePos{m_show("scenes/" + file), 0}, "the scene names no root symbol (add a line \"root ID\")");
    return m_diag.errorCount() == before;
}

// Returns false only when the file can't be read; faults in its statements show up in the error
// count instead. It calls itself through statement when a line says use.
bool SceneParser::readFile(const std::string& file, Scene& scene, bool top) {
    const std::string shown = m_show("scenes/" + file);
    std::vector<RawLine> lines;
    std::string error;
    if (!readSourceLines((m_dir / file).string(), lines, error)) {
        m_diag.error(SourcePos{shown, 0}, error);
        return false;
    }
    // The stack holds the files now being read, outermost first, and is what the check for a file
    // using itself looks at. Every push needs the pop at the end.
    m_stack.push_back(file);
    Context cx;
    cx.scene = &scene;
    cx.file = shown;
    cx.top = top;
    std::vector<Token> tokens;
    for (const RawLine& raw : lines) {
        cx.at = SourcePos{shown, raw.number};
        // The lookup runs as each line is read, so a line sees the variables as the lines before
        // it left them, including those set by a used file. A line that can't be read is skipped
        // and reading goes on with the next.
        if (!readStatement(raw, cx.at, [this](const std::string& n) { return lookup(n); }, m_diag, tokens)) continue;
        if (tokens.empty()) continue;
        statement(cx, tokens);
    }
    // The file ended inside a symbol. Closing it anyway still gives it a frame count and checks
    // its labels; the error points at the line that opened it, not at the end of the file.
    if (cx.symbol) {
        m_diag.error(cx.symbol->where, "symbol " + cx.symbolId + " has no \"end\"");
        finishSymbol(cx);
    }
    m_stack.pop_back();
    return true;
}

// Handles a line outside a symbol; while one is open, everything goes to symbolStatement. So use,
// set and default can't stand inside a symbol, and a symbol can't spread over two files.
void SceneParser::statement(Context& cx, const std::vector<Token>& t) {
    const std::string& word = t[0].text;
    if (cx.symbol) {
        symbolStatement(cx, t);
        return;
    }
    if (word == "use") {
        if (t.size() != 2) {
            m_diag.error(cx.at, "use needs one scene file: use FILE");
            return;
        }
        std::string file = t[1].text;
        // Rejects ".." anywhere in the text, even within a name such as "a..b", and does so before
        // the path is normalized, which could fold it away.
        if (file.find("..") != std::string::npos || file.empty() || file.front() == '/') {
            m_diag.error(cx.at, "use: \"" + file + "\" must be a path inside the scenes folder");
            return;
        }
        // One file however its path is spelled: a file that used itself as "./a.scene", then
        // "././a.scene" and so on (a variable that grows) would otherwise nest without end.
        file = std::filesystem::path(file).lexically_normal().generic_string();
        // Must come before the test of m_used: a used file that is still open is in both records,
        // and the other test would pass over the loop in silence instead of reporting it.
        if (std::find(m_stack.begin(), m_stack.end(), file) != m_stack.end()) {
            m_diag.error(cx.at, "use: " + file + " uses itself (through the files it uses)");
            return;
        }
        // A file used by several others is read once, at its first use; later uses do nothing.
        // Without this its shapes and symbols would be reported as defined twice.
        if (!m_used.insert(file).second) return;
        // readFile reports a missing file under that file's own name. The count shows whether
        // anything went wrong, and if the file doesn't exist a second message names the line that
        // asked for it.
        std::size_t before = m_diag.errorCount();
        readFile(file, *cx.scene, false);
        // A path the system refuses (one too long, say) is a file that is not there.
        std::error_code ec;
        if (m_diag.errorCount() != before && !std::filesystem::exists(m_dir / file, ec))
            m_diag.error(cx.at, "use: there is no scene file " + file);
    } else if (word == "set" || word == "default") {
        if (t.size() < 2 || t[1].isPair() || !isPlainName(t[1].text)) {
            m_diag.error(cx.at, word + " needs a variable name: " + word + " NAME VALUE...");
            return;
        }
        std::string value;
        // The remaining tokens are joined with single spaces; with none, the variable becomes an
        // empty string.
        for (std::size_t i = 2; i < t.size(); ++i) value += (i > 2 ? " " : "") + t[i].text;
        // default leaves a variable alone if it has a value already, from the caller or an earlier
        // line, while set replaces it. With size=3 passed in, "default size 5" keeps 3 and "set
        // size 5" gives 5.
        if (word == "set" || !m_vars.count(t[1].text)) m_vars[t[1].text] = value;
    } else if (word == "shape") {
        if (t.size() < 3 || t[1].isPair() || !isPlainName(t[1].text) || t[2].key() != "art") {
            m_diag.error(cx.at, "shape needs an id and a picture: shape ID art=PICTURE [param=value...]");
            return;
        }
        std::string why;
        auto ref = parseArtRef(t[2].value(), why);
        if (!ref) {
            m_diag.error(cx.at, why);
            return;
        }
        for (std::size_t i = 3; i < t.size(); ++i) {
            if (!t[i].isPair() || t[i].key().empty()) {
                m_diag.error(cx.at, "shape " + t[1].text + ": \"" + t[i].text + "\" is not param=value");
                return;
            }
            if (!isSafeParamValue(t[i].value())) {
                m_diag.error(cx.at, "shape " + t[1].text + ": the value of " + t[i].key() +
                                        " may only hold letters, digits, spaces and # . , - + % _");
                return;
            }
            // A parameter given twice on the line keeps its last value.
            ref->params[t[i].key()] = t[i].value();
        }
        auto& shapes = cx.scene->shapes;
        // This map also holds the shapes that art= placements have added under their picture's
        // key, so an id can clash with one of those as well.
        auto existing = shapes.find(t[1].text);
        if (existing != shapes.end()) {
            m_diag.error(cx.at, "shape " + t[1].text + " is defined twice (first at " + existing->second.where.text() + ")");
            return;
        }
        shapes[t[1].text] = SceneShape{t[1].text, *ref, cx.at};
    } else if (word == "symbol") {
        if (t.size() < 2 || t[1].isPair() || !isPlainName(t[1].text)) {
            m_diag.error(cx.at, "symbol needs an id: symbol ID [frames=N] [class=C] [variant=V]");
            return;
        }
        auto& symbols = cx.scene->symbols;
        auto existing = symbols.find(t[1].text);
        if (existing != symbols.end()) {
            m_diag.error(cx.at,
                         "symbol " + t[1].text + " is defined twice (first at " + existing->second.where.text() + ")");
        }
        // A repeated id is reported, but the symbol is opened all the same. Otherwise each line of
        // its body would be taken for a statement outside a symbol and bring an error of its own.
        cx.symbolId = t[1].text;
        if (existing != symbols.end()) {
            cx.scratch = std::make_unique<SceneSymbol>();
            cx.symbol = cx.scratch.get();
        } else {
            // References to elements of a std::map stay valid when others are added, so this
            // pointer holds until the symbol ends.
            cx.symbol = &symbols[t[1].text];
        }
        cx.symbol->def.id = t[1].text;
        cx.symbol->where = cx.at;
        cx.framesGiven = false;
        cx.layer = -1;
        // Nothing may carry over from the symbol before: an inherited key or an unchecked label
        // would be laid to this one.
        cx.last = KeyState();
        cx.targets.clear();
        // A bad setting is reported and passed over, so the others on the line still take effect.
        for (std::size_t i = 2; i < t.size(); ++i) {
            const std::string key = t[i].key(), value = t[i].value();
            if (key == "frames") {
                auto f = frameNumber(value);
                if (!f) {
                    m_diag.error(cx.at, "frames=" + value + " is not a frame count of 1 to 100000");
                    continue;
                }
                cx.symbol->def.frames = *f;
                cx.framesGiven = true;
            } else if (key == "class") {
                if (!isPlainName(value) && !value.empty()) {
                    m_diag.error(cx.at, "class=" + value + " is not a class name");
                    continue;
                }
                cx.symbol->def.className = value;
            } else if (key == "variant") {
                auto v = parseWhole(value);
                if (!v || *v < 0 || *v > 1000000) {
                    m_diag.error(cx.at, "variant=" + value + " is not a whole number of 0 to 1000000");
                    continue;
                }
                cx.symbol->def.variant = static_cast<int>(*v);
            } else {
                m_diag.error(cx.at, "symbol: unknown setting \"" + t[i].text + "\" (frames=, class=, variant=)");
            }
        }
    } else if (word == "root") {
        if (t.size() != 2 || t[1].isPair()) {
            m_diag.error(cx.at, "root needs one symbol id: root ID");
            return;
        }
        // A used file may serve several movies, so the choice of root stays with the file that
        // read was called for.
        if (!cx.top) {
            m_diag.error(cx.at, "root belongs in the movie's own scene file, not in a file that others use");
            return;
        }
        if (!cx.scene->root.empty()) {
            m_diag.error(cx.at, "a second root (the first is at " + cx.scene->rootWhere.text() + ")");
            return;
        }
        cx.scene->root = t[1].text;
        cx.scene->rootWhere = cx.at;
    } else if (word == "end") {
        m_diag.error(cx.at, "\"end\" outside a symbol");
    } else {
        m_diag.error(cx.at, "unknown statement \"" + word + "\" (use, set, default, shape, symbol, root)");
    }
}

// Handles a line of the open symbol. Faulty statements are mostly dropped whole, with the symbol
// left open, so that the lines after them are checked too.
void SceneParser::symbolStatement(Context& cx, const std::vector<Token>& t) {
    const std::string& word = t[0].text;
    stage::SymbolDef& def = cx.symbol->def;
    // Collects the frame numbers from a token onwards. One bad number makes it return false, and
    // the caller then adds no action, not even for the good numbers before it.
    auto framesFrom = [&](std::size_t from, std::vector<int>& out) {
        if (t.size() <= from) {
            m_diag.error(cx.at, word + " needs at least one frame number");
            return false;
        }
        for (std::size_t i = from; i < t.size(); ++i) {
            auto f = frameNumber(t[i].text);
            if (!f) {
                m_diag.error(cx.at, word + ": \"" + t[i].text + "\" is not a frame number");
                return false;
            }
            out.push_back(*f);
        }
        return true;
    };

    if (word == "end") {
        // The symbol is closed even with extra words after end; otherwise the statements that
        // follow would be read as part of its body.
        if (t.size() != 1) m_diag.error(cx.at, "end takes nothing after it");
        finishSymbol(cx);
    } else if (word == "label") {
        std::optional<int> f;
        // The order of the tests matters: the size is checked before the tokens are touched, and f
        // is filled in by the last test, so it holds a value once this check is passed.
        if (t.size() != 3 || t[1].isPair() || !(f = frameNumber(t[2].text))) {
            m_diag.error(cx.at, "label needs a name and a frame: label NAME FRAME");
            return;
        }
        if (def.labels.count(t[1].text)) {
            m_diag.error(cx.at, "label " + t[1].text + " is given twice");
            return;
        }
        def.labels[t[1].text] = *f;
    } else if (word == "stop" || word == "play") {
        std::vector<int> frames;
        if (!framesFrom(1, frames)) return;
        for (int f : frames) {
            stage::FrameAction a;
            a.kind = word == "stop" ? stage::FrameAction::Kind::Stop : stage::FrameAction::Kind::Play;
            def.actions[f].push_back(a);
        }
    } else if (word == "goto" || word == "loop") {
        std::optional<int> f;
        if (t.size() != 3 || !(f = frameNumber(t[1].text))) {
            m_diag.error(cx.at, word + " needs a frame and a target (a frame or a label): " + word + " FRAME TARGET");
            return;
        }
        stage::FrameAction a;
        a.kind = word == "goto" ? stage::FrameAction::Kind::ShowFrame : stage::FrameAction::Kind::PlayFrom;
        // Whatever reads as a frame number of 1 to 100000 is a frame; the rest is a label. "goto
        // 10 25" goes to frame 25, while "goto 10 intro" stores the name. A label called "25"
        // can't be reached this way.
        if (auto target = frameNumber(t[2].text)) {
            a.frame = *target;
        } else {
            a.label = t[2].text;
            // The label may be defined further down in the symbol, so it is looked up when the
            // symbol closes.
            cx.targets.push_back({a.label, cx.at});
        }
        def.actions[*f].push_back(a);
    } else if (word == "sound") {
        std::optional<int> f;
        if (t.size() < 3 || !(f = frameNumber(t[1].text))) {
            m_diag.error(cx.at, "sound needs a frame and a path: sound FRAME PATH...");
            return;
        }
        // A bad path is reported and skipped, and the other paths on the line are kept.
        // Backslashes are refused, so folders are separated by "/" alone.
        for (std::size_t i = 2; i < t.size(); ++i) {
            const std::string& path = t[i].text;
            if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos || path.back() == '/') {
                m_diag.error(cx.at, "sound: \"" + path + "\" is not a relative path of a file");
                continue;
            }
            def.sounds[*f].push_back(path);
            // The same path is kept with its line, so that a sound found missing later can be
            // reported where it was asked for.
            cx.symbol->soundRefs.push_back({path, cx.at});
        }
    } else if (word == "place" || word == "layer") {
        // place makes a layer with one key at frame 1 from a single line, while layer opens an
        // empty one for the key lines after it. Layers are stored in the order of their lines.
        stage::Layer layer;
        std::size_t from = 1;
        if (t.size() > 1 && !t[1].isPair()) {
            layer.name = t[1].text;
            from = 2;
        }
        def.layers.push_back(layer);
        cx.layer = static_cast<int>(def.layers.size()) - 1;
        cx.last = KeyState();
        if (word == "layer") {
            if (t.size() > from) m_diag.error(cx.at, "layer takes only a name; its keys follow on \"key\" lines");
            return;
        }
        KeyState k;
        k.place.name = layer.name;
        bool what = false;
        if (!applyProps(cx, t, from, k, what)) return;
        if (!what) {
            m_diag.error(cx.at, "place needs what it places: symbol=, shape=, art= or text=");
            return;
        }
        stage::Keyframe key;
        key.frame = 1;
        if (!finishKey(cx, k, key.place)) return;
        def.layers.back().keys.push_back(key);
        // A name= property may have replaced the name given as the first word; the layer follows
        // its key.
        def.layers.back().name = key.place.name;
    } else if (word == "key") {
        std::optional<int> f;
        if (t.size() < 2 || !(f = frameNumber(t[1].text))) {
            m_diag.error(cx.at, "key needs a frame: key FRAME [NAME] [WHAT] [property=value...]");
            return;
        }
        if (cx.layer < 0) {
            m_diag.error(cx.at, "key comes after a \"layer\" line");
            return;
        }
        stage::Layer& layer = def.layers[static_cast<std::size_t>(cx.layer)];
        // Keys must rise strictly, so a repeated frame is refused as well. After key 10, "key 10"
        // and "key 5" are errors and "key 11" is fine.
        if (!layer.keys.empty() && layer.keys.back().frame >= *f) {
            m_diag.error(cx.at, "key " + std::to_string(*f) + " must come after the layer's key " +
                                    std::to_string(layer.keys.back().frame));
            return;
        }
        stage::Keyframe key;
        key.frame = *f;
        // Counts as an empty key only when nothing follows the word: in "key 20 empty x=5",
        // "empty" is read as a name. The blank state makes the next key say again what it places.
        if (t.size() == 3 && t[2].text == "empty") {
            key.empty = true;
            layer.keys.push_back(key);
            cx.last = KeyState();
            return;
        }
        // Works on a copy, so a key with a fault leaves cx.last as it was and the next key
        // inherits from the last good one.
        KeyState k = cx.last;
        // The tween is the one property not inherited; each key that wants one has to name it.
        k.place.tween = stage::Ease::None;
        std::size_t from = 2;
        if (t.size() > 2 && !t[2].isPair()) {
            k.place.name = t[2].text;
            from = 3;
        } else if (!k.valid) {
            k.place.name = layer.name;
        }
        bool what = false;
        if (!applyProps(cx, t, from, k, what)) return;
        // A key may leave out what it places if there is a key to inherit from: after "key 1
        // shape=ball x=0", "key 10 x=50" places the same shape further on.
        if (!what && !k.valid) {
            m_diag.error(cx.at, "the first key of a layer (or the first after an empty one) needs what it places: "
                                "symbol=, shape=, art= or text=");
            return;
        }
        if (!finishKey(cx, k, key.place)) return;
        layer.keys.push_back(key);
        k.valid = true;
        // Set only after the key has passed every check. The raw tint, light and glow go along
        // with the finished placement, for the next key to build on.
        cx.last = k;
    } else if (word == "symbol") {
        m_diag.error(cx.at, "symbol " + cx.symbolId + " has no \"end\" before this symbol");
        // A forgotten end is repaired here: closing the symbol clears cx.symbol, so the same line
        // then passes through statement as the start of a new symbol.
        finishSymbol(cx);
        statement(cx, t);
    } else {
        m_diag.error(cx.at, "unknown statement \"" + word +
                                "\" in a symbol (label, stop, play, goto, loop, sound, place, layer, key, end)");
    }
}

// Applies the property=value tokens to k from left to right, so a later one wins. It goes on after
// a fault, to report each on the line, and returns false if there was one; the callers then drop
// the key. whatGiven tells them whether the line itself said what to place.
bool SceneParser::applyProps(Context& cx, const std::vector<Token>& t, std::size_t from, KeyState& k,
                             bool& whatGiven) {
    stage::Placement& p = k.place;
    bool good = true;
    auto fail = [&](const std::string& why) {
        m_diag.error(cx.at, why);
        good = false;
    };
    // Both limits are included. On a fault the target keeps its value.
    auto number = [&](const std::string& key, const std::string& value, double lo, double hi, double& out) {
        auto d = parseNumber(value);
        if (!d || *d < lo || *d > hi) {
            char range[64];
            std::snprintf(range, sizeof range, "%g to %g", lo, hi);
            fail(key + "=" + value + " is not a number of " + range);
            return;
        }
        out = *d;
    };
    auto flag = [&](const std::string& key, const std::string& value, bool& out) {
        auto f = parseFlag(value);
        if (!f) {
            fail(key + "=" + value + " is not true or false");
            return;
        }
        out = *f;
    };
    bool textProps = false;
    for (std::size_t i = from; i < t.size(); ++i) {
        if (!t[i].isPair()) {
            fail("\"" + t[i].text + "\" is not property=value" +
                 (i == from + 1 || i == 2 ? " (a name comes first, once)" : ""));
            continue;
        }
        const std::string key = t[i].key(), value = t[i].value();
        const double C = MaxCoordinate;
        if (key == "symbol" || key == "shape" || key == "art" || key == "text") {
            // Counts this line alone: a key may replace what it inherited, but can't name two
            // things.
            if (whatGiven) {
                fail("a placement places one thing: symbol=, shape=, art= or text=, once");
                continue;
            }
            whatGiven = true;
            if (key == "text") {
                // A text that follows a text keeps its size, font, box and so on and changes its
                // words; coming from a symbol or shape, it starts from the defaults.
                if (p.kind != stage::PlaceKind::Text) p.text = stage::TextDef();
                p.kind = stage::PlaceKind::Text;
                p.ref.clear();
                p.text.text = value;
            } else if (key == "art") {
                std::string why;
                auto ref = parseArtRef(value, why);
                if (!ref) {
                    fail(why);
                    continue;
                }
                // A picture placed directly becomes a shape whose id is its own key, so placing it
                // again finds the entry made the first time. The clash below arises when a named
                // shape has that id but another picture.
                std::string id = ref->key();
                auto& shapes = cx.scene->shapes;
                auto existing = shapes.find(id);
                if (existing == shapes.end())
                    shapes[id] = SceneShape{id, *ref, cx.at};
                else if (existing->second.art.key() != id)
                    fail("shape " + id + " is also the id of a named shape (at " + existing->second.where.text() + ")");
                p.kind = stage::PlaceKind::Shape;
                p.ref = id;
                cx.symbol->shapeRefs.push_back({id, cx.at});
            } else {
                if (!isPlainName(value)) {
                    fail(key + "=" + value + " is not an id");
                    continue;
                }
                p.kind = key == "symbol" ? stage::PlaceKind::Symbol : stage::PlaceKind::Shape;
                // Whether the id exists isn't checked yet, as it may be defined later; the
                // reference is noted with its line for resolve.
                p.ref = value;
                (key == "symbol" ? cx.symbol->symbolRefs : cx.symbol->shapeRefs).push_back({value, cx.at});
            }
        } else if (key == "name") {
            p.name = value;
        } else if (key == "x") {
            number(key, value, -C, C, p.x);
        } else if (key == "y") {
            number(key, value, -C, C, p.y);
        } else if (key == "at") {
            std::size_t comma = value.find(',');
            auto x = parseNumber(value.substr(0, comma));
            auto y = comma == std::string::npos ? std::nullopt : parseNumber(value.substr(comma + 1));
            if (!x || !y || std::abs(*x) > C || std::abs(*y) > C) {
                fail("at=" + value + " is not X,Y");
                continue;
            }
            p.x = *x;
            p.y = *y;
        } else if (key == "scale") {
            number(key, value, -MaxScale, MaxScale, p.scaleX);
            // scale sets both axes, so order counts: "scale=2 scaleY=3" gives 2 and 3, but
            // "scaleY=3 scale=2" gives 2 and 2.
            p.scaleY = p.scaleX;
        } else if (key == "scaleX") {
            number(key, value, -MaxScale, MaxScale, p.scaleX);
        } else if (key == "scaleY") {
            number(key, value, -MaxScale, MaxScale, p.scaleY);
        } else if (key == "rotation") {
            number(key, value, -C, C, p.rotation);
        } else if (key == "alpha") {
            number(key, value, 0, 1, p.alpha);
        } else if (key == "visible") {
            flag(key, value, p.visible);
        } else if (key == "takesPointer") {
            flag(key, value, p.takesPointer);
        } else if (key == "childrenTakePointer") {
            flag(key, value, p.childrenTakePointer);
        } else if (key == "tween") {
            static const std::pair<const char*, stage::Ease> eases[] = {{"none", stage::Ease::None},
                                                                        {"linear", stage::Ease::Linear},
                                                                        {"in", stage::Ease::In},
                                                                        {"out", stage::Ease::Out},
                                                                        {"inout", stage::Ease::InOut}};
            auto e = std::find_if(std::begin(eases), std::end(eases), [&](const auto& x) { return value == x.first; });
            if (e == std::end(eases))
                fail("tween=" + value + " is not one of none, linear, in, out, inout");
            else
                p.tween = e->second;
        } else if (key == "tint") {
            if (value == "none") {
                k.tint.reset();
            } else if (auto c = parseColor(value)) {
                k.tint = *c;
            } else {
                fail("tint=" + value + " is not a colour #RRGGBB (or none)");
            }
        } else if (key == "tintAmount") {
            number(key, value, 0, 1, k.tintAmount);
        } else if (key == "light") {
            number(key, value, -1, 1, k.light);
        } else if (key == "glow") {
            if (value == "none") {
                k.glow.reset();
            } else if (auto c = parseColor(value)) {
                // With a glow already there, often an inherited one, a new colour leaves its blur,
                // strength and alpha alone. After glow=none, the next glow starts again from the
                // default blur.
                if (!k.glow) {
                    k.glow = stage::Glow();
                    k.glow->blurX = k.glow->blurY = DefaultGlowBlur;
                }
                k.glow->color = *c;
            } else {
                fail("glow=" + value + " is not a colour #RRGGBB (or none)");
            }
        } else if (key == "glowBlur" || key == "glowStrength" || key == "glowAlpha") {
            // The glow may come from the key before or from earlier on this line; "glowBlur=4
            // glow=#FF0000" fails on a first key, because the glow comes too late.
            if (!k.glow) {
                fail(key + " needs a glow=#RRGGBB before it");
                continue;
            }
            if (key == "glowBlur") {
                number(key, value, 0, 255, k.glow->blurX);
                k.glow->blurY = k.glow->blurX;
            } else if (key == "glowStrength") {
                number(key, value, 0, 255, k.glow->strength);
            } else {
                number(key, value, 0, 1, k.glow->alpha);
            }
        } else if (key == "size" || key == "color" || key == "font" || key == "box" || key == "align" ||
                   key == "valign" || key == "bold" || key == "wrap") {
            textProps = true;
            stage::TextDef& d = p.text;
            if (key == "size") {
                number(key, value, 1, 1000, d.size);
            } else if (key == "color") {
                if (auto c = parseColor(value))
                    d.color = *c;
                else
                    fail("color=" + value + " is not a colour #RRGGBB");
            } else if (key == "font") {
                if (value.empty()) fail("font= is empty");
                d.font = value;
            } else if (key == "box") {
                double b[4];
                std::size_t start = 0;
                bool ok = true;
                for (int j = 0; j < 4 && ok; ++j) {
                    std::size_t comma = value.find(',', start);
                    // The first three numbers must be followed by a comma and the fourth must not.
                    // "0,0,200,40" passes; "0,0,200" stops at the third number and "0,0,200,40,5"
                    // at the fourth.
                    if ((j < 3) == (comma == std::string::npos)) ok = false;
                    auto d4 = parseNumber(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                    // X and Y may be negative, width and height may not.
                    ok = ok && d4 && std::abs(*d4) <= C && (j < 2 || *d4 >= 0);
                    if (ok) b[j] = *d4;
                    start = comma + 1;
                }
                if (!ok)
                    fail("box=" + value + " is not X,Y,WIDTH,HEIGHT");
                else
                    d.box = stage::Rect::make(b[0], b[1], b[2], b[3]);
            } else if (key == "align") {
                if (value == "left")
                    d.align = stage::TextAlign::Left;
                else if (value == "center")
                    d.align = stage::TextAlign::Center;
                else if (value == "right")
                    d.align = stage::TextAlign::Right;
                else
                    fail("align=" + value + " is not left, center or right");
            } else if (key == "valign") {
                if (value == "top")
                    d.valign = stage::TextVAlign::Top;
                else if (value == "middle")
                    d.valign = stage::TextVAlign::Middle;
                else if (value == "bottom")
                    d.valign = stage::TextVAlign::Bottom;
                else
                    fail("valign=" + value + " is not top, middle or bottom");
            } else if (key == "bold") {
                flag(key, value, d.bold);
            } else {
                flag(key, value, d.wrap);
            }
        } else {
            fail("unknown property \"" + key + "\"");
        }
    }
    // Left for the end of the line, once the kind of placement is settled. If nothing was placed
    // and nothing inherited, the caller reports that instead, and a second message would only
    // confuse.
    if (good && textProps && p.kind != stage::PlaceKind::Text && (whatGiven || k.valid))
        fail("size, color, font, box, align, valign, bold and wrap belong to text placements");
    return good;
}

// Turns tint, light and glow into the placement's colour and effects, then copies it out. All are
// rebuilt from the raw values at each key, so inherited colours don't build up.
bool SceneParser::finishKey(Context&, KeyState& k, stage::Placement& out) {
    stage::ColorSetting tint;
    if (k.tint) {
        // Mixes the picture with the tint by the amount a. For #FF8000 at 0.5, each channel is
        // multiplied by 0.5, and then 127.5 red, 64 green and 0 blue are added.
        const double a = k.tintAmount;
        tint.multiply.red = tint.multiply.green = tint.multiply.blue = 1 - a;
        tint.add.red = a * static_cast<double>((*k.tint >> 16) & 0xFF);
        tint.add.green = a * static_cast<double>((*k.tint >> 8) & 0xFF);
        tint.add.blue = a * static_cast<double>(*k.tint & 0xFF);
    }
    stage::ColorSetting light;
    // Light moves the colours towards white or black. At 0.2 they are multiplied by 0.8 and 51 is
    // added; at -0.25 they are multiplied by 0.75 and nothing is added.
    if (k.light > 0) {
        light.multiply.red = light.multiply.green = light.multiply.blue = 1 - k.light;
        light.add.red = light.add.green = light.add.blue = 255 * k.light;
    } else if (k.light < 0) {
        light.multiply.red = light.multiply.green = light.multiply.blue = 1 + k.light;
    }
    k.place.color = light * tint;
    // The inherited placement still holds the previous key's glow; without clearing, glows would
    // pile up from key to key and glow=none would have no effect.
    k.place.effects.clear();
    if (k.glow) k.place.effects.push_back(*k.glow);
    out = k.place;
    return true;
}

// Closes the open symbol: works out its frame count, checks its labels and resets the context for
// statements outside a symbol. It must run once for each opened symbol, also when its end is
// missing.
void SceneParser::finishSymbol(Context& cx) {
    SceneSymbol* s = cx.symbol;
    stage::SymbolDef& def = s->def;
    // The highest frame mentioned anywhere: keys, labels, actions, sounds and the frames that
    // actions lead to. Keys at 1 and 24 with "goto 30 50" give 50.
    int last = 1;
    for (const auto& layer : def.layers)
        for (const auto& key : layer.keys) last = std::max(last, key.frame);
    for (const auto& [name, f] : def.labels) last = std::max(last, f);
    for (const auto& [f, a] : def.actions) last = std::max(last, f);
    for (const auto& [f, a] : def.sounds) last = std::max(last, f);
    for (const auto& [f, list] : def.actions)
        for (const auto& a : list)
            if (!a.label.empty() || a.frame > 0) last = std::max(last, a.frame);
    if (!cx.framesGiven) {
        // Without frames= the symbol is just long enough for what it uses. A given count may be
        // longer, which holds the last picture, but not shorter.
        def.frames = last;
    } else if (last > def.frames) {
        m_diag.error(s->where, "symbol " + cx.symbolId + " has frames=" + std::to_string(def.frames) +
                                   " but uses frame " + std::to_string(last));
    }
    for (const auto& [label, at] : cx.targets)
        if (!def.labels.count(label)) m_diag.error(at, "symbol " + cx.symbolId + " has no label " + label);
    // Throws away the body of a repeated symbol, leaving the first definition in the scene.
    // cx.symbol may point into it, so it is cleared at once.
    cx.scratch.reset();
    cx.symbol = nullptr;
    cx.layer = -1;
}

// Needs all files to have been read. It looks at the symbols kept in the scene, so references in
// the thrown-away body of a repeated symbol aren't checked.
void SceneParser::resolve(Scene& scene) {
    for (auto& [id, s] : scene.symbols) {
        for (const SceneRef& r : s.symbolRefs)
            if (!scene.symbols.count(r.id)) m_diag.error(r.where, "there is no symbol " + r.id);
        for (const SceneRef& r : s.shapeRefs)
            if (!scene.shapes.count(r.id)) m_diag.error(r.where, "there is no shape " + r.id);
    }
    // A scene without a root is reported by read, so an empty name is passed over here.
    if (!scene.root.empty() && !scene.symbols.count(scene.root))
        m_diag.error(scene.rootWhere, "there is no symbol " + scene.root);
}

}  // namespace builder
