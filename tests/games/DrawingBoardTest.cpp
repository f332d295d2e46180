// The drawing board on a small screen written as a main movie and run on the
// headless host, the pointer going through the stage as a child's would.
//
//   bg            a backdrop over the whole stage, bottom-most
//   mcBoard       at (100, 100): a board picture 600 x 400 (100..700, 100..500)
//   mcColorBoard  at (600, 150): a panel 120 x 320 (600..720, 150..470) over the
//                 board's right side, btnC0 .. btnC3 in it
//   region        at (900, 140): btnL1 .. btnL4, one under the other
//   mcPen         a small pen of five frames, its tip at its registration point
//
// Every tool button has two frames and stops on frame 1. The container lies at
// the stage origin, unscaled, so stage points are container points.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestScreen.h"
#include "Tovrane/Common.h"
#include "Tovrane/Games/DrawingBoard.h"
#include "Tovrane/Games/DrawingBoardNeeds.h"
#include "stage/TestSupport.h"
#include "stage/host/HeadlessHost.h"

namespace {

using Games::DrawingBoard;
using games_test::join;
using games_test::near;
using games_test::place;
using games_test::Rgb;
using games_test::Snapshot;
using games_test::square;
using stage::Point;

constexpr Point kBoardAt{100, 100};  // the board picture spans 100..700 x 100..500
constexpr Point kOnBoard{300, 300};  // on the board, clear of the panel
constexpr Point kOnPanel{650, 300};  // on the board and on the colour panel
constexpr Point kOffBoard{50, 600};  // on the backdrop only
// The same colour as the board's fill #F0ECD8 in the movie below. The rendered-frame test compares
// pixels with it to show that a place has no ink, so the two values have to change together.
constexpr Rgb kBoardColour{0xF0, 0xEC, 0xD8};

// A two-look tool button: frame 1 pale, frame 2 dark, stopped.
std::string toolSymbol() {
    // The stop action holds the clip on frame 1, so frame 2 shows up only when the code under test
    // sends the button there. That lets the tests read a button's selection from its frame number.
    return R"({"actions": {"1": "stop"}, "layers": [[)"
           R"({"frame": 1, "place": {"name": "art", "shape": "toolOff", "x": 0, "y": 0}},)"
           R"({"frame": 2, "place": {"name": "art", "shape": "toolOn", "x": 0, "y": 0}}]]})";
}

// Builds five frames that all place the same nib shape. The frames look alike, so the tests tell
// the chosen ink by the frame number: 1 for black, and the colour's index plus 2 for the four
// buttons.
std::string penSymbol() {
    std::ostringstream s;
    s << R"({"actions": {"1": "stop"}, "layers": [[)";
    for (int f = 1; f <= 5; ++f)
        s << (f > 1 ? "," : "") << R"({"frame": )" << f
          << R"(, "place": {"name": "nib", "shape": "pen", "x": 0, "y": 0}})";
    s << "]]}";
    return s.str();
}

// Says which of the named objects the movie holds. A test switches one off to see how the board
// copes without it; with the defaults the screen is complete.
struct BoardShape {
    bool pen = true;
    bool region = true;
    bool board = true;
    bool colorBoard = true;
};

// Puts the movie together as JSON text. The root list runs from the bottom of the stack upwards,
// so the backdrop goes in first and the pen last. An object switched off in the shape is left out
// of the root list while its symbol stays defined.
std::string boardMovie(const BoardShape& shape) {
    std::vector<std::string> root{place("bg", "\"shape\": \"bg\"", 0, 0)};
    if (shape.board) root.push_back(place("mcBoard", "\"symbol\": \"Board\"", kBoardAt.x, kBoardAt.y));
    if (shape.colorBoard) root.push_back(place("mcColorBoard", "\"symbol\": \"ColorPanel\"", 600, 150));
    if (shape.region) root.push_back(place("region", "\"symbol\": \"ThickPanel\"", 900, 140));
    if (shape.pen) root.push_back(place("mcPen", "\"symbol\": \"Pen\"", 0, 0));
    std::vector<std::string> colours{place("art", "\"shape\": \"panel\"", 0, 0)};
    std::vector<std::string> thicks;
    for (int i = 0; i < 4; ++i) {
        // The buttons sit 80 apart inside their panels. With the panel at (600, 150), btnC0 lands
        // at stage (660, 190) and btnC3 at (660, 430). The colour names count from 0 but the
        // thickness names from 1, hence the i + 1 on the next line.
        colours.push_back(place("btnC" + std::to_string(i), "\"symbol\": \"Tool\"", 60, 40 + 80.0 * i));
        thicks.push_back(place("btnL" + std::to_string(i + 1), "\"symbol\": \"Tool\"", 30, 30 + 80.0 * i));
    }
    std::ostringstream m;
    m << R"({"format": 2, "stage": {"width": 1280, "height": 720, "fps": 60}, "root": "Screen", "symbols": {)"
      << "\n\"Screen\": {\"layers\": [" << join(root) << "]},\n"
      << "\"Board\": {\"layers\": [" << place("art", "\"shape\": \"board\"", 0, 0) << "]},\n"
      << "\"ColorPanel\": {\"layers\": [" << join(colours) << "]},\n"
      << "\"ThickPanel\": {\"layers\": [" << join(thicks) << "]},\n"
      << "\"Tool\": " << toolSymbol() << ",\n"
      << "\"Pen\": " << penSymbol() << ",\n"
      << "\"Later\": {\"layers\": [" << place("art", "\"shape\": \"toolOn\"", 0, 0) << "]}\n"
      << "}, \"shapes\": {\n"
      << "\"bg\": " << square(1280, 720, "#8090A0", false) << ",\n"
      << "\"board\": " << square(600, 400, "#F0ECD8", false) << ",\n"
      << "\"panel\": " << square(120, 320, "#C0A080", false) << ",\n"
      << "\"toolOff\": " << square(50, 50, "#E0E0E0", true) << ",\n"
      << "\"toolOn\": " << square(50, 50, "#404040", true)
      << ",\n"
      // The pen stands up and to the right of its tip.
      << "\"pen\": {\"svg\": \"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 -20 20 20'><rect x='4' "
         "y='-20' "
         "width='16' height='16' fill='#303030'/></svg>\"}\n"
      << "}}";
    return m.str();
}

class DrawingBoardTest : public ::testing::Test {
protected:
    testing_support::TempApp app;
    // Rebuilt by each open(), so one test can run several screens in turn. The root and the board
    // below belong to the screen this host has loaded.
    std::unique_ptr<stage::HeadlessHost> host;
    stage::Node::Ptr root;
    std::shared_ptr<DrawingBoard> board;
    std::vector<std::string> mouseEvents;  // "ShowMouse" and "HideMouse" as they reach the root

