#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "builder/ArtLibrary.h"
#include "stage/render/ShapeArt.h"

using namespace builder;
using content_testing::anyLineHas;
using content_testing::joined;

namespace {

// Member order matters: art is built from tmp and diag, so both must be declared before it. The
// pictures are written in the constructor body, after art exists, so the tests rely on files being
// found that were not there when the library was constructed.
struct ArtFixture {
    content_testing::TempDir tmp;
    Diagnostics diag;
    ArtLibrary art{tmp.dir / "art", diag, [](const std::string& rel) { return rel; }};
    SourcePos use{"scenes/a.scene", 7};

    ArtFixture() {
        tmp.write("art/dot.svg", content_testing::kDotSvg);
        // Parameter w has no default and must be given. Parameter fill declares its default at the
        // first place only, and the second place names it bare.
        tmp.write("art/two.svg",
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">\n"
                  "<rect width=\"{{w}}\" height=\"5\" fill=\"{{fill:#2D63FA}}\"/>\n"
                  "<rect y=\"5\" width=\"5\" height=\"5\" fill=\"{{fill}}\"/></svg>\n");
    }
};

}  // namespace

TEST(ArtLibrary, ReferencesReadTheirParametersInNameOrder) {
    std::string why;
    auto ref = parseArtRef("things/balloon{tie=#E60027,body=#2D63FA}", why);
    ASSERT_TRUE(ref) << why;
    EXPECT_EQ(ref->name, "things/balloon");
    // The key sorts parameters by name, body before tie although tie was written first, so the
    // order of writing makes no difference to it.
    EXPECT_EQ(ref->key(), "things/balloon{body=#2D63FA,tie=#E60027}");
    EXPECT_EQ(parseArtRef("dot", why)->key(), "dot");
    // In turn: a parameter without a value, one given twice, a missing closing brace, a leading
    // slash, an empty path segment, and values holding a quote or angle brackets, which have a
    // meaning of their own in SVG markup.
    for (const char* bad : {"dot{fill}", "dot{fill=#1,fill=#2}", "dot{fill=#1", "/abs", "a//b", "dot{fill=a\"b}", "dot{x=<g>}"})
        EXPECT_FALSE(parseArtRef(bad, why)) << bad;
}

TEST(ArtLibrary, ParametersTakeTheirDefaultsOrTheValuesGiven) {
    ArtFixture f;
    auto plain = f.art.instantiate(ArtRef{"dot", {}}, f.use);
    ASSERT_TRUE(plain) << joined(f.diag.errors());
    EXPECT_NE(plain->find("fill=\"#E60027\""), std::string::npos);
    auto blue = f.art.instantiate(ArtRef{"dot", {{"fill", "#2D63FA"}}}, f.use);
    ASSERT_TRUE(blue);
    EXPECT_NE(blue->find("fill=\"#2D63FA\""), std::string::npos);
    // No placeholder may be left in the result, whether it was filled by a value or by a default.
    EXPECT_EQ(blue->find("{{"), std::string::npos);
    // A parameter used twice takes its one default in both places.
    auto two = f.art.instantiate(ArtRef{"two", {{"w", "10"}}}, f.use);
    ASSERT_TRUE(two) << joined(f.diag.errors());
    EXPECT_EQ(two->find("{{"), std::string::npos);
    // This is the second rectangle, whose bare placeholder has to pick up the default declared in
    // the first.
    EXPECT_NE(two->find("y=\"5\" width=\"5\" height=\"5\" fill=\"#2D63FA\""), std::string::npos);
    EXPECT_TRUE(stage::ShapeArt::fromSvg(*two, nullptr));
    EXPECT_FALSE(f.diag.hasErrors());
}

TEST(ArtLibrary, FaultsOfAUseOrOfAPictureNameWhereTheyAre) {
    struct Case {
        const char* svg;  // written as art/p.svg, or null to use the fixture's pictures
        ArtRef ref;
        // Fragments expected in the error, so the full wording can change around them.
        std::vector<std::string> said;
    } cases[] = {
        {nullptr, {"dot", {{"size", "3"}}}, {"scenes/a.scene:7:", "picture dot has no parameter size (it has fill)"}},
        {nullptr, {"two", {}}, {"scenes/a.scene:7:", "picture two needs a value for its parameter w"}},
        {nullptr, {"nothing", {}}, {"scenes/a.scene:7:", "there is no picture nothing"}},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 9 9\">\n<rect fill=\"{{fill:#FFF\"/></svg>",
         {"p", {}},
         {"art/p.svg:2:", "without its closing"}},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 9 9\">\n<a fill=\"{{x:1}}\"/><b fill=\"{{x:2}}\"/></svg>",
         {"p", {}},
         {"art/p.svg:2:", "parameter x has two defaults (1 and 2)"}},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><rect/></svg>",
         {"p", {}},
         {"art/p.svg:1:", "has no viewBox"}},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 9 9\"><text>\xFF\xFE</text></svg>",
         {"p", {}},
         {"art/p.svg", "the picture is not UTF-8 text"}},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 9 9\"><rect></svg>",
         {"p", {}},
         {"art/p.svg", "the SVG reader refuses the picture", "used as p at scenes/a.scene:7"}},
    };
    for (const auto& c : cases) {
        // A new fixture per case keeps an earlier p.svg or its errors from satisfying a later
        // case.
        ArtFixture f;
        if (c.svg) f.tmp.write("art/p.svg", c.svg);
        EXPECT_FALSE(f.art.instantiate(c.ref, f.use)) << c.ref.key();
        EXPECT_TRUE(anyLineHas(f.diag.errors(), c.said)) << c.ref.key() << ":\n" << joined(f.diag.errors());
    }
}

