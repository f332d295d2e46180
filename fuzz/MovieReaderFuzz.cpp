#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MovieInvariants.h"
#include "stage/movie/MovieData.h"

// Feeds arbitrary bytes to the movie reader. Besides crashes and sanitizer
// reports, a result that breaks what the reader promises (a problem line
// missing, a keyframe out of order, a reference to nothing, a number out of
// range) stops the run as a crash, so that the input is kept.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    stage::ParseResult result = stage::parseMovie(bytes, "Volume1/Lesson1/fuzz.movie");
    std::string why = movie_invariants::violation(result);
    if (!why.empty()) {
        std::fprintf(stderr, "movie reader broke a promise: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}

// Byte mutations alone seldom keep a movie valid JSON, so most inputs would
// never get past the syntax check. Most of the time this mutator edits the
// document tree instead: it replaces, copies, removes or renames one node and
// writes the document out again. Inputs that are not JSON get byte mutations.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

using Json = nlohmann::json;

const char* const kWords[] = {
    "format", "stage", "width", "height", "fps", "root", "symbols", "shapes", "svg", "class", "variant", "frames",
    "labels", "actions", "sounds", "layers", "name", "keys", "frame", "place", "symbol", "shape", "text", "x", "y",
    "scaleX", "scaleY", "rotation", "alpha", "visible", "color", "tint", "amount", "multiply", "add", "red", "blue",
    "glow", "effects", "type", "blurX", "strength", "quality", "inner", "knockout", "takesPointer", "childrenTakePointer",
    "tween", "none", "linear", "in", "out", "inout", "font", "size", "box", "align", "left", "center", "right",
    "bold", "wrap", "stop", "play", "showFrame", "playFrom", "#FF8000", "#12345", "1", "2", "01", "0", "",
    "Sounds/a.mp3", "../../a.mp3", "/abs.mp3", "Main", "Kid", "star", "square", "Screen", "Star", "ButtonGo",
};

Json randomScalar(std::minstd_rand& rng) {
    switch (rng() % 12) {
        case 0: return nullptr;
        case 1: return rng() % 2 == 0;
        case 2: return static_cast<int>(rng() % 5) - 1;
        case 3: return static_cast<int>(rng() % 200000) - 100000;
        case 4: return 2.5;
        case 5: return 1e6 + 1;
        case 6: return -1e300;
        case 7: return 18446744073709551615ull;
        case 8: return std::string(rng() % 3 == 0 ? 300 : 3, 'a');
        case 9: return std::string("a\0b", 3);
        default: return kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    }
}

// Copying and walking a document recurse; a mutator that stays shallow cannot
// overflow its stack (the reader itself refuses anything deeper than 64 anyway).
constexpr int MaxTreeDepth = 100;

bool shallow(const std::uint8_t* data, std::size_t size) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxTreeDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

void collect(Json& node, std::vector<Json*>& out) {
    out.push_back(&node);
    if (node.is_structured())
        for (auto& child : node) collect(child, out);
}

bool mutateTree(Json& doc, std::minstd_rand& rng) {
    std::vector<Json*> nodes;
    collect(doc, nodes);
    Json& target = *nodes[rng() % nodes.size()];
    const char* word = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    switch (rng() % 7) {
        case 0:
            target = randomScalar(rng);
            return true;
        case 1: {
            Json copy = *nodes[rng() % nodes.size()];
            target = std::move(copy);
            return true;
        }
        case 2:
            if (target.is_array() && !target.empty()) {
                target.erase(rng() % target.size());
                return true;
            }
            if (target.is_object() && !target.empty()) {
                auto it = target.begin();
                std::advance(it, static_cast<long>(rng() % target.size()));
                target.erase(it);
                return true;
            }
            return false;
        case 3: {
            Json copy = *nodes[rng() % nodes.size()];
            if (target.is_array()) {
                target.push_back(std::move(copy));
                return true;
            }
            if (target.is_object()) {
                target[word] = std::move(copy);
                return true;
            }
            return false;
        }
        case 4:
            if (target.is_object() && !target.empty()) {
                auto it = target.begin();
                std::advance(it, static_cast<long>(rng() % target.size()));
                Json moved = it.value();
                target.erase(it);
                target[word] = std::move(moved);
                return true;
            }
            return false;
        case 5:
            target = rng() % 2 ? Json::array() : Json::object();
            return true;
        default:
            if (target.is_array() || target.is_object()) {
                Json copy = target;
                if (target.is_array())
                    target.push_back(std::move(copy));
                else
                    target[word] = std::move(copy);
                return true;
            }
            return false;
    }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    std::minstd_rand rng(seed);
    if (rng() % 4 != 0 && shallow(data, size)) {
        try {
            Json doc = Json::parse(data, data + size, nullptr, false);
            if (!doc.is_discarded()) {
                bool changed = false;
                for (unsigned n = 1 + rng() % 3; n > 0; --n) changed = mutateTree(doc, rng) || changed;
                std::string out = doc.dump(-1, ' ', false, Json::error_handler_t::replace);
                if (changed && out.size() <= maxSize) {
                    std::memcpy(data, out.data(), out.size());
                    return out.size();
                }
            }
        } catch (...) {
            // Fall through to a byte mutation.
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}