    // Loads a fresh screen without building a board on it. The Common instance is shared by the
    // whole process, so it is reset first and then attached to the new stage; otherwise state from
    // an earlier screen would carry over. The root and its listeners are in place before any board
    // exists, so no pointer event of the board is missed.
    void open(const BoardShape& shape = {}) {
        Tovrane::Common::resetForTests();
        mouseEvents.clear();
        app.write("main.movie", boardMovie(shape));
        host = std::make_unique<stage::HeadlessHost>(app.dir.string());
        std::string error;
        ASSERT_TRUE(host->loadMain(error)) << error;
        Tovrane::Common::getInstance()->attach(host->stage());
        root = host->mainRoot();
        ASSERT_NE(root, nullptr);
        for (const char* type : {DrawingBoard::ShowMouseEvent, DrawingBoard::HideMouseEvent})
            root->addListener(type, [this](stage::Event& e) { mouseEvents.push_back(e.type()); });
        // Drops the lines written while loading, so that a later trace() holds only what the board
        // itself has written.
        host->takeTrace();
    }
    // Opens the screen and builds the board with its tools. Index 1 puts the drawing area just
    // above the backdrop, and -1 as the default colour means black ink with no colour button
    // selected. The board has to come from std::make_shared, because InitDrawWithTools refuses one
    // that no shared pointer owns.
    void build(int boardIndex = 1, int defaultColor = -1, const BoardShape& shape = {}) {
        open(shape);
        board = std::make_shared<DrawingBoard>();
        board->InitDrawWithTools(root, boardIndex, defaultColor);
    }
    // Tests that build several screens call this themselves between rounds. The framework then
    // calls it once more at the end, when resetting the empty pointers does nothing.
    void TearDown() override {
        board.reset();
        root.reset();
        host.reset();
        Tovrane::Common::resetForTests();
    }

    // The path has to name a clip of the movie that was opened, since the node is cast and used
    // straight away. The two expectations put the path into the failure message.
    stage::Clip& clip(const std::string& path) const {
        auto n = root->find(path);
        EXPECT_NE(n, nullptr) << path;
        EXPECT_EQ(n->kind(), stage::NodeKind::Clip) << path;
        return static_cast<stage::Clip&>(*n);
    }
    int frameOf(const std::string& path) const { return clip(path).currentFrame(); }
    // Returns the live list, not a copy: it grows as the pointer moves and empties when the board
    // is cleared. Tests that compare before and after therefore keep the size, not the reference.
    const std::vector<stage::Segment>& ink() const { return board->shape->graphics().segments(); }