TEST(ArtLibrary, ColoursOutsideThePaletteAreWarnedAboutNotRefused) {
    ArtFixture f;
    // The default fill of dot, #E60027, is in this palette, so only the two colours below are
    // foreign to it.
    f.art.setPalette({0xE60027, 0x3A2E39});
    f.tmp.write("art/odd.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 9 9\">\n<rect fill=\"#123456\"/></svg>");
    EXPECT_TRUE(f.art.instantiate(ArtRef{"odd", {}}, f.use));
    EXPECT_TRUE(f.art.instantiate(ArtRef{"dot", {{"fill", "#00FF00"}}}, f.use));
    EXPECT_FALSE(f.diag.hasErrors());
    // A colour written in the picture is reported at its line there, but one passed as a parameter
    // at the scene that passed it.
    EXPECT_TRUE(anyLineHas(f.diag.warnings(), {"art/odd.svg:2:", "colour #123456 is not in the volume's palette"}));
    EXPECT_TRUE(anyLineHas(f.diag.warnings(), {"scenes/a.scene:7:", "colour #00FF00"}));
}

TEST(ArtLibrary, ListsEveryPictureOfTheLibrary) {
    ArtFixture f;
    f.tmp.write("art/things/fish.svg", content_testing::kDotSvg);
    f.tmp.write("art/notes.txt", "not a picture");
    // Names are paths below the art folder without the extension, in sorted order; the text file
    // is left out.
    EXPECT_EQ(f.art.allNames(), (std::vector<std::string>{"dot", "things/fish", "two"}));
}

// No palette is set here, so colours add no warnings and the counts below concern drawing bounds
// alone.
TEST(ArtLibrary, PicturesThatDrawPastTheirViewBoxAreWarnedAboutOnce) {
    // The box runs from -50 to 50 both ways. The "inside" circle reaches 45 plus half its stroke,
    // 47.5, and fits; "right" reaches 30 + 40 = 70; "corner" reaches -70 to the left and the top.
    const std::string open = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-50 -50 100 100\">\n";
    struct Case {
        const char* name;
        std::string svg;
        // The ground case spans x from -20 to 180 and y down to 110 in a box of 160 by 90, yet
        // expects no warning.
        const char* said;  // null: no warning
    } cases[] = {
        {"inside",
         open + "<circle r=\"45\" fill=\"{{fill:#E60027}}\" stroke=\"#3A2E39\" stroke-width=\"5\"/></svg>",
         nullptr},
        {"right", open + "<circle cx=\"30\" r=\"40\" fill=\"{{fill:#E60027}}\"/></svg>",
         "on the right, where"},
        {"corner", open + "<circle cx=\"-50\" cy=\"-50\" r=\"20\" fill=\"{{fill:#E60027}}\"/></svg>",
         "on the left and top, where"},
        // A line that ends on the side, without a cap beyond it.
        {"edge", open + "<path d=\"M-50 0 H0\" stroke=\"{{fill:#E60027}}\" stroke-width=\"6\"/></svg>",
         nullptr},
        // A backdrop's ground runs on past the sides and the bottom that it covers from end to end.
        {"ground",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 160 90\">\n"
         "<rect width=\"160\" height=\"90\" fill=\"#BFE6FF\"/>"
         "<path d=\"M-20 60 Q80 40 180 60 V110 H-20 Z\" fill=\"{{fill:#94DD2F}}\" stroke=\"#3A2E39\" "
         "stroke-width=\"5\"/></svg>",
         nullptr},
    };
    for (const auto& c : cases) {
        ArtFixture f;
        f.tmp.write(std::string("art/") + c.name + ".svg", c.svg);
        // Two uses with other colours: one warning for the picture.
        EXPECT_TRUE(f.art.instantiate(ArtRef{c.name, {}}, f.use)) << c.name;
        EXPECT_TRUE(f.art.instantiate(ArtRef{c.name, {{"fill", "#2D63FA"}}}, f.use)) << c.name;
        EXPECT_FALSE(f.diag.hasErrors()) << c.name;
        if (!c.said) {
            EXPECT_TRUE(f.diag.warnings().empty()) << c.name << ":\n" << joined(f.diag.warnings());
            continue;
        }
        ASSERT_EQ(f.diag.warnings().size(), 1u) << c.name << ":\n" << joined(f.diag.warnings());
        EXPECT_TRUE(anyLineHas(f.diag.warnings(),
                               {std::string("art/") + c.name + ".svg:1:", "draws past its viewBox", c.said}))
            << joined(f.diag.warnings());
    }
}
