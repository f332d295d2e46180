#pragma once

#include <filesystem>
#include <string>

namespace framereport {

// The movies the report measures, each written as the main movie of an
// application folder of its own.
enum class BenchMovie {
    Idle,      // a few shapes and a line of text, nothing moving
    Static,    // 150 placed SVG shapes, nothing moving
    Animated,  // the same, with 40 of them tweening and 10 nested animations
    Drawing,   // a drawing board holding 20,000 segments
};

inline constexpr int StaticShapes = 150;
inline constexpr int TweeningShapes = 40;
inline constexpr int NestedAnimations = 10;
inline constexpr int DrawingSegments = 20000;

// SVG art of the kind the volume draws (bold outlines, flat fills, a few
// curves), 80 units square round its registration point; index below benchArtCount().
int benchArtCount();
const char* benchArt(int index);

const char* benchMovieName(BenchMovie movie);
std::string benchMovieJson(BenchMovie movie);
// Writes <folder>/main.movie; false with the reason when it cannot.
bool writeBenchApp(BenchMovie movie, const std::filesystem::path& folder, std::string& error);

}  // namespace framereport