    // The pointer to p and a frame, so that p is the board's sample.
    void hover(Point p) {
        // The move alone only reports the pointer; it is the frame after it that takes the sample.
        // Without the step the board would still hold the earlier point.
        host->move(p);
        host->step();
    }
    // A press at p after a frame has sampled it.
    void pressAt(Point p) {
        hover(p);
        host->press(p);
    }
    // The stroke to p: the move report draws to the earlier sample, the frame
    // samples p, and a second report at p draws to it.
    void drawTo(Point p) {
        // A stroke under way gains two segments here. After a press at (300, 300), drawTo({400,
        // 300}) adds a dot from (300, 300) to itself, because the sample has not moved yet, and
        // then the line from (300, 300) to (400, 300).
        host->move(p);
        host->step();
        host->move(p);
    }
    void click(const std::string& path) {
        std::string error;
        ASSERT_TRUE(host->clickOn(path, error)) << error;
    }
    std::vector<std::string> trace() { return host->takeTrace(); }
    // Joins the lines for searching and for failure messages. Reading the trace also empties it,
    // so a test calls this once and keeps the string.
    std::string traced() {
        std::string all;
        for (const auto& l : trace()) all += l + "\n";
        return all;
    }
};

// Checks the state right after the build, before the test sends any pointer report or runs a
// frame. The later tests rely on these starting values.
TEST_F(DrawingBoardTest, StartsWithBlackInkPenFrameOneAndTheThinnestLine) {
    build();
    EXPECT_EQ(board->state(), DrawingBoard::State::Idle);
    EXPECT_EQ(board->crtColor, 0x000000u);
    // Index 0 is reported here although no colour button is lit and the ink is black, so the index
    // alone doesn't show that red was chosen. The default colour of -1 and pen frame 1 tell the
    // two apart.
    EXPECT_EQ(board->selectedColor, 0);
    EXPECT_EQ(board->defaultColor, -1);
    EXPECT_DOUBLE_EQ(board->crtSize, 5);
    EXPECT_EQ(board->selectedThick, 0);
    EXPECT_EQ(frameOf("mcPen"), 1);
    EXPECT_EQ(frameOf("region/btnL1"), 2);
    for (const char* other : {"region/btnL2", "region/btnL3", "region/btnL4"})
        EXPECT_EQ(frameOf(other), 1) << other;
    for (int i = 0; i < 4; ++i) {
        // Each thickness button carries its index in a field named belong. The index counts from 0
        // while the names count from 1, so btnL1 holds 0 and btnL4 holds 3. The field is read as a
        // 32-bit integer, and the null check guards against one that is absent or of another type.
        const auto* belong =
            board->btnThickArray[static_cast<std::size_t>(i)]->fieldAs<std::int32_t>("belong");
        ASSERT_NE(belong, nullptr);
        EXPECT_EQ(*belong, i);
    }
    EXPECT_EQ(board->thickArray, (std::vector<double>{5, 7, 10, 15}));
    EXPECT_EQ(board->colorArray, (std::vector<std::uint32_t>{0xFF0000, 0xFFFF00, 0x0066FF, 0x00FF00}));
    EXPECT_TRUE(ink().empty());

    // The drawing area at the origin: the board picture at the bottom, where it was, the ink above.
    ASSERT_NE(board->area, nullptr);
    EXPECT_EQ(board->area->parent(), root.get());
    // The area lies at the origin of a container that is itself at the stage origin, so ink
    // coordinates equal stage points. The stroke tests compare segments with pointer positions on
    // that ground.
    EXPECT_EQ(board->area->x(), 0);
    EXPECT_EQ(board->area->y(), 0);
    ASSERT_EQ(board->area->childCount(), 2u);
    EXPECT_EQ(board->area->childAt(0), root->find("area/mcBoard"));
    EXPECT_EQ(board->area->childAt(1), board->shape);
    EXPECT_EQ(root->childByName("mcBoard"), nullptr) << "the board picture left the container";
    // The picture changed its parent but not its place: the area adds no offset, so (100, 100)
    // inside it is still (100, 100) on the stage.
    EXPECT_EQ(board->mcBoard->x(), kBoardAt.x);
    EXPECT_EQ(board->mcBoard->y(), kBoardAt.y);
    EXPECT_TRUE(trace().empty());
}

// Clicks each button in a mixed order and checks value, index and looks together. Exactly one
// button of a group may show frame 2, so a new choice has to put the previous button back on frame
// 1.
TEST_F(DrawingBoardTest, ToolButtonsSelectTheirThicknessAndColour) {
    struct Thick {
        const char* button;
        double size;
        int index;
    };
    // btnL1 is selected from the start, so the row begins with another button and comes back to
    // btnL1 last. That way its click has something to change.
    const Thick thicks[] = {{"btnL3", 10, 2}, {"btnL2", 7, 1}, {"btnL4", 15, 3}, {"btnL1", 5, 0}};
    struct Colour {
        const char* button;
        std::uint32_t ink;
        int index;
    };
    const Colour colours[] = {
        {"btnC2", 0x0066FF, 2}, {"btnC0", 0xFF0000, 0}, {"btnC3", 0x00FF00, 3}, {"btnC1", 0xFFFF00, 1}};
    build();
    for (const auto& t : thicks) {
        SCOPED_TRACE(t.button);
        click(std::string("region/") + t.button);
        EXPECT_DOUBLE_EQ(board->crtSize, t.size);
        EXPECT_EQ(board->selectedThick, t.index);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(frameOf("region/btnL" + std::to_string(i + 1)), i == t.index ? 2 : 1) << i;
    }
    for (const auto& c : colours) {
        SCOPED_TRACE(c.button);
        click(std::string("mcColorBoard/") + c.button);
        EXPECT_EQ(board->crtColor, c.ink);
        EXPECT_EQ(board->selectedColor, c.index);
        // Frame 1 is the pen for black, so colour index i shows on frame i + 2. btnC2 has index 2
        // and gives frame 4.
        EXPECT_EQ(frameOf("mcPen"), c.index + 2);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(frameOf("mcColorBoard/btnC" + std::to_string(i)), i == c.index ? 2 : 1) << i;
    }
    // A tool click chose, and drew nothing.
    EXPECT_TRUE(ink().empty());
    EXPECT_TRUE(trace().empty());
}

// Follows a whole stroke from press to release. A move report draws to the last frame's sample,
// not to its own point, and each segment starts where the one before it ended.
TEST_F(DrawingBoardTest, AStrokeIsAPolylineThroughFrameSamplesInTheChosenInk) {
    build();
    click("region/btnL3");
    click("mcColorBoard/btnC2");
    pressAt(kOnBoard);
    EXPECT_EQ(board->state(), DrawingBoard::State::Drawing);
    EXPECT_TRUE(ink().empty()) << "a press moves the pen without drawing";
    drawTo({400, 300});
    drawTo({400, 380});
    host->release({400, 380});
    EXPECT_EQ(board->state(), DrawingBoard::State::Idle);

    // Two drawTo calls give four segments. In each pair the first is a dot at the old sample and
    // the second is the line to the new one, so the dots at (300, 300) and (400, 300) belong to
    // the expected result.
    const std::vector<std::pair<Point, Point>> expected{
        {kOnBoard, kOnBoard}, {kOnBoard, {400, 300}}, {{400, 300}, {400, 300}}, {{400, 300}, {400, 380}}};
    ASSERT_EQ(ink().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ink()[i].from.x, expected[i].first.x);
        EXPECT_EQ(ink()[i].from.y, expected[i].first.y);
        EXPECT_EQ(ink()[i].to.x, expected[i].second.x);
        EXPECT_EQ(ink()[i].to.y, expected[i].second.y);
        EXPECT_EQ(ink()[i].style.thickness, 10);
        EXPECT_EQ(ink()[i].style.color, 0x0066FFu);
        EXPECT_EQ(ink()[i].style.alpha, 1);
    }
    // After the release, moves draw nothing.
    drawTo({500, 300});
    EXPECT_EQ(ink().size(), expected.size());
}

