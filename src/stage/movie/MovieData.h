#pragma once

// movie/: movie files. MovieData is a movie as read (immutable definitions that
// clips play from); the reader (MovieReader*.cpp) turns a file's bytes into it,
// MovieLoader loads one into the tree off the main thread, MainMovie starts the
// program's first, and the class registry binds content classes to symbols.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "stage/scene/Geometry.h"

namespace stage {

class ShapeArt;

// The version of the movie format that this program reads and its tools write.
inline constexpr int MovieFormatVersion = 2;

// The parsed, immutable contents of one movie file. Instances (clips) refer to
// these definitions and keep their own playback state.

enum class Ease { None, Linear, In, Out, InOut };
enum class TextAlign { Left, Center, Right };
// Where the lines sit in a box's height. Middle centres the span from the top of
// the first line's capitals to the last line's baseline, so that digits and
// capitals look centred whatever the font's ascent and descent.
enum class TextVAlign { Top, Middle, Bottom };
enum class PlaceKind { Symbol, Shape, Text };

struct TextDef {
    std::string text;
    std::string font = "Andika";
    double size = 28;
    unsigned color = 0x3A2E39;  // 0xRRGGBB
    Rect box = Rect::make(0, 0, 200, 40);
    TextAlign align = TextAlign::Left;
    TextVAlign valign = TextVAlign::Top;
    bool bold = false;
    bool wrap = true;
};

// What a keyframe puts on its layer.
struct Placement {
    std::string name;
    PlaceKind kind = PlaceKind::Symbol;
    std::string ref;  // symbol or shape id
    TextDef text;     // for PlaceKind::Text
    double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, alpha = 1;
    bool visible = true;
    ColorSetting color;
    std::vector<Glow> effects;
    bool takesPointer = true;
    bool childrenTakePointer = true;
    Ease tween = Ease::None;  // towards the layer's next keyframe
};

struct Keyframe {
    int frame = 1;
    bool empty = false;  // the layer places nothing from this frame on
    Placement place;
};

struct Layer {
    std::string name;
    std::vector<Keyframe> keys;  // ascending frames, first at frame >= 1
};

struct FrameAction {
    enum class Kind { Stop, Play, ShowFrame, PlayFrom };
    Kind kind = Kind::Stop;
    int frame = 0;      // target frame, when no label is given
    std::string label;  // target label
};

struct SymbolDef {
    std::string id;
    std::string className;  // bound through the class registry when not empty
    int variant = 0;
    int frames = 1;
    std::map<std::string, int> labels;
    std::map<int, std::vector<FrameAction>> actions;
    std::map<int, std::vector<std::string>> sounds;  // paths relative to the movie's folder
    std::vector<Layer> layers;                        // bottom to top
};

struct MovieData {
    int format = MovieFormatVersion;
    double width = 1280;
    double height = 720;
    double fps = 60;
    std::string root;  // the id of the root symbol
    std::unordered_map<std::string, SymbolDef> symbols;
    std::unordered_map<std::string, std::shared_ptr<const ShapeArt>> shapes;
    std::string path;  // as it was loaded, relative to the application folder
    std::string dir;   // the folder of `path`, ending in '/', or empty

    const SymbolDef* symbol(const std::string& id) const {
        auto it = symbols.find(id);
        return it == symbols.end() ? nullptr : &it->second;
    }
    std::shared_ptr<const ShapeArt> shape(const std::string& id) const {
        auto it = shapes.find(id);
        return it == shapes.end() ? nullptr : it->second;
    }
};

// Limits that keep an untrusted movie file from exhausting the program.
namespace limits {
inline constexpr std::size_t MaxFileBytes = 64u << 20;
inline constexpr int MaxJsonDepth = 64;
inline constexpr std::size_t MaxSymbols = 10000;
inline constexpr std::size_t MaxShapes = 10000;
inline constexpr int MaxFrames = 100000;
inline constexpr std::size_t MaxLayers = 1000;
inline constexpr std::size_t MaxKeyframes = 100000;
inline constexpr std::size_t MaxSvgBytes = 4u << 20;
inline constexpr std::size_t MaxTextBytes = 64u << 10;
inline constexpr double MaxCoordinate = 1e6;
inline constexpr int MaxNesting = 32;  // clips inside clips, when instantiating
// Also used by the movie reader (docs/movie-format.md lists every bound).
inline constexpr std::size_t MaxJsonValues = 4000000;  // counted before the document tree is built
inline constexpr double MaxScale = 1000;               // absolute value of scaleX and scaleY
inline constexpr double MaxFps = 240;
inline constexpr std::size_t MaxEffects = 16;          // per placement
inline constexpr std::size_t MaxProblemLines = 100;    // per movie, then one line counts the rest
}  // namespace limits

struct ParseResult {
    std::shared_ptr<const MovieData> movie;  // null when the file cannot be used at all
    std::vector<std::string> problems;       // one line each, for the debug trace
};

// Reads a movie file's bytes. Total: never throws, never crashes on any input.
// `name` is used in the problem lines (the path as it was asked for).
ParseResult parseMovie(const std::string& bytes, const std::string& name);

}  // namespace stage
