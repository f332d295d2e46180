#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VolumeChecker.h"
#include "stage/movie/MovieData.h"

namespace stage {
class Fonts;
class Node;
class Renderer;
}  // namespace stage

namespace checker {

// The least contrast between a text's colour and the colour under its letters
// (relative luminance, as (lighter + 0.05) / (darker + 0.05)).
inline constexpr double MinTextContrast = 3.0;

// The contrast ratio of two colours 0xRRGGBB: 1 for the same colour, 21 for
// black and white.
double contrastRatio(unsigned rgb, unsigned other);

// The looks of a movie's text, laid out and drawn by the runtime's own fonts:
// - every text it defines (on any frame) and every text shown at rest fits its
//   box: no line is cut off at its edges, no word is broken across two lines;
// - no text holds a word twice or an article before an article ("the the");
// - a text shown at rest stands on one picture, its backing (the picture under
//   most of its letters: a badge, a plate, the backdrop): its letters do not run
//   off it, and no picture painted over the backing comes within 12 units of them
//   (pictures under the backing, such as the card a badge hangs on, may);
// - its letters read against what lies under them: at least MinTextContrast
//   for nine in ten of their pixels.
class TextLooks {
public:
    TextLooks();
    ~TextLooks();
    TextLooks(const TextLooks&) = delete;
    TextLooks& operator=(const TextLooks&) = delete;

    // `shown` is the movie's root loaded on a stage and come to rest, or null
    // when only what the movie defines is to be checked. Shown nodes may be
    // hidden for a moment while the checks draw what lies under a text; each
    // is given back its visibility.
    std::vector<Gap> check(const std::string& movie, const stage::MovieData& data, stage::Node* shown);

private:
    struct Shown;

    void checkWords(const std::string& movie, const std::string& object, const std::string& text);
    void checkFit(const std::string& movie, const std::string& object, const stage::TextDef& def);
    void checkShown(const std::string& movie, stage::Node& shown);
    bool drawLetters(Shown& s, const stage::TextDef& def) const;
    void checkBacking(const std::string& movie, const Shown& s);
    void checkContrast(const std::string& movie, const Shown& s, stage::Node& root);

    std::shared_ptr<stage::Fonts> m_fonts;
    std::unique_ptr<stage::Renderer> m_renderer;
    std::vector<Gap> m_gaps;
    std::set<std::string> m_defined;  // the texts of the movie's definitions, as laid out
};

}  // namespace checker