// A touch screen reports a press with no hover before it: the stroke begins
// under the finger, and a press off the board after a touch on it starts none.
TEST_F(DrawingBoardTest, ATouchWithoutHoverBeginsItsStrokeUnderTheFinger) {
    build();
    // Leaves the last sample at (50, 600), off the board. The press that follows has to go by its
    // own position, as this sample would refuse it.
    hover(kOffBoard);
    host->press(kOnBoard);
    EXPECT_EQ(board->state(), DrawingBoard::State::Drawing) << "the press itself is on the board";
    drawTo({400, 300});
    host->release({400, 300});
    ASSERT_FALSE(ink().empty());
    // The first segment starts at the press point (300, 300). Had the stroke started from the
    // stale sample, it would run in from (50, 600).
    EXPECT_EQ(ink().front().from.x, kOnBoard.x);
    EXPECT_EQ(ink().front().from.y, kOnBoard.y);

    const std::size_t drawn = ink().size();
    host->step();  // the last sample is on the board
    host->press(kOffBoard);
    EXPECT_EQ(board->state(), DrawingBoard::State::Idle) << "a press off the board, whatever the last sample";
    drawTo({60, 620});
    host->release({60, 620});
    // The reverse case: the last sample is on the board but the press is off it, so the moves
    // after that press add no ink.
    EXPECT_EQ(ink().size(), drawn);
}

// Shows what happens when the pointer reports faster than the frames. The sample stays at (300,
// 300) through three moves, so each of them adds a dot there instead of a line.
TEST_F(DrawingBoardTest, SeveralMovesInOneFrameAddDotsAndTheLineCatchesUpAfterTheNextFrame) {
    build();
    pressAt(kOnBoard);
    for (Point p : {Point{320, 300}, Point{340, 310}, Point{360, 320}}) host->move(p);
    ASSERT_EQ(ink().size(), 3u);
    for (const auto& s : ink()) {
        EXPECT_EQ(s.from.x, kOnBoard.x);
        EXPECT_EQ(s.to.x, kOnBoard.x);
        EXPECT_EQ(s.to.y, kOnBoard.y);
    }
    host->step();
    EXPECT_EQ(ink().size(), 3u) << "a frame alone adds no segment";
    // This report draws to (360, 320), the point the frame sampled from the last of the three
    // moves, and not to its own (380, 330). The points (320, 300) and (340, 310) never enter the
    // line.
    host->move({380, 330});
    ASSERT_EQ(ink().size(), 4u);
    EXPECT_EQ(ink().back().from.x, kOnBoard.x);
    EXPECT_EQ(ink().back().to.x, 360);
    EXPECT_EQ(ink().back().to.y, 320);
}

// Two different tests of position are at work. Showing the pen goes by the whole drawing area, ink
// included, while starting a stroke goes by the board picture alone, so ink outside the picture
// must not become a place to draw from.
TEST_F(DrawingBoardTest, InkPastTheBoardsEdgeWidensTheAreaButStartsNoStroke) {
    build();
    click("region/btnL4");  // 15 wide
    // Out over the board's right edge in small steps, each frame's sample on the ink so far.
    pressAt({650, 490});
    for (double x = 656; x <= 758; x += 6) drawTo({x, 490});
    host->release({758, 490});
    ASSERT_FALSE(ink().empty());
    ASSERT_GE(ink().back().to.x, 750);
    const std::size_t drawn = ink().size();
    ASSERT_GT(drawn, 0u);

    // Over the ink beyond the board, the pen shows and the system pointer hides.
    mouseEvents.clear();
    // The line at y = 490 covers 482.5 to 497.5, so y = 492 is on the ink although x = 740 is past
    // the board's right edge at 700. The point at y = 520 further down is clear of both.
    hover({740, 492});
    EXPECT_TRUE(board->mcPen->visible());
    EXPECT_EQ(mouseEvents, std::vector<std::string>{"HideMouse"});
    // A press there starts nothing.
    host->press({740, 492});
    EXPECT_EQ(board->state(), DrawingBoard::State::Idle);
    drawTo({745, 490});
    host->release({745, 490});
    EXPECT_EQ(ink().size(), drawn);

    // Just past the ink, the area ends.
    mouseEvents.clear();
    hover({740, 520});
    EXPECT_FALSE(board->mcPen->visible());
    EXPECT_EQ(mouseEvents, std::vector<std::string>{"ShowMouse"});
}

