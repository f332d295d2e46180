/*
 * Turns the bytes of one movie file into a MovieData, or into a null movie with a line saying why.
 * parseMovie() owns the list of problems and builds one reader for one file; read() goes from
 * cheap checks on the raw bytes to the parsed document and then fills m_movie part by part. Shapes
 * and the set of symbol ids have to be complete before the first symbol is read, because
 * placements are checked against both. A fault in one element adds a problem line and reading goes
 * on, while a fault in the file as a whole goes through refuse() and ends the read.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "stage/movie/MovieReader.h"
#include "stage/render/ShapeArt.h"
#include "stage/render/SvgCost.h"
#include "stage/scene/Paths.h"

namespace stage {
namespace reader {

// Meant to run once per reader: m_symbolIds and m_skippedShapes are filled along the way and not
// cleared. An early return through refuse() gives null, so a half-filled m_movie does not reach
// the caller.
std::shared_ptr<const MovieData> MovieReader::read() {
    if (m_bytes.empty()) return refuse("empty file");
    if (m_bytes.size() > limits::MaxFileBytes)
        return refuse("file of " + std::to_string(m_bytes.size()) + " bytes is larger than the limit of " +
                      std::to_string(limits::MaxFileBytes));
    if (auto why = precheck(m_bytes)) return refuse("file " + *why);

    // The last argument turns parse exceptions off: bad syntax gives a discarded value, and
    // syntaxError() then goes over the bytes again to say where it lies.
    Json doc = Json::parse(m_bytes, nullptr, false);
    if (doc.is_discarded()) return refuse(syntaxError(m_bytes));
    if (!doc.is_object()) return refuse("not a movie: the document is " + describe(doc) + ", not an object");

    Fields top(doc);
    const Json* format = top.find("format");
    if (!format) return refuse("no \"format\" version");
    auto version = asInteger(*format);
    // The version has to match exactly, so a file with a lower number is refused just like one
    // with a higher number.
    if (!version || *version != MovieFormatVersion)
        return refuse("format " + describe(*format) + " is not supported (this program reads format " +
                      std::to_string(MovieFormatVersion) + ")");

    // Created only once the format is known to fit. Stage values the file leaves out keep the
    // defaults MovieData starts with.
    m_movie = std::make_shared<MovieData>();
    m_movie->format = MovieFormatVersion;
    unknownKeys("", doc, {"format", "stage", "root", "symbols", "shapes"});
    m_movie->path = m_name;
    m_movie->dir = folderOf(m_name);

    const Json* root = top.find("root");
    // get_ptr gives null for a value of another type instead of throwing, so a missing, a
    // non-string and an empty root all end in the same refusal.
    const auto* rootId = root ? root->get_ptr<const std::string*>() : nullptr;
    if (!rootId || rootId->empty()) return refuse("no \"root\" symbol named");
    m_movie->root = *rootId;

    const Json* symbols = top.find("symbols");
    if (!symbols || !symbols->is_object()) return refuse("no \"symbols\" object");
    if (symbols->size() > limits::MaxSymbols)
        return refuse(std::to_string(symbols->size()) + " symbols, more than the limit of " +
                      std::to_string(limits::MaxSymbols));
    const Json* shapes = top.find("shapes");
    // Only the count is a reason to refuse here. A "shapes" value that is not an object is
    // reported by readShapes(), and the movie goes on without shapes.
    if (shapes && shapes->is_object() && shapes->size() > limits::MaxShapes)
        return refuse(std::to_string(shapes->size()) + " shapes, more than the limit of " +
                      std::to_string(limits::MaxShapes));

    if (auto why = countLimits(*symbols)) return refuse(*why);

    readStage(doc);
    readShapes(doc);

    // Placements may name any symbol of the file, also one defined later or the
    // one they are in: ids are known before any symbol is read.
    for (auto it = symbols->begin(); it != symbols->end(); ++it) {
        if (it.key().empty()) {
            problem("a symbol with an empty id (skipped)");
        } else if (!it.value().is_object()) {
            problem("symbol " + inQuotes(it.key()) + ": " + describe(it.value()) + ", not an object (skipped)");
        } else {
            m_symbolIds.insert(it.key());
        }
    }
    for (auto it = symbols->begin(); it != symbols->end(); ++it) {
        // Passes over just the entries the loop above has reported, since only usable ids entered
        // the set.
        if (!m_symbolIds.count(it.key())) continue;
        SymbolDef def;
        def.id = it.key();
        readSymbol(it.key(), it.value(), def);
        // readSymbol() cannot reject a symbol, so each id in m_symbolIds ends up defined here.
        // That is what lets a placement be accepted on its id alone.
        m_movie->symbols.emplace(it.key(), std::move(def));
    }

    if (!m_movie->symbol(m_movie->root)) return refuse("the root symbol " + inQuotes(m_movie->root) + " is not defined");
    // refuse() flushes on the failing paths; the successful one has to do it itself, or the count
    // of unlisted problems would be lost.
    flushDropped();
    return m_movie;
}

// Counts layers and keyframes before anything is read, so that a file past a
// limit is refused with one line and no work spent on its parts.
std::optional<std::string> MovieReader::countLimits(const Json& symbols) const {
    // Layers are limited per symbol but keyframes over the whole file: two symbols with 30
    // keyframes each count as 60.
    std::size_t keyframes = 0;
    for (auto it = symbols.begin(); it != symbols.end(); ++it) {
        // The pointer stays valid after the temporary Fields is gone because it points into the
        // document. A symbol that is not an object simply yields null.
        const Json* layers = Fields(it.value()).find("layers");
        if (!layers || !layers->is_array()) continue;
        if (layers->size() > limits::MaxLayers)
            return "symbol " + inQuotes(it.key()) + ": " + std::to_string(layers->size()) +
                   " layers, more than the limit of " + std::to_string(limits::MaxLayers);
        for (const Json& layer : *layers) {
            // Follows the two forms readLayer() accepts, an object with "keys" or a bare list; a
            // new form has to be added in both places, or its keyframes escape the limit.
            const Json* keys = layer.is_object() ? Fields(layer).find("keys") : &layer;
            if (keys && keys->is_array()) keyframes += keys->size();
        }
    }
    if (keyframes > limits::MaxKeyframes)
        return std::to_string(keyframes) + " keyframes, more than the limit of " + std::to_string(limits::MaxKeyframes);
    return std::nullopt;
}

void MovieReader::readStage(const Json& doc) {
    Fields top(doc);
    const Json* stageValue = top.find("stage");
    if (!stageValue) return;
    if (!stageValue->is_object()) {
        problem("stage: " + describe(*stageValue) + ", not an object (ignored)");
        return;
    }
    unknownKeys("stage: ", *stageValue, {"width", "height", "fps"});
    Fields f(*stageValue);
    // number() leaves its target alone on failure, so the value printed as used is the default
    // still standing in m_movie.
    if (!f.number("width", 1, limits::MaxCoordinate, m_movie->width))
        problem("stage: " + f.why() + " (" + numberText(m_movie->width) + " used)");
    if (!f.number("height", 1, limits::MaxCoordinate, m_movie->height))
        problem("stage: " + f.why() + " (" + numberText(m_movie->height) + " used)");
    if (!f.number("fps", 1, limits::MaxFps, m_movie->fps))
        problem("stage: " + f.why() + " (" + numberText(m_movie->fps) + " used)");
}

void MovieReader::readShapes(const Json& doc) {
    Fields top(doc);
    const Json* shapes = top.find("shapes");
    if (!shapes) return;
    if (!shapes->is_object()) {
        problem("shapes: " + describe(*shapes) + ", not an object (ignored)");
        return;
    }
    for (auto it = shapes->begin(); it != shapes->end(); ++it) {
        const std::string& id = it.key();
        if (id.empty()) {
            problem("a shape with an empty id (skipped)");
            continue;
        }
        std::string where = "shape " + inQuotes(id) + ": ";
        // A shape counts as skipped until it has been stored, so no failing branch below has to
        // record it. readPlacement() uses the set to tell a shape that could not be used from one
        // the file does not name.
        m_skippedShapes.insert(id);
        Fields f(it.value());
        const Json* svg = f.find("svg");
        const auto* text = svg ? svg->get_ptr<const std::string*>() : nullptr;
        if (!it.value().is_object()) {
            problem(where + describe(it.value()) + ", not an object (skipped)");
        } else if (!svg) {
            problem(where + "no \"svg\" (skipped)");
        } else if (!text) {
            problem(where + "svg " + describe(*svg) + " is not a string (skipped)");
        } else if (text->size() > limits::MaxSvgBytes) {
            problem(where + "svg of " + std::to_string(text->size()) + " bytes is larger than the limit of " +
                    std::to_string(limits::MaxSvgBytes) + " (skipped)");
        } else {
            std::string error;
            auto art = ShapeArt::fromSvg(*text, &error);
            if (!art) {
                // printable() keeps the parser's message on one line and cuts it at 300 bytes.
                problem(where + printable(error.empty() ? "the SVG document cannot be used" : error, 300, false) +
                        " (skipped)");
            } else {
                unknownKeys(where, it.value(), {"svg"});
                // These lines are only notices: the shape is kept and stored without the images.
                for (const std::string& file : svgImageFiles(*text))
                    problem(where + "an image names the file " + inQuotes(file) + ", which is not drawn (ignored)");
                m_movie->shapes.emplace(id, std::move(art));
                m_skippedShapes.erase(id);
            }
        }
    }
}

void MovieReader::unknownKeys(const std::string& where, const Json& object, std::initializer_list<const char*> known) {
    // Callers may pass a value before checking its type. Staying silent here leaves the complaint
    // to the code that reads it, so it is not made twice.
    if (!object.is_object()) return;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        if (!key.empty() && key.front() == '_') continue;
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
            problem(where + "unknown key " + inQuotes(key) + " (ignored)");
    }
}

}  // namespace reader

// The reader writes straight into result.problems, so lines gathered before an exception are still
// there next to the closing one.
ParseResult parseMovie(const std::string& bytes, const std::string& name) {
    ParseResult result;
    try {
        reader::MovieReader reader(bytes, name, result.problems);
        result.movie = reader.read();
    } catch (...) {
        // Only running out of memory is expected here; whatever it was, the
        // movie is not used and the caller still hears why.
        result.movie.reset();
        // Building this line allocates memory too and may throw in turn; the caller then gets a
        // null movie without the line, but no exception.
        try {
            result.problems.push_back("movie " + reader::printable(name, 300, false) +
                                      ": could not be read (out of memory or an internal error) (not loaded)");
        } catch (...) {
        }
    }
    return result;
}

}  // namespace stage
