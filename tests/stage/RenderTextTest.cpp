/*
 * Checks text drawing by rendering real text fields to an in-memory canvas and measuring the
 * pixels, so most expectations are positions, sizes and counts with some slack rather than stored
 * images. The usual path is textIn for a definition, a test's own changes to it, then draw, which
 * builds a one-field scene, renders it and returns a Drawn summary. Tests about caching and font
 * reports instead keep one Renderer across several render calls, because the counts and trace
 * lines they check build up over those calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RenderSupport.h"
#include "stage/render/Fonts.h"
#include "stage/render/Renderer.h"
#include "stage/scene/Clip.h"
#include "stage/scene/TextField.h"
#include "stage/scene/Trace.h"

using namespace stage;
using render_support::Canvas;
using render_support::Rgba;

namespace {

// The channel sum lets both text colours used here pass: 0x202020 sums to 96 and the red 0xC02020
// to 256, both under 300. Faint edge pixels fail on alpha.
bool isDark(Rgba c) { return c.a > 128 && c.r + c.g + c.b < 300; }

// Sets only what most tests share. Wrapping, vertical alignment, boldness and font name stay at
// TextDef's defaults until a test changes them on the returned copy.
TextDef textIn(Rect box, std::string text, TextAlign align = TextAlign::Left) {
    TextDef d;
    d.text = std::move(text);
    d.box = box;
    d.size = 24;
    d.color = 0x202020;
    d.align = align;
    return d;
}

struct Drawn {
    Rect ink;      // every pixel with any alpha
    int dark = 0;  // pixels inside the box
    // Counts a pixel of any alpha, unlike dark, so even a faint edge spilling over the box is
    // caught.
    int outside = 0;
};

// Without a renderer each call gets a new one, so nothing is carried over between draws; pass one
// to keep its state. A canvas given in keep is used at the size it has, so the caller must make it
// fit the scale, while the local one is 400 by 200 times the scale.
Drawn draw(const TextDef& def, double scale = 1, Renderer* renderer = nullptr, Canvas* keep = nullptr) {
    auto root = std::make_shared<Clip>();
    root->addChild(std::make_shared<TextField>(def));
    Canvas local(static_cast<int>(400 * scale), static_cast<int>(200 * scale));
    Canvas& canvas = keep ? *keep : local;
    Renderer own;
    (renderer ? *renderer : own).render(canvas.cr(), *root, scale);
    Drawn d;
    d.ink = canvas.inkBox(0);
    // The definition is in unscaled units and the canvas in pixels, so the box is scaled before
    // comparing: at scale 2 a box at x 20, 300 wide, covers pixels 40 to 639.
    Rect box =
        Rect::make(def.box.x * scale, def.box.y * scale, def.box.width * scale, def.box.height * scale);
    // Used here only to visit the pixels: the tallies go into d, and the false result leaves
    // count's own total unused.
    canvas.count([&](int x, int y, Rgba c) {
        bool in = x >= box.x && y >= box.y && x < box.right() && y < box.bottom();
        if (c.a > 0 && !in) ++d.outside;
        if (isDark(c) && in) ++d.dark;
        return false;
    });
    return d;
}

}  // namespace

TEST(RenderTextTest, DarkPixelsInsideTheBoxOnly) {
    // Far more text than the box holds: what does not fit is cut at the box.
    TextDef def = textIn(Rect::make(40, 30, 200, 70),
                         "Once upon a time a little bird painted the sky blue, the grass green and the sun "
                         "yellow, and then it painted everything again.");
    Canvas canvas(400, 200);
    Drawn d = draw(def, 1, nullptr, &canvas);
    canvas.save("text-box");
    EXPECT_GT(d.dark, 400);
    EXPECT_EQ(d.outside, 0);
    EXPECT_GE(d.ink.x, 40);
    EXPECT_LE(d.ink.right(), 240);
    // The box ends at y 100, so ink must come within five pixels of its foot.
    EXPECT_GT(d.ink.bottom(), 95);  // it fills the box down to the cut
}

TEST(RenderTextTest, AlignmentPlacesTheLineInTheBox) {
    Rect box = Rect::make(20, 20, 360, 40);
    // Alignment has to hold for wrapped and unwrapped text alike; the flag is streamed into each
    // failure message.
    for (bool wrap : {true, false}) {
        TextDef left = textIn(box, "Paint!", TextAlign::Left);
        left.wrap = wrap;
        TextDef centre = left, right = left;
        centre.align = TextAlign::Center;
        right.align = TextAlign::Right;
        Drawn l = draw(left), c = draw(centre), r = draw(right);
        EXPECT_LT(l.ink.x, 30) << wrap;
        // The box runs from x 20 to 380, so its middle is 200.
        EXPECT_NEAR(c.ink.x + c.ink.width / 2, 200, 6) << wrap;
        EXPECT_GT(r.ink.right(), 370) << wrap;
        // Alignment may move the line but not change its width.
        EXPECT_NEAR(l.ink.width, r.ink.width, 1) << wrap;
    }
}

TEST(RenderTextTest, MiddleCentresCapitalsAndDigitsWhateverTheFontsAscentAndDescent) {
    // The volume's font has a tall ascent and a deep descent: a line placed from the
    // box's top sits low. Middle puts the capitals' and digits' middle at the box's.
    struct Case {
        const char* text;
        double size;
        Rect box;
    } cases[] = {
        {"7", 28, Rect::make(170, 80, 60, 40)},      {"10", 46, Rect::make(160, 70, 80, 60)},
        {"1-2", 38, Rect::make(130, 74, 140, 52)},   {"HI", 84, Rect::make(140, 50, 120, 100)},
        {"1\n2", 30, Rect::make(150, 40, 100, 120)},  // two lines: the span of both
    };
    for (const Case& c : cases) {
        TextDef def = textIn(c.box, c.text, TextAlign::Center);
        def.size = c.size;
        def.valign = TextVAlign::Middle;
        Drawn d = draw(def);
        const double threshold = 0.75;  // anti-aliased edges, and the digits' round overshoot
        // For "7" the box starts at y 80 and is 40 high, so the ink's middle must lie between
        // 99.25 and 100.75.
        EXPECT_NEAR(d.ink.y + d.ink.height / 2, c.box.y + c.box.height / 2, threshold) << c.text;
        EXPECT_NEAR(d.ink.x + d.ink.width / 2, c.box.x + c.box.width / 2, 1.5) << c.text;
        EXPECT_EQ(d.outside, 0) << c.text;
        // The same text placed from the top is visibly off the middle.
        def.valign = TextVAlign::Top;
        Drawn top = draw(def);
        EXPECT_GT(std::abs(top.ink.y + top.ink.height / 2 - (c.box.y + c.box.height / 2)), 2) << c.text;
    }
}

TEST(RenderTextTest, BottomPutsTheLastLineOnTheBoxsFoot) {
    Rect box = Rect::make(20, 20, 360, 160);
    TextDef top = textIn(box, "Paint the sky");
    TextDef bottom = top;
    bottom.valign = TextVAlign::Bottom;
    Drawn t = draw(top), b = draw(bottom);
    EXPECT_LT(t.ink.y, 40);
    // The box spans y 20 to 180, so this ink starts in its lowest 50 pixels, while the top-aligned
    // line starts in its first 20.
    EXPECT_GT(b.ink.y, 130);
    EXPECT_LE(b.ink.bottom(), box.bottom());
    EXPECT_NEAR(b.ink.height, t.ink.height, 1);
    // Its ink is where the layout says it is.
    Fonts fonts;
    // The layout's answer can be compared with pixels directly because the drawing was made at
    // scale 1.
    Rect ink = fonts.inkExtents(bottom);
    EXPECT_NEAR(ink.y, b.ink.y, 1.5);
    EXPECT_NEAR(ink.bottom(), b.ink.bottom(), 1.5);
}

TEST(RenderTextTest, WrappingBreaksLinesToTheBoxWidth) {
    TextDef wrapped = textIn(Rect::make(10, 10, 160, 180), "red green blue yellow purple orange");
    TextDef single = wrapped;
    single.wrap = false;
    Drawn w = draw(wrapped), s = draw(single);
    EXPECT_GT(w.ink.height, 2 * s.ink.height);
    EXPECT_LE(w.ink.right(), 170);
    EXPECT_GE(s.ink.right(), 169);  // one line, cut at the box
}

TEST(RenderTextTest, LayoutIsTheSameAtEveryScale) {
    TextDef def = textIn(Rect::make(20, 20, 300, 120), "The same words wrap the same way at any size.");
    // If the wrapping differed between scales, the height would change by a whole line, far more
    // than the tolerance of 4 pixels.
    Drawn one = draw(def, 1), two = draw(def, 2), odd = draw(def, 1.5);
    EXPECT_NEAR(two.ink.x, one.ink.x * 2, 3);
    EXPECT_NEAR(two.ink.width, one.ink.width * 2, 4);
    EXPECT_NEAR(two.ink.height, one.ink.height * 2, 4);
    EXPECT_NEAR(odd.ink.width, one.ink.width * 1.5, 4);
    EXPECT_NEAR(odd.ink.height, one.ink.height * 1.5, 4);
}

TEST(RenderTextTest, ColourSizeAndBoldAreUsed) {
    TextDef def = textIn(Rect::make(10, 10, 380, 100), "Mm");
    def.color = 0xC02020;
    def.size = 40;
    Canvas canvas(400, 200);
    draw(def, 1, nullptr, &canvas);
    // Full alpha leaves out the blended edges, so only solid glyph interiors are tested against
    // the colour's 192, 32, 32.
    int redPixels =
        canvas.count([](int, int, Rgba c) { return c.a == 255 && c.r > 180 && c.g < 50 && c.b < 50; });
    EXPECT_GT(redPixels, 200);

    TextDef small = def, bold = def;
    small.size = 20;
    bold.bold = true;
    Drawn big = draw(def), little = draw(small), heavy = draw(bold);
    EXPECT_NEAR(little.ink.height * 2, big.ink.height, 4);
    // The red text still counts as dark under isDark, so the heavier strokes show as at least 15
    // percent more pixels.
    EXPECT_GT(heavy.dark, big.dark * 1.15);
}

TEST(RenderTextTest, ChangedTextIsDrawnAgain) {
    auto root = std::make_shared<Clip>();
    auto field = std::make_shared<TextField>(textIn(Rect::make(10, 10, 300, 60), "one"));
    root->addChild(field);
    Renderer renderer;
    Canvas a(400, 100), b(400, 100), c(400, 100);
    renderer.render(a.cr(), *root, 1);
    renderer.render(b.cr(), *root, 1);
    // Two renders of an unchanged field share one raster, so the second must come from the
    // renderer's cache.
    EXPECT_EQ(renderer.stats().textRasters, 1u);
    field->setText("one two three");
    renderer.render(c.cr(), *root, 1);
    EXPECT_EQ(renderer.stats().textRasters, 2u);
    EXPECT_GT(c.inkBox().width, a.inkBox().width * 2);
    field->setX(40);  // a move keeps the raster
    renderer.render(c.cr(), *root, 1);
    EXPECT_EQ(renderer.stats().textRasters, 2u);
    field->setText("");
    // A new canvas is needed, so that ink from earlier renders can't be mistaken for output of the
    // emptied field.
    Canvas empty(400, 100);
    renderer.render(empty.cr(), *root, 1);
    EXPECT_TRUE(empty.inkBox().empty());
}

TEST(RenderTextTest, TheVolumeFontIsFoundAndAMissingOneIsReportedOnce) {
    Fonts fonts;
    EXPECT_TRUE(fonts.privateFont()) << fonts.error();
    EXPECT_EQ(fonts.family(), "Andika");

    Trace trace;
    trace.setCapture(true);
    trace.setEcho(false);
    auto missing = std::make_shared<Fonts>("/nonexistent-font-folder");
    EXPECT_FALSE(missing->privateFont());
    EXPECT_NE(missing->error().find("/nonexistent-font-folder"), std::string::npos);
    Renderer renderer(&trace, missing);
    auto root = std::make_shared<Clip>();
    root->addChild(std::make_shared<TextField>(textIn(Rect::make(10, 10, 300, 60), "still drawn")));
    Canvas canvas(400, 100);
    renderer.render(canvas.cr(), *root, 1);
    // A second render at another scale gives the renderer a chance to repeat its report; the
    // single trace line below shows that it doesn't.
    renderer.render(canvas.cr(), *root, 2);
    EXPECT_FALSE(canvas.inkBox().empty());
    // ASSERT stops the test here if the count is wrong, before lines()[0] could index an empty
    // list.
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_NE(trace.lines()[0].find("system fonts"), std::string::npos);
}

TEST(RenderTextTest, AFieldAskingForAnotherFontIsReportedOnceForItsMovie) {
    Trace trace;
    trace.setCapture(true);
    trace.setEcho(false);
    Renderer renderer(&trace);
    auto movie = std::make_shared<MovieInstance>();
    auto data = std::make_shared<MovieData>();
    data->path = "Volume1/lession2/tanmi1.movie";
    movie->data = data;
    // Ties the root clip to the movie, whose data path is what the report names.
    ClipInit init{movie, nullptr, 0};
    auto root = std::make_shared<Clip>(init);
    TextDef asked = textIn(Rect::make(10, 10, 300, 60), "in the volume's font");
    asked.font = "Nowhere Sans";
    // Both fields ask for the same unavailable font, but only "title", added first, appears in the
    // report.
    for (const char* name : {"title", "caption"}) {
        auto field = std::make_shared<TextField>(asked);
        field->setName(name);
        root->addChild(field);
    }
    root->addChild(std::make_shared<TextField>(textIn(Rect::make(10, 80, 300, 60), "Andika as asked")));
    Canvas canvas(400, 200);
    renderer.render(canvas.cr(), *root, 1);
    renderer.render(canvas.cr(), *root, 2);
    EXPECT_FALSE(canvas.inkBox().empty());
    // Comparing the whole list also proves that "caption", the field with no font request and the
    // second render add no lines.
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"movie Volume1/lession2/tanmi1.movie: text field \"title\": font "
                                                      "\"Nowhere Sans\" is not available (Andika is used)"});
}

TEST(RenderTextTest, FontsMadeAheadDrawTheSameText) {
    TextDef def = textIn(Rect::make(20, 20, 360, 120), "A paintbrush, a pot of glue and ribbons");
    Canvas inTurn(400, 200), ahead(400, 200);
    Renderer plain;
    draw(def, 1, &plain, &inTurn);
    Renderer early;
    early.prepareFonts();
    early.prepareFonts();  // once is enough; again changes nothing
    draw(def, 1, &early, &ahead);
    // Draws once more with the same renderer, this time on a fresh local canvas, so the text must
    // also come out on reuse.
    EXPECT_GT(draw(def, 1, &early).dark, 0);
    EXPECT_EQ(ahead.differences(inTurn), 0);
    EXPECT_TRUE(early.fonts().privateFont());
}

TEST(RenderTextTest, BrokenTextDoesNotStopDrawing) {
    std::string broken = "ab\xC3";  // cut inside a character
    // The bytes FF and FE never occur in valid UTF-8, so the string is bad in two ways; the "ab"
    // before them must still leave dark pixels.
    broken += std::string("\xFF\xFE", 2);
    TextDef def = textIn(Rect::make(10, 10, 300, 60), broken);
    Drawn d = draw(def);
    EXPECT_GT(d.dark, 10);
    TextDef tiny = textIn(Rect::make(10, 10, 300, 60), "x");
    tiny.size = -5;
    // Nothing is checked about the picture: a negative size only has to get through rendering.
    draw(tiny);
    TextDef noBox = textIn(Rect::make(10, 10, 0, 0), "x");
    EXPECT_TRUE(draw(noBox).ink.empty());
}