// The stroke ends on the frame that samples a point outside the area, not on the move report that
// went there. Between the two the state is still Drawing.
TEST_F(DrawingBoardTest, LeavingTheAreaEndsTheStrokeAtTheNextFrameAndComingBackDoesNotResumeIt) {
    build();
    pressAt(kOnBoard);
    drawTo({400, 300});
    host->move(kOffBoard);  // the report still draws, to the sample on the board
    EXPECT_EQ(board->state(), DrawingBoard::State::Drawing);
    host->step();
    EXPECT_EQ(board->state(), DrawingBoard::State::Idle);
    EXPECT_FALSE(board->mcPen->visible());
    const std::size_t drawn = ink().size();
    // The report sent from (50, 600) drew only to the sample still held, (400, 300). No segment
    // may therefore end left of the board's edge at x = 100.
    for (const auto& s : ink()) EXPECT_GE(s.to.x, kBoardAt.x) << "no segment reaches off the board";

    // Back over the board with the button still held: nothing more is drawn.
    drawTo({450, 350});
    drawTo({500, 350});
    EXPECT_TRUE(board->mcPen->visible());
    EXPECT_EQ(ink().size(), drawn);
    host->release({500, 350});
    // A new press starts a new stroke.
    pressAt({500, 400});
    drawTo({520, 400});
    EXPECT_GT(ink().size(), drawn);
}

// Runs the same pointer path twice, on the panel's place over the board, and changes only whether
// the panel is visible.
TEST_F(DrawingBoardTest, AVisibleColourPanelIsANoDrawZoneAndAHiddenOneIsNot) {
    for (bool panelVisible : {true, false}) {
        SCOPED_TRACE(panelVisible ? "panel shown" : "panel hidden");
        build();
        // The panel is switched after the build, so the board has to look at its visibility while
        // it runs and cannot settle the question once at the start.
        board->mcColorBoard->setVisible(panelVisible);
        mouseEvents.clear();
        hover(kOnPanel);
        EXPECT_EQ(board->mcPen->visible(), !panelVisible);
        EXPECT_EQ(mouseEvents, std::vector<std::string>{panelVisible ? "ShowMouse" : "HideMouse"});

        // A stroke from the open board into the panel's place.
        host->move(kOnBoard);
        host->step();
        host->press(kOnBoard);
        drawTo(kOnPanel);
        drawTo({690, 320});
        host->release({690, 320});
        // Takes the rightmost end of the ink. With the panel hidden the samples at 650 and 690 are
        // both drawn to, so it is 690; with the panel shown it has to stay left of the panel's
        // edge at 600.
        double reach = 0;
        for (const auto& s : ink()) reach = std::max(reach, s.to.x);
        if (panelVisible)
            EXPECT_LT(reach, 600) << "the stroke ended where the panel begins";
        else
            EXPECT_EQ(reach, 690);
        TearDown();
    }
}

