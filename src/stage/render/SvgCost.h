#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace stage {

// What drawing an SVG document could cost, read from its text before the SVG
// library sees it: the library draws what it is given, so a small document can
// take a frame for seconds (elements drawn again and again through <use>) or
// hold a gigabyte (an embedded picture of a huge size). No art of the volume
// comes near these bounds.
namespace svg_limits {
inline constexpr std::size_t MaxElements = 100000;
// Elements as drawn, each <use> counting what it draws.
inline constexpr std::size_t MaxDrawnElements = 200000;
// Pixels of one embedded picture (a data: address of a PNG, JPEG or GIF).
inline constexpr std::size_t MaxImagePixels = 4096 * 4096;
}  // namespace svg_limits

// Why the document is refused, or nothing. Documents that declare entities
// are refused too: art has no use for them, and they multiply text.
std::optional<std::string> svgCostProblem(const std::string& svg);

// The files that the images of a document name: every href of an <image> that
// is not a data: address. Art is drawn without them (its document is read
// from memory, with no folder to find files in).
std::vector<std::string> svgImageFiles(const std::string& svg);

}  // namespace stage
