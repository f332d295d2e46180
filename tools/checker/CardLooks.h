#pragma once

#include <string>
#include <vector>

namespace stage {
class Node;
}

namespace checker {

// How the pictures on cards look: a picture a child can tell apart from its
// card, on a card that stands out from what it lies on, inside the card's disc.
//
// A card is a clip with a child named `card` (the plate it is drawn on). Its
// picture is its child `pic`; a card named with a number (`btn3`) whose picture
// is drawn elsewhere, so that the pressed look of the card leaves the picture
// as it is, takes the node `pic3` of the same movie. Each card and its picture
// are rendered on their own with the runtime's renderer, at rest and at every
// frame where the clips that hold them stop, and judged by their pixels:
//
// - Contrast of picture and card: the picture's main colours (those covering
//   at least MainShare of its pixels, leaving out the ink of outlines) each
//   differ from every main colour of the card (its fill, its disc) by at least
//   SameColour, a CIE76 colour difference in Lab.
// - Contrast of card and backdrop: the card's own colour (its largest) differs
//   by SameColour from every main colour of what lies in a band round it,
//   drawn without the card.
// - A picture past its card's disc: the disc is the area of one colour round
//   the card's middle (up to the first outline; the whole face of a card that
//   has no disc). At most PastShare of the picture's pixels lie farther than
//   DiscSlack past it.
struct CardLooks {
    static constexpr double SameColour = 20;     // delta E below which two colours read as one to a child
    static constexpr double MainShare = 0.25;    // of a picture's or card's pixels, outlines left out
    static constexpr double DiscSlack = 8;       // card-art units (the card drawn 224 wide) past the disc's edge
    static constexpr double PastShare = 0.005;   // of the picture's pixels

    struct Problem {
        std::string object;  // the card's path in the movie, with the frame when not at rest
        std::string what;
    };

    // Judges every visible card below `root` (a movie's root, shown and come to rest).
    // Frames are shown for the judging and put back as they were.
    static std::vector<Problem> judge(stage::Node& root);
};

}  // namespace checker