TEST_F(DrawingBoardTest, RestartErasesAndGoesBackToTheDefaultColourKeepingTheThickness) {
    struct Case {
        int defaultColor;
        std::uint32_t ink;
        int penFrame;
        int selectedButton;  // -1: none
    };
    // The pen frame is the default colour plus 2, so default 2 gives frame 4, and -1 gives frame 1
    // with no button lit.
    const Case cases[] = {{-1, 0x000000, 1, -1},
                          {0, 0xFF0000, 2, 0},
                          {1, 0xFFFF00, 3, 1},
                          {2, 0x0066FF, 4, 2},
                          {3, 0x00FF00, 5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("default colour " + std::to_string(c.defaultColor));
        build(1, c.defaultColor);
        // Runs once after the build and again after Restart, so both have to give the same colour
        // state. It reads the board at the time of the call.
        auto expectDefault = [&] {
            EXPECT_EQ(board->crtColor, c.ink);
            EXPECT_EQ(board->selectedColor, c.defaultColor < 0 ? 0 : c.defaultColor);
            EXPECT_EQ(frameOf("mcPen"), c.penFrame);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(frameOf("mcColorBoard/btnC" + std::to_string(i)), i == c.selectedButton ? 2 : 1)
                    << i;
        };
        expectDefault();
        click("region/btnL3");
        // The colour picked here has to differ from the default, or Restart would have nothing to
        // undo. For default 1 that rules out btnC1, so btnC3 is clicked instead.
        click(c.defaultColor == 1 ? "mcColorBoard/btnC3" : "mcColorBoard/btnC1");
        pressAt(kOnBoard);
        drawTo({400, 300});
        host->release({400, 300});
        ASSERT_FALSE(ink().empty());

        board->Restart();
        EXPECT_TRUE(ink().empty());
        expectDefault();
        // Thickness is not part of what Restart puts back: btnL3 stays selected with its 10, and
        // does not return to the starting 5.
        EXPECT_DOUBLE_EQ(board->crtSize, 10);
        EXPECT_EQ(board->selectedThick, 2);
        EXPECT_EQ(frameOf("region/btnL3"), 2);
        EXPECT_EQ(frameOf("region/btnL1"), 1);
        EXPECT_TRUE(trace().empty());
        TearDown();
    }
}

TEST_F(DrawingBoardTest, ClearBoardErasesTheStrokesAndKeepsTheSelections) {
    build();
    click("region/btnL2");
    click("mcColorBoard/btnC3");
    pressAt(kOnBoard);
    drawTo({400, 300});
    // Called with the button still down, so it erases the ink without ending the stroke. Unlike
    // Restart, it leaves the colour as chosen: btnC3 keeps the pen on frame 5.
    board->ClearBoard();
    EXPECT_TRUE(ink().empty());
    EXPECT_EQ(board->crtColor, 0x00FF00u);
    EXPECT_EQ(frameOf("mcPen"), 5);
    EXPECT_DOUBLE_EQ(board->crtSize, 7);
    // The stroke under way goes on from where the pointer is.
    drawTo({450, 300});
    EXPECT_FALSE(ink().empty());
}

// The pen has to be on top to be seen, yet it must not catch the pointer, since it always lies
// under it while drawing.
TEST_F(DrawingBoardTest, ThePenFollowsTheSampleAndStaysAboveClipsAddedLater) {
    build();
    hover({321, 234});
    EXPECT_EQ(board->mcPen->x(), 321);
    EXPECT_EQ(board->mcPen->y(), 234);
    EXPECT_EQ(root->childAt(root->childCount() - 1), board->mcPen);
    // A feedback clip added over everything, as a screen adds one.
    auto later = root->find("mcColorBoard/btnC0")->freshInstance();
    // The new clip goes above the pen and stays there until the next frame, which lifts the pen
    // back to the last child position. The order is therefore restored per frame and not at the
    // moment a clip is added.
    root->addChild(later);
    EXPECT_EQ(root->childAt(root->childCount() - 1), later);
    host->step();
    EXPECT_EQ(root->childAt(root->childCount() - 1), board->mcPen);
    // The pen never takes the pointer from the board beneath it.
    hover({330, 240});
    // With the pen at (330, 240) the nib's rectangle, 4 to 20 right of the tip and 4 to 20 above
    // it, covers 334..350 x 220..236. The point (340, 230) is inside it, so the pen is hit by
    // shape while the pointer still goes elsewhere.
    const Point onNib{340, 230};
    ASSERT_TRUE(board->mcPen->hitTest(onNib, true));
    EXPECT_NE(host->stage().pointerTarget(onNib), board->mcPen->childAt(0).get());
    host->press(onNib);
    EXPECT_EQ(board->state(), DrawingBoard::State::Drawing);
    drawTo({360, 240});
    ASSERT_FALSE(ink().empty()) << "the moves reached the drawing area through the pen";
    EXPECT_EQ(ink().back().to.x, 360);
}

// The request is repeated on each frame even when the answer is the same as before. The board does
// not depend on the listener remembering an earlier one.
TEST_F(DrawingBoardTest, EveryFrameAsksOnceToShowOrHideTheSystemPointer) {
    build();
    struct Step {
        Point at;
        const char* asked;
        bool penShown;
    };
    const Step steps[] = {{kOnBoard, "HideMouse", true},
                          {kOffBoard, "ShowMouse", false},
                          {kOnPanel, "ShowMouse", false},
                          {{110, 110}, "HideMouse", true},
                          {{930, 170}, "ShowMouse", false}};  // on a thickness button
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.asked) + " at " + std::to_string(s.at.x) + "," + std::to_string(s.at.y));
        host->move(s.at);
        // Cleared after the move and before the frames, so the three events counted below come
        // from the three steps alone.
        mouseEvents.clear();
        host->step(3);
        EXPECT_EQ(mouseEvents, std::vector<std::string>(3, s.asked));
        EXPECT_EQ(board->mcPen->visible(), s.penShown);
    }
    // The shell's home screen would show and hide the pointer on them; they are plain bubbling events.
    mouseEvents.clear();
    // Calling it directly sends one event per call, with false for HideMouse and true for
    // ShowMouse, without waiting for a frame.
    board->MouseVisible(false);
    board->MouseVisible(true);
    EXPECT_EQ(mouseEvents, (std::vector<std::string>{"HideMouse", "ShowMouse"}));
}

// Disabled is a final state. The board takes its three listeners off the container, erases the ink
// and asks for the system pointer back, while the tool buttons go on answering clicks.
TEST_F(DrawingBoardTest, UnableDrawSwitchesDrawingOffForGoodAndLeavesTheToolsWorking) {
    build();
    pressAt(kOnBoard);
    drawTo({400, 300});
    ASSERT_FALSE(ink().empty());
    mouseEvents.clear();
    board->UnableDraw();
    EXPECT_EQ(board->state(), DrawingBoard::State::Disabled);
    EXPECT_EQ(mouseEvents, std::vector<std::string>{"ShowMouse"});
    EXPECT_TRUE(ink().empty());
    EXPECT_FALSE(root->hasListener(stage::events::Tick));
    EXPECT_FALSE(root->hasListener(stage::events::Press));
    EXPECT_FALSE(root->hasListener(stage::events::Release));

    // The pen stays as the last frame left it; frames ask nothing; nothing draws.
    mouseEvents.clear();
    drawTo({500, 350});
    host->release({500, 350});
    pressAt({450, 300});
    drawTo({480, 320});
    host->release({480, 320});
    EXPECT_TRUE(ink().empty());
    EXPECT_TRUE(mouseEvents.empty());
    // The last sample before the switch was (400, 300). No frame handler runs any more, so the pen
    // keeps that place and stays visible whatever the pointer does.
    EXPECT_EQ(board->mcPen->x(), 400);
    EXPECT_EQ(board->mcPen->y(), 300);
    EXPECT_TRUE(board->mcPen->visible());

    click("region/btnL4");
    click("mcColorBoard/btnC0");
    EXPECT_DOUBLE_EQ(board->crtSize, 15);
    EXPECT_EQ(board->crtColor, 0xFF0000u);
    // Restart may be called on a disabled board: it writes no fault line and does not switch
    // drawing on again.
    board->Restart();
    EXPECT_EQ(board->state(), DrawingBoard::State::Disabled);
    EXPECT_TRUE(trace().empty());
}

