/*
 * Checks how the checker judges the texts of a movie: whether they fit their box, repeat a word,
 * stand out from what lies under them and keep clear of pictures. Each test lists a few placements
 * from bottom to top, has them written out as a one-frame movie, runs the whole checker on a
 * temporary app and compares the gaps reported for that one file. The stacking order matters
 * throughout, since what lies under a text decides its contrast and its backing. The contrast
 * formula is also tested directly.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ContentTestSupport.h"
#include "checker/TextLooks.h"
#include "checker/VolumeChecker.h"

using namespace checker;
using content_testing::TempDir;
using Json = nlohmann::json;

namespace {

const char* kMovieFile = "Volume1/Shared/text.movie";

// Pictures drawn about their registration point: a whole-stage backdrop, a disc
// of 24 units (the lesson badge's size) in two colours, a square of 100.
Json shapes() {
    auto svg = [](const std::string& viewBox, const std::string& body) {
        return Json{
            {"svg", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='" + viewBox + "'>" + body + "</svg>"}};
    };
    // The discs reach 26 units from the middle, the radius of 24 plus half of the 4-unit stroke,
    // so the view box of 30 units to each side does not clip them.
    return Json{
        {"backdrop", svg("0 0 1280 720", "<rect width='1280' height='720' fill='#CDEBFF'/>")},
        {"yellowDisc",
         svg("-30 -30 60 60", "<circle r='24' fill='#FFD400' stroke='#3A2E39' stroke-width='4'/>")},
        {"redDisc",
         svg("-30 -30 60 60", "<circle r='24' fill='#E60027' stroke='#3A2E39' stroke-width='4'/>")},
        {"square", svg("-50 -50 100 100", "<rect x='-50' y='-50' width='100' height='100' fill='#94DD2F'/>")},
    };
}

// The format comes in by value and the words are added to that copy, so one constant format can
// serve several texts.
Json text(const std::string& name, const std::string& words, double x, double y, Json format) {
    format["text"] = words;
    return Json{{"name", name}, {"text", format}, {"x", x}, {"y", y}};
}

Json shape(const std::string& name, const std::string& id, double x, double y) {
    return Json{{"name", name}, {"shape", id}, {"x", x}, {"y", y}};
}

// A one-frame movie whose root places each of `places`, bottom to top.
std::string movie(const std::vector<Json>& places) {
    // Each placement gets a layer of its own, and later layers lie above earlier ones. The
    // explicit Json::array calls keep a list of one element a list, where bare braces would leave
    // the library to choose between an array, an object and a plain copy.
    Json layers = Json::array();
    for (const Json& p : places) layers.push_back(Json::array({Json{{"frame", 1}, {"place", p}}}));
    Json m{
        {"format", 2}, {"root", "Root"}, {"symbols", {{"Root", {{"layers", layers}}}}}, {"shapes", shapes()}};
    return m.dump();
}

// The text gaps the checker finds in one movie, loaded and come to rest.
std::vector<std::string> textGaps(const std::string& bytes) {
    TempDir app;
    app.write(kMovieFile, bytes);
    CheckOptions o;
    o.app = app.dir;
    VolumeChecker c(o);
    std::vector<std::string> out;
    // The checker also reports movies the app lacks, such as main.movie, and this temporary app
    // holds a single one, so gaps of other files are dropped.
    for (const Gap& g : c.run())
        if (g.file == kMovieFile) out.push_back(g.text());
    return out;
}

// A box is left, top, width and height relative to the text's position, so this one reaches 100
// units to each side and 30 up and down.
const Json kBox = {{"box", {-100, -30, 200, 60}}, {"size", 40}, {"align", "center"}, {"valign", "middle"}};

}  // namespace

TEST(TextLooks, ContrastRatiosAreThoseOfRelativeLuminance) {
    // White against black is (1 + 0.05) / (0 + 0.05) = 21, the largest ratio there is. The next
    // line swaps the colours and expects the same, so callers need not sort them.
    EXPECT_NEAR(contrastRatio(0xFFFFFF, 0x000000), 21, 1e-9);
    EXPECT_NEAR(contrastRatio(0x000000, 0xFFFFFF), 21, 1e-9);
    EXPECT_NEAR(contrastRatio(0x94DD2F, 0x94DD2F), 1, 1e-9);
    EXPECT_NEAR(contrastRatio(0xFFFFFF, 0xFFD400), 1.43, 0.01);  // white on the palette's yellow
    EXPECT_NEAR(contrastRatio(0xFFFFFF, 0xE60027), 4.78, 0.01);
    EXPECT_NEAR(contrastRatio(0x3A2E39, 0xFFD400), 9.0, 0.01);  // ink on it
    EXPECT_NEAR(contrastRatio(0x3A2E39, 0xE60027), 2.7, 0.01);  // ink on red is too dark
}

// The two "Rainy day" cases differ in valign alone. Letters 55 units high would fit a box of 76 by
// height, yet they are cut off with the default alignment and not when centred, so the check goes
// by where the letters land and not just by how tall they are.
TEST(TextLooks, ATextThatDoesNotFitItsBoxIsNamedWithItsMovieFieldAndText) {
    struct Case {
        const char* what;
        std::string words;
        Json format;
        std::vector<std::string> said;  // parts of the one gap; none when the text fits
    } cases[] = {
        {"fits", "Paint", kBox, {}},
        {"one line wider than its box",
         "Art Room",
         {{"box", {-30, -20, 60, 40}}, {"size", 24}, {"wrap", false}},
         {"symbol Root: word: \"Art Room\" is ",
          " units wide at size 24 in a box 60 wide (one line: wrap=false)"}},
        {"wrapped to more lines than the box holds",
         "Art Room",
         {{"box", {-45, -20, 90, 40}}, {"size", 24}},
         {"symbol Root: word: \"Art Room\" takes 2 lines, ",
          "in a box 40 high: the lines that do not fit are cut off"}},
        {"descenders below the box",
         "Rainy day",
         {{"box", {-200, -38, 400, 76}}, {"size", 54}},
         {"symbol Root: word: \"Rainy day\" is 55 units high at size 54, in a box 76 high: it is cut off"}},
        {"the same, centred in the box's height",
         "Rainy day",
         {{"box", {-200, -38, 400, 76}}, {"size", 54}, {"valign", "middle"}},
         {}},
        {"a word longer than a line",
         "basket",
         {{"box", {-40, -100, 80, 200}}, {"size", 40}},
         {"symbol Root: word: \"basket\" breaks the word \"basket\" across two lines at size 40 in a box 80 "
          "wide"}},
    };
    for (const Case& c : cases) {
        // The backdrop covers the whole stage, which gives the letters a backing everywhere and
        // leaves the fit as the one thing to report.
        auto gaps =
            textGaps(movie({shape("bg", "backdrop", 0, 0), text("word", c.words, 640, 300, c.format)}));
        if (c.said.empty()) {
            EXPECT_TRUE(gaps.empty()) << c.what << ":\n" << content_testing::joined(gaps);
            continue;
        }
        // Exactly one gap, so a second complaint about the same text fails the case too. The
        // assertion also has to come before gaps[0] is read, as the list may be empty.
        ASSERT_EQ(gaps.size(), 1u) << c.what << ":\n" << content_testing::joined(gaps);
        // Searching backwards from position 0 can match nowhere but at the very start, so this
        // asks whether the gap begins with the movie's path.
        EXPECT_EQ(gaps[0].rfind(std::string(kMovieFile) + ": ", 0), 0u) << gaps[0];
        EXPECT_TRUE(content_testing::anyLineHas(gaps, c.said)) << c.what << ": " << gaps[0];
    }
}

TEST(TextLooks, ATextWithAWordTwiceOrAnArticleBeforeAnArticleIsNamed) {
    struct Case {
        std::string words;
        std::string pair;  // empty: no gap
    } cases[] = {
        {"Paint the the sun", "the the"},
        {"Look at a the kite", "a the"},
        {"Fruit Fruit basket", "Fruit Fruit"},
        {"Beep, beep!", ""},          // a meant repetition, with a comma
        {"Little\nlittle fish", ""},  // on two lines a reader sees them apart
        {"Sun and clouds", ""},
    };
    for (const Case& c : cases) {
        // The longest text here has 18 characters, at most 540 units even at a full 30 units each,
        // so nothing wraps in a box 600 wide and a gap can come from the words alone.
        const Json wide = {{"box", {-300, -60, 600, 120}}, {"size", 30}};
        auto gaps = textGaps(movie({shape("bg", "backdrop", 0, 0), text("title", c.words, 640, 300, wide)}));
        if (c.pair.empty()) {
            EXPECT_TRUE(gaps.empty()) << c.words << ":\n" << content_testing::joined(gaps);
            continue;
        }
        EXPECT_TRUE(content_testing::anyLineHas(
            gaps, {"symbol Root: title: ",
                   "has \"" + c.pair + "\" (a word twice, or an article before an article)"}))
            << c.words << ":\n"
            << content_testing::joined(gaps);
    }
}

TEST(TextLooks, ANumberMustReadAgainstTheDiscUnderIt) {
    // The corners of this box lie 30 units from its middle (24 across, 18 down), outside the
    // disc's 26. The gap expected below still speaks of 100% of the letters on the disc, so the
    // letters are measured and not the box.
    const Json number = {
        {"box", {-24, -18, 48, 36}}, {"size", 24}, {"align", "center"}, {"valign", "middle"}};
    auto on = [&](const char* disc, const char* colour) {
        Json format = number;
        format["color"] = colour;
        return textGaps(movie({shape("bg", "backdrop", 0, 0), shape("badge", disc, 300, 300),
                               text("number", "7", 300, 300, format)}));
    };
    auto whiteOnYellow = on("yellowDisc", "#FFFFFF");
    // White on this yellow has a ratio of 1.43, shown as 1.4 and below the 3:1 a text needs. Dark
    // ink on the yellow (9.0) and white on the red (4.78) are above it and give no gap.
    ASSERT_EQ(whiteOnYellow.size(), 1u) << content_testing::joined(whiteOnYellow);
    EXPECT_EQ(whiteOnYellow[0],
              std::string(kMovieFile) +
                  ": number: \"7\" in #FFFFFF on #FFD400: contrast 1.4:1 under 100% of its letters, "
                  "where a text needs at least 3:1 against what lies under it");
    // What follows the << is evaluated when the check fails and not otherwise, so the second
    // checker run costs nothing in a passing test.
    EXPECT_TRUE(on("yellowDisc", "#3A2E39").empty()) << content_testing::joined(on("yellowDisc", "#3A2E39"));
    EXPECT_TRUE(on("redDisc", "#FFFFFF").empty()) << content_testing::joined(on("redDisc", "#FFFFFF"));

    // What is painted over the text does not count: a yellow disc above white letters
    // hides them, but the letters are judged on the red one beneath.
    Json white = number;
    white["color"] = "#FFFFFF";
    auto covered =
        textGaps(movie({shape("bg", "backdrop", 0, 0), shape("badge", "redDisc", 300, 300),
                        text("number", "7", 300, 300, white), shape("cover", "yellowDisc", 300, 300)}));
    EXPECT_TRUE(covered.empty()) << content_testing::joined(covered);
}

TEST(TextLooks, ATextStandsClearOfThePicturesOverItsBacking) {
    // The hero square is drawn below the title but above the backdrop. The backdrop is the title's
    // backing, so the square counts as a picture the letters must keep away from.
    const Json title = {
        {"box", {-200, -38, 400, 76}}, {"size", 54}, {"align", "center"}, {"valign", "middle"}};
    auto withSquareAt = [&](double y) {
        return textGaps(movie({shape("bg", "backdrop", 0, 0), shape("hero", "square", 640, y),
                               text("title", "Fruit basket", 640, 60, title)}));
    };
    // The letters end near y 82; the square's top is 50 above its middle.
    auto touching = withSquareAt(140);
    // With its middle at 140 the square starts at 90, about 8 units below the letters and so
    // within the 12 that must stay free.
    ASSERT_EQ(touching.size(), 1u) << content_testing::joined(touching);
    EXPECT_EQ(touching[0],
              std::string(kMovieFile) +
                  ": title: \"Fruit basket\" has hero within 12 units of its letters: a text stands "
                  "clear of the pictures, on its backing bg");
    EXPECT_EQ(withSquareAt(120).size(), 1u);  // over the letters themselves
    // Here the square starts at 110, some 28 units below the letters.
    auto clear = withSquareAt(160);
    EXPECT_TRUE(clear.empty()) << content_testing::joined(clear);

    // A number on a badge that hangs over a card's corner: the card is under the
    // badge, not over it, so it may come as near as it likes.
    const Json number = {{"box", {-24, -18, 48, 36}},
                         {"size", 24},
                         {"align", "center"},
                         {"valign", "middle"},
                         {"color", "#FFFFFF"}};
    // The card spans 250 to 350 and the badge 319 to 371 both ways, so the card's corner passes
    // beneath the badge. The badge is the number's backing, and what lies under a backing is not
    // held against the text.
    auto onBadge =
        textGaps(movie({shape("bg", "backdrop", 0, 0), shape("card", "square", 300, 300),
                        shape("badge", "redDisc", 345, 345), text("number", "10", 345, 345, number)}));
    EXPECT_TRUE(onBadge.empty()) << content_testing::joined(onBadge);

    // A text wider than its badge runs off it.
    Json wide = number;
    // The box is wide enough for all six digits, so the fit is not at fault; the disc, 52 units
    // across, is too narrow for them. There is no backdrop in this movie, so the digits beyond the
    // disc lie on the bare stage. The dark ink keeps the contrast on yellow from adding a gap.
    wide["box"] = {-60, -18, 120, 36};
    wide["color"] = "#3A2E39";
    auto offBadge =
        textGaps(movie({shape("badge", "yellowDisc", 300, 300), text("number", "123456", 300, 300, wide)}));
    EXPECT_TRUE(content_testing::anyLineHas(offBadge, {"number: \"123456\" runs off its backing badge (",
                                                       "% of its letters lie on the bare stage)"}))
        << content_testing::joined(offBadge);
}

TEST(TextLooks, WithoutLooksOnlyWhatTheMovieDefinesIsChecked) {
    // Read only, not shown: the fit and the words are checked, the pictures are not.
    TempDir app;
    app.write(kMovieFile, movie({shape("badge", "yellowDisc", 300, 300),
                                 text("number", "the the", 300, 300,
                                      {{"box", {-24, -18, 48, 36}}, {"size", 24}, {"color", "#FFFFFF"}})}));
    CheckOptions o;
    o.app = app.dir;
    // On by default, as the tests above get their contrast gaps without setting it. White on
    // yellow would be a third gap here if the movie were shown.
    o.checkButtons = false;
    VolumeChecker c(o);
    std::vector<std::string> gaps;
    for (const Gap& g : c.run())
        if (g.file == kMovieFile) gaps.push_back(g.what);
    // In a box 48 wide the two words wrap onto separate lines and still count as a pair, unlike
    // words parted by a line break in the text itself.
    ASSERT_EQ(gaps.size(), 2u) << content_testing::joined(gaps);
    EXPECT_TRUE(content_testing::anyLineHas(gaps, {"has \"the the\""}));
    EXPECT_TRUE(content_testing::anyLineHas(gaps, {"takes 2 lines"}));
}
