#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Codes/tanmi2.h"
#include "LessonScreen.h"
#include "shell/ShellFixture.h"

using namespace shell_test;

namespace {

// A lesson's explore-and-build screen, reached as a child reaches it: the
// menu's second entry, then the first explore screen's next button.
class BuildScreen : public LessonScreen {
protected:
    std::vector<std::string> open(int lesson) {
        openEntry(lesson, 2);
        EXPECT_TRUE(shell->clickWhenReady(path("btnNext"), 600));
        shell->sounds();
        shell->step();
        return shell->sounds();
    }
    stage::Point middleOf(const std::string& name) const {
        auto n = shell->node(path(name));
        EXPECT_NE(n, nullptr) << name;
        if (!n) return {};
        const stage::Rect b = n->boundsIn(nullptr);
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    // A press at `from`, moves in steps with a tick between them, a release at `to`.
    void drag(stage::Point from, stage::Point to, int steps = 6) {
        shell->host().press(from);
        shell->step();
        for (int i = 1; i <= steps; ++i) {
            shell->host().move({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
            shell->step();
        }
        shell->host().release(to);
        shell->step();
    }
    bool paletteShown() const { return shell->shown(path("panelHost")) && shell->shown(path("menu")); }
    bool paletteHidden() const { return !shell->shown(path("panelHost")) && !shell->shown(path("menu")); }
};

class EveryLesson : public BuildScreen, public ::testing::WithParamInterface<int> {};

}  // namespace

// Every lesson's screen: no title sound; the palette out of sight until the
// menu button, which opens and closes it; a piece gives a copy that the child
// drags onto the scene at the variant's scale; the rotate button turns it by
// the variant's step; the round arrow takes the copies away and closes the
// palette; no check and no next button.
TEST_P(EveryLesson, ThePaletteOpensGivesCopiesTurnsThemAndRestarts) {
    const int lesson = GetParam();
    const int variant = lesson == 20 ? 1 : lesson;
    const Codes::Tanmi2Variant* v = Codes::tanmi2::variantOf(variant);
    ASSERT_NE(v, nullptr);
    const auto start = open(lesson);
    auto screen = shell->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->crtLes, "TanMi2");
    EXPECT_EQ(screen->variant(), variant);
    for (const auto& line : start) EXPECT_EQ(line.find("_Title"), std::string::npos) << "no title: " << line;
    for (const char* none : {"btnCheck", "btnNext"}) EXPECT_EQ(shell->node(path(none)), nullptr) << none;
    settle();

    EXPECT_TRUE(paletteHidden()) << "the palette waits for the menu button";
    ASSERT_TRUE(shell->click(path("btnMenu")));
    EXPECT_TRUE(paletteShown());
    ASSERT_TRUE(shell->click(path("btnMenu")));
    EXPECT_TRUE(paletteHidden()) << "a second press closes it";
    ASSERT_TRUE(shell->click(path("btnMenu")));
    ASSERT_TRUE(paletteShown());

    auto host = shell->node(path("host"));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->childCount(), 0u);
    const stage::Point to{420, 380};
    drag(middleOf("panelHost/btn0"), to);
    ASSERT_EQ(host->childCount(), 1u) << "a copy of btn0";
    auto copy = host->childAt(0);
    EXPECT_NEAR(copy->scaleX(), v->scale, 1e-9);
    const stage::Rect b = copy->boundsIn(nullptr);
    EXPECT_TRUE(b.contains(to)) << "the copy lies where it was dropped";

    const double before = copy->rotation();
    ASSERT_TRUE(shell->click(path("btnRotate")));
    EXPECT_NEAR(copy->rotation(), before + v->rotateStep, 1e-9);