TEST_F(DrawingBoardTest, TheDrawingAreaTakesItsStackingPlace) {
    // After the build the container holds bg, mcColorBoard, region, mcPen and the area.
    struct Case {
        int boardIndex;
        std::size_t place;
        bool traced;
    };
    // An index from 0 to 4 is used as given. A negative one means the top and is no fault, so -7
    // gives place 4 silently. One past the end also gives place 4, but with a line in the trace,
    // which is the difference between -1 and 5.
    const Case cases[] = {{1, 1, false},  {0, 0, false},  {3, 3, false}, {4, 4, false},
                          {-1, 4, false}, {-7, 4, false}, {5, 4, true},  {99, 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("board index " + std::to_string(c.boardIndex));
        build(c.boardIndex);
        ASSERT_EQ(root->childCount(), 5u);
        // Read before the test runs a frame, because a frame lifts the pen to the top and would
        // shift the area from place 4 to 3.
        EXPECT_EQ(root->childIndex(board->area.get()), static_cast<int>(c.place));
        const std::string lines = traced();
        EXPECT_EQ(lines.find("board index") != std::string::npos, c.traced) << lines;
        // Above the backdrop, wherever it lies, it draws.
        if (c.place > 0) {
            pressAt(kOnBoard);
            drawTo({400, 300});
            EXPECT_FALSE(ink().empty());
        }
        TearDown();
    }
}

TEST_F(DrawingBoardTest, ADrawnStrokeShowsInTheRenderedFrameInItsColourAndThickness) {
    build();
    // A red line 15 wide along y = 250, a blue one 5 wide along y = 400.
    click("region/btnL4");
    click("mcColorBoard/btnC0");
    pressAt({200, 250});
    drawTo({450, 250});
    host->release({450, 250});
    click("region/btnL1");
    click("mcColorBoard/btnC2");
    pressAt({200, 400});
    drawTo({450, 400});
    host->release({450, 400});
    hover(kOffBoard);  // the pen out of the way

    const auto file = (app.dir / "board.png").string();
    std::string error;
    ASSERT_TRUE(host->snapshot(file, error)) << error;
    Snapshot shot(file);
    ASSERT_TRUE(shot.ok());
    const Rgb red{0xFF, 0, 0}, blue{0x00, 0x66, 0xFF};
    struct Probe {
        int x, y;
        Rgb colour;
    };
    // The red line, 15 wide around y = 250, covers 242.5 to 257.5: 244 and 256 are red, 240 and
    // 260 are bare board. The blue one, 5 wide around 400, covers 397.5 to 402.5, so 395 and 405
    // are bare. The point at x = 196 is within 7.5 of the start at 200, and x = 550 is well past
    // the end at 450.
    const Probe probes[] = {
        {300, 250, red},          {300, 244, red},  {300, 256, red},          {300, 240, kBoardColour},
        {300, 260, kBoardColour}, {196, 250, red},  // a rounded end reaches past the first point
        {300, 400, blue},         {300, 401, blue}, {300, 405, kBoardColour}, {300, 395, kBoardColour},
        {550, 250, kBoardColour},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(near(shot.at(p.x, p.y), p.colour, 24))
            << p.x << "," << p.y << ": " << shot.at(p.x, p.y) << ", expected " << p.colour;
}

// Each block takes one group of faults on a fresh screen. What they share is that a fault leaves a
// line in the trace and the rest of the board goes on working.
TEST_F(DrawingBoardTest, MissingObjectsAndBadArgumentsAreTracedAndDoNotStopTheBoard) {
    {
        SCOPED_TRACE("no pen, no thickness panel");
        BoardShape shape;
        shape.pen = false;
        shape.region = false;
        // Colour 9 is outside 0 to 3, so it is traced and the ink falls back to black, as with -1.
        build(1, 9, shape);
        const std::string lines = traced();
        EXPECT_NE(lines.find("DrawingBoard in main.movie: no object \"mcPen\""), std::string::npos) << lines;
        EXPECT_NE(lines.find("DrawingBoard in main.movie: no object \"region\""), std::string::npos) << lines;
        EXPECT_NE(lines.find("default colour 9"), std::string::npos) << lines;
        EXPECT_EQ(board->crtColor, 0u);
        pressAt(kOnBoard);
        drawTo({400, 300});
        EXPECT_FALSE(ink().empty()) << "without a pen the sample starts the stroke";
        TearDown();
    }
    {
        SCOPED_TRACE("no board picture, no colour panel");
        BoardShape shape;
        shape.board = false;
        shape.colorBoard = false;
        build(1, -1, shape);
        const std::string lines = traced();
        EXPECT_NE(lines.find("no object \"mcBoard\""), std::string::npos) << lines;
        EXPECT_NE(lines.find("no object \"mcColorBoard\""), std::string::npos) << lines;
        // Without a board picture there is nothing for a stroke to start on, and each frame asks
        // for the system pointer because the pointer is never over a drawing area.
        pressAt(kOnBoard);
        drawTo({400, 300});
        EXPECT_TRUE(ink().empty());
        EXPECT_EQ(mouseEvents.back(), "ShowMouse");
        TearDown();
    }
    {
        SCOPED_TRACE("built twice, out of range tools");
        build();
        // The second call is refused as a whole. A second area would raise the container's child
        // count above 5.
        board->InitDrawWithTools(root);
        // The values 4 and -1 are the nearest ones outside 0 to 3 on either side. Both are traced
        // and change nothing, so the size stays 5.
        board->SetThickness(4);
        board->SetColor(-1);
        const std::string lines = traced();
        EXPECT_NE(lines.find("InitDrawWithTools runs once"), std::string::npos) << lines;
        EXPECT_NE(lines.find("thickness 4 is not 0 to 3"), std::string::npos) << lines;
        EXPECT_NE(lines.find("colour -1 is not 0 to 3"), std::string::npos) << lines;
        EXPECT_EQ(root->childCount(), 5u) << "one drawing area";
        EXPECT_DOUBLE_EQ(board->crtSize, 5);
        TearDown();
    }
    {
        SCOPED_TRACE("no container, not shared, unbuilt");
        // Only the screen is opened and the fixture's own board stays empty, because the objects
        // below are the ones under test.
        open();
        auto unbuilt = std::make_shared<DrawingBoard>();
        unbuilt->InitDrawWithTools(nullptr);
        unbuilt->Restart();
        unbuilt->MouseVisible(true);
        unbuilt->UnableDraw();
        EXPECT_EQ(unbuilt->state(), DrawingBoard::State::Unbuilt);
        // A board on the stack has no shared pointer owning it, so it cannot be kept by the
        // container as the others are. InitDrawWithTools notices this, writes a line and leaves it
        // Unbuilt.
        DrawingBoard onStack;
        onStack.InitDrawWithTools(root);
        EXPECT_EQ(onStack.state(), DrawingBoard::State::Unbuilt);
        const std::string lines = traced();
        EXPECT_NE(lines.find("no container"), std::string::npos) << lines;
        EXPECT_NE(lines.find("Restart before InitDrawWithTools"), std::string::npos) << lines;
        EXPECT_NE(lines.find("std::make_shared"), std::string::npos) << lines;
        EXPECT_TRUE(mouseEvents.empty());
        EXPECT_EQ(root->childByName("area"), nullptr);
    }
}

// Ownership runs from the container to the board: the container holds a share, so a screen may
// drop its own pointer and drawing goes on. The board must not keep the container alive in return,
// or neither would ever go.
TEST_F(DrawingBoardTest, TheContainerKeepsTheBoardAndItsHandlersNeverOutliveIt) {
    build();
    std::weak_ptr<DrawingBoard> weak = board;
    board.reset();
    ASSERT_FALSE(weak.expired()) << "the screen root keeps its board";
    pressAt(kOnBoard);
    drawTo({400, 300});
    EXPECT_FALSE(weak.lock()->shape->graphics().empty());
    host->release({400, 300});
    // The screen goes: the board goes with it.
    root->parent()->removeChild(root.get());
    // The fixture's own pointer has to go as well. While it held the root, the root would live on
    // and keep the board with it.
    root.reset();
    // Runs a frame after the container has gone, so a handler left behind would be called here.
    host->step();
    host.reset();
    EXPECT_TRUE(weak.expired());
}

// The declaration merges with what is there. mcPen was declared with 2 frames and is raised to 5
// in its first place in the list, and neither the earlier entry nor the second call produces a
// duplicate.
TEST(DrawingBoardNeeds, DeclaresTheBoardTheToolsWithTwoLooksAndTheFiveFramePen) {
    Tovrane::MovieNeeds needs;
    Tovrane::NeededObject pen;
    pen.path = "mcPen";
    pen.minFrames = 2;
    needs.objects.push_back(pen);  // declared by another use, with fewer frames
    Games::declareDrawingBoard(needs);
    Games::declareDrawingBoard(needs);
    std::vector<std::pair<std::string, int>> got;
    for (const auto& o : needs.objects) got.emplace_back(o.path, o.minFrames);
    // The order matters to the comparison: each panel comes before its buttons. Zero means that no
    // number of frames is asked for, while the buttons need 2 for their two looks.
    const std::vector<std::pair<std::string, int>> expected{{"mcPen", 5},
                                                            {"mcBoard", 0},
                                                            {"mcColorBoard", 0},
                                                            {"mcColorBoard/btnC0", 2},
                                                            {"mcColorBoard/btnC1", 2},
                                                            {"mcColorBoard/btnC2", 2},
                                                            {"mcColorBoard/btnC3", 2},
                                                            {"region", 0},
                                                            {"region/btnL1", 2},
                                                            {"region/btnL2", 2},
                                                            {"region/btnL3", 2},
                                                            {"region/btnL4", 2}};
    EXPECT_EQ(got, expected);
    for (const auto& o : needs.objects) EXPECT_FALSE(o.textField) << o.path;
}

}  // namespace
