/*
 * Checks the faults that checkGameRules finds on a game screen, one kind of rule per test. The
 * screen is JSON text put together by small helpers, written to a scratch folder, loaded into a
 * stage with a silent backend and ticked once. A test calls show() first, then states in a
 * MovieNeeds what the screen's code wants from its objects, and compares the faults as "object:
 * what" lines. The positions and sizes in screenMovie() decide which rule each object breaks, so
 * moving one can change another test's result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ContentTestSupport.h"
#include "checker/GameRules.h"
#include "stage/movie/MovieLoader.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Stage.h"

namespace {

// A square of `size` units centred on its registration point.
std::string square(int size) {
    // The SVG sits inside a JSON string, so its attributes use single quotes and need no escaping.
    // The halves are whole-number divisions, so only an even size is centred: 100 gives the
    // viewBox -50 -50 100 100.
    std::ostringstream s;
    s << "{\"svg\": \"<svg xmlns='http://www.w3.org/2000/svg' viewBox='" << -size / 2 << ' ' << -size / 2 << ' '
      << size << ' ' << size << "'><rect x='" << -size / 2 << "' y='" << -size / 2 << "' width='" << size
      << "' height='" << size << "' fill='#E60027'/></svg>\"}";
    return s.str();
}

// Gives a whole layer with a single keyframe, brackets included. The visible key is written only
// to hide an object.
std::string place(const std::string& name, const std::string& symbol, double x, double y, bool visible = true) {
    std::ostringstream s;
    s << "[{\"frame\": 1, \"place\": {\"name\": \"" << name << "\", \"symbol\": \"" << symbol << "\", \"x\": " << x
      << ", \"y\": " << y << (visible ? "" : ", \"visible\": false") << "}}]";
    return s.str();
}

// Wraps a shape in a symbol of its own, which is what makes a placed object a clip. The object pic
// places its shape directly and so stays a picture.
std::string symbol(const std::string& id, const std::string& shape) {
    return "\"" + id + "\": {\"layers\": [[{\"frame\": 1, \"place\": {\"name\": \"art\", \"shape\": \"" + shape +
           "\"}}]]}";
}

// A game screen:
//   big      100 x 100 at (200, 200)        small  40 x 40 at (400, 200)
//   area0    200 x 200 at (700, 300)        btn0   a piece, 100 x 100, starting in area0
//   area1    200 x 200 at (700, 820)        btn1   a piece at (200, 600), its slot below the stage
//   area2    200 x 200 at (300, 450)        btn2   a piece at (1100, 200), under a cover
//   cover    300 x 300 at (1100, 200), above btn2
//   pic      a picture (not a clip) 100 x 100 at (900, 600)
std::string screenMovie() {
    // The order counts: cover comes after btn2 and so lies above it.
    std::vector<std::string> layers = {
        place("big", "Big", 200, 200),       place("small", "Small", 400, 200),  place("area0", "Area", 700, 300),
        place("area1", "Area", 700, 820),    place("area2", "Area", 300, 450),  place("btn0", "Big", 690, 310),
        place("btn1", "Big", 200, 600),      place("btn2", "Big", 1100, 200),   place("cover", "Cover", 1100, 200),
        place("gone", "Small", 50, 50, false),
        "[{\"frame\": 1, \"place\": {\"name\": \"pic\", \"shape\": \"big\", \"x\": 900, \"y\": 600}}]",
    };
    std::string joined;
    for (const auto& l : layers) joined += (joined.empty() ? "" : ", ") + l;
    return "{\"format\": 2, \"stage\": {\"width\": 1280, \"height\": 720, \"fps\": 60}, \"root\": \"Screen\", "
           "\"symbols\": {\"Screen\": {\"layers\": [" +
           joined + "]}, " + symbol("Big", "big") + ", " + symbol("Small", "small") + ", " + symbol("Area", "area") +
           ", " + symbol("Cover", "cover") + "}, \"shapes\": {\"big\": " + square(100) + ", \"small\": " +
           square(40) + ", \"area\": " + square(200) + ", \"cover\": " + square(300) + "}}";
}

class GameRules : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the folder outlives the stage and loader that read
    // from it.
    content_testing::TempDir app;
    std::unique_ptr<stage::Stage> st;
    std::shared_ptr<stage::MovieLoader> loader;

    // The reference returned points into the loader's content, so it is good only while the
    // fixture keeps the loader and stage, and a second call replaces both.
    stage::Clip& show() {
        app.write("screen.movie", screenMovie());
        st = std::make_unique<stage::Stage>(stage::StageConfig{app.dir.string(), 1280, 720, 60},
                                            stage::makeSilentBackend());
        st->trace().setCapture(true);
        st->trace().setEcho(false);
        loader = std::make_shared<stage::MovieLoader>(*st);
        st->root()->addChild(loader);
        loader->load("screen.movie");
        st->tick();
        auto shown = loader->content();
        EXPECT_NE(shown, nullptr);
        return *shown;
    }
    static std::vector<std::string> lines(const std::vector<checker::GameFault>& faults) {
        std::vector<std::string> out;
        for (const auto& f : faults) out.push_back(f.object + ": " + f.what);
        return out;
    }
};

}  // namespace

// The expected list is compared whole, so it fixes the order too: faults come in the order the
// paths were touched. The picture pic is 100 x 100, large enough for a finger, so its only fault
// is its kind.
TEST_F(GameRules, ATouchedObjectSmallerThanAFingerOrNotAClipIsAFault) {
    auto& shown = show();
    Tovrane::MovieNeeds needs;
    for (const char* path : {"big", "small", "gone", "nowhere", "pic"}) needs.touch(path);
    const auto found = lines(checker::checkGameRules(shown, needs));
    // Hidden and missing objects are not judged here (the needs' own check names a missing one).
    EXPECT_EQ(found, (std::vector<std::string>{
                         "small: is 40 x 40 stage units; a finger needs at least 64 x 64",
                         "pic: is a picture, not a clip: the code that makes it respond cannot take it"}));
}

// The geometry behind each fault: btn0 covers 640 to 740 by 260 to 360, wholly inside area0's 600
// to 800 by 200 to 400. area1 begins at y 720, just where the stage ends. The cover spans 950 to
// 1250 by 50 to 350, all around btn2. The count of three shows that btn1 with area2 adds nothing.
TEST_F(GameRules, APieceInItsSlotAnUnreachableSlotAndACoveredPieceAreFaults) {
    auto& shown = show();
    Tovrane::MovieNeeds needs;
    needs.slot("btn0", "area0");  // starts in it
    needs.slot("btn1", "area1");  // the slot lies below the stage's bottom edge
    needs.slot("btn2", "area2");  // the piece lies under the cover
    needs.slot("btn1", "area2");  // a fair slot: no fault
    const auto found = lines(checker::checkGameRules(shown, needs));
    ASSERT_EQ(found.size(), 3u) << content_testing::joined(found);
    EXPECT_TRUE(content_testing::anyLineHas(found, {"btn0: starts in its slot area0"}));
    EXPECT_TRUE(content_testing::anyLineHas(found, {"area1: lies where no finger can bring btn1"}));
    EXPECT_TRUE(content_testing::anyLineHas(found, {"btn2: cannot be pressed"}));
}

// Of the three verdicts only true is a fault; no verdict at all counts like false. The needs hold
// nothing else, so the line count comes from this rule alone.
TEST_F(GameRules, AScreenThatPassesUntouchedIsAFault) {
    auto& shown = show();
    struct Case {
        std::optional<bool> verdict;
        bool fault;
    } cases[] = {{true, true}, {false, false}, {std::nullopt, false}};
    for (const Case& c : cases) {
        Tovrane::MovieNeeds needs;
        // Set back to null for each case, so a verdict that is not asked for cannot pass on the
        // strength of an earlier round.
        stage::Node* asked = nullptr;
        needs.untouchedVerdict = [&](stage::Node& root) {
            asked = &root;
            return c.verdict;
        };
        const auto found = lines(checker::checkGameRules(shown, needs));
        EXPECT_EQ(asked, &shown);
        EXPECT_EQ(found.size(), c.fault ? 1u : 0u) << content_testing::joined(found);
        if (c.fault) {
            EXPECT_TRUE(content_testing::anyLineHas(found, {"-: passes its check untouched"}));
        }
    }
}