    ASSERT_TRUE(shell->click(path("btnRestart")));
    EXPECT_EQ(host->childCount(), 0u);
    EXPECT_TRUE(paletteHidden()) << "closed after a restart";
    for (const auto& line : shell->trace()) EXPECT_TRUE(isPathLine(line)) << "trace reports: " << line;
}

INSTANTIATE_TEST_SUITE_P(Volume, EveryLesson, ::testing::Range(1, 21),
                         [](const ::testing::TestParamInfo<int>& info) { return "Lesson" + std::to_string(info.param); });

// The lesson with the most pieces: the panel is taller than its cover and
// scrolls by its background, from its top at 0 down to where its bottom meets
// the cover's bottom, and no further.
TEST_F(BuildScreen, TheLongestPaletteScrollsWithinItsCover) {
    int most = 0, lesson = 0;
    for (int l = 1; l <= 20; ++l) {
        const int pieces = Codes::tanmi2::variantOf(l == 20 ? 1 : l)->pieces;
        if (pieces > most) most = pieces, lesson = l;
    }
    open(lesson);
    settle();
    ASSERT_TRUE(shell->click(path("btnMenu")));
    auto panel = shell->node(path("panelHost"));
    auto cover = shell->node(path("mcCover"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(cover, nullptr);
    const double panelHeight = panel->boundsIn(shell->screen().get()).height;
    const double coverHeight = cover->boundsIn(shell->screen().get()).height;
    ASSERT_GT(panelHeight, coverHeight) << "the lesson's palette is taller than its cover";
    const double x = panel->x();

    // A point of the background between the pieces: the panel's left margin.
    const stage::Rect pb = panel->boundsIn(nullptr);
    stage::Point grip{pb.x + 6, 360};
    ASSERT_NE(shell->stage().pointerTarget(grip), nullptr);
    drag(grip, {grip.x, grip.y - 2000}, 10);
    EXPECT_NEAR(panel->y(), coverHeight - panelHeight, 1.0) << "scrolled to the end, no further";
    EXPECT_NEAR(panel->x(), x, 1.0);
    drag({grip.x, 200}, {grip.x, 2200}, 10);
    EXPECT_NEAR(panel->y(), 0, 1.0) << "back to the top, no further";
}

namespace {

struct Pixel {
    int r, g, b;
};

// The pixels of the stage as a snapshot renders them.
class Picture {
public:
    explicit Picture(const std::string& file) : m_image(cairo_image_surface_create_from_png(file.c_str())) {}
    ~Picture() { cairo_surface_destroy(m_image); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return cairo_surface_status(m_image) == CAIRO_STATUS_SUCCESS; }
    Pixel at(stage::Point p) const {
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        const auto* row = cairo_image_surface_get_data(m_image) + y * cairo_image_surface_get_stride(m_image);
        const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(row)[x];
        return {static_cast<int>((px >> 16) & 0xFF), static_cast<int>((px >> 8) & 0xFF), static_cast<int>(px & 0xFF)};
    }

private:
    cairo_surface_t* m_image;
};

bool isInk(Pixel p, Pixel ink) {
    return std::abs(p.r - ink.r) <= 12 && std::abs(p.g - ink.g) <= 12 && std::abs(p.b - ink.b) <= 12;
}

}  // namespace

// Lesson 1's board: the child picks blue and the thickest line and draws across
// the board; the pen follows the pointer over the board; a press off the board
// starts no stroke.
TEST_F(BuildScreen, TheBoardDrawsWithTheChosenColourAndThicknessOnlyFromTheBoard) {
    open(1);
    settle();
    ASSERT_TRUE(shell->click(path("region/btnL4")));
    ASSERT_TRUE(shell->click(path("mcColorBoard/btnC2")));
    auto board = shell->node(path("*/mcBoard"));
    ASSERT_NE(board, nullptr) << "the board picture in its drawing area";
    auto pen = shell->node(path("mcPen"));
    ASSERT_NE(pen, nullptr);
    const stage::Rect b = board->boundsIn(nullptr);
    const stage::Point from{b.x + b.width * 0.3, b.y + b.height * 0.5};
    const stage::Point to{b.x + b.width * 0.7, b.y + b.height * 0.5};
    ASSERT_TRUE(board->hitTest(from, true) && board->hitTest(to, true)) << "the stroke's ends lie on the board";

    shell->host().move(from);
    shell->step();
    EXPECT_NEAR(pen->x(), from.x, 0.5);
    EXPECT_NEAR(pen->y(), from.y, 0.5);
    EXPECT_TRUE(pen->visible()) << "the pen over the board";
    drag(from, to, 8);

    // A press beside the board, on the backdrop, draws nothing.
    const stage::Point off{b.x - 40, b.y + b.height * 0.5};
    ASSERT_FALSE(board->hitTest(off, true));
    shell->host().move(off);
    shell->step();
    EXPECT_FALSE(pen->visible()) << "no pen off the board";
    drag(off, {off.x, off.y + 60}, 4);

    const std::string png = testing::TempDir() + "/artroom-board.png";
    std::string error;
    ASSERT_TRUE(shell->host().snapshot(png, error)) << error;
    Picture picture(png);
    ASSERT_TRUE(picture.ok());
    const Pixel blue{0x00, 0x66, 0xFF};
    const stage::Point middle{(from.x + to.x) / 2, from.y};
    EXPECT_TRUE(isInk(picture.at(middle), blue)) << "blue ink along the stroke";
    EXPECT_TRUE(isInk(picture.at({middle.x, middle.y + 5}), blue)) << "15 units thick";
    EXPECT_FALSE(isInk(picture.at({middle.x, middle.y + 12}), blue)) << "and no thicker";
    EXPECT_FALSE(isInk(picture.at({off.x, off.y + 30}), blue)) << "no stroke from off the board";

    ASSERT_TRUE(shell->click(path("btnRestart")));
    ASSERT_TRUE(shell->host().snapshot(png, error)) << error;
    Picture after(png);
    EXPECT_FALSE(isInk(after.at(middle), blue)) << "the round arrow erases the drawing";
}
