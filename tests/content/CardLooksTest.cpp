#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "ContentTestSupport.h"
#include "checker/CardLooks.h"
#include "checker/VolumeChecker.h"
#include "stage/movie/MovieLoader.h"
#include "stage/scene/Clip.h"
#include "stage/scene/Stage.h"

using checker::CardLooks;

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(__FILE__).parent_path() / "fixtures" / "cards";
const fs::path kContent = fs::path(__FILE__).parent_path().parent_path().parent_path() / "content";

// The problems found on a fixture movie, shown and come to rest as the checker shows it,
// each as "object: what".
std::vector<std::string> judged(const std::string& movie) {
    stage::Stage st(stage::StageConfig{kFixtures.string(), 1280, 720, 60}, stage::makeSilentBackend());
    st.trace().setCapture(true);
    st.trace().setEcho(false);
    auto loader = std::make_shared<stage::MovieLoader>(st);
    st.root()->addChild(loader);
    loader->load(movie);
    st.tick();
    std::vector<std::string> out;
    auto shown = loader->content();
    if (!shown) {
        ADD_FAILURE() << movie << " did not load";
        return out;
    }
    for (const CardLooks::Problem& p : CardLooks::judge(*shown)) out.push_back(p.object + ": " + p.what);
    return out;
}

std::vector<std::string> about(const std::vector<std::string>& lines, const std::string& object) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(object + ": ", 0) == 0) out.push_back(l);
    return out;
}

std::string readText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Each card of the fixture shows one way a card can look wrong, or right.
TEST(CardLooks, JudgesEachCardByItsPixels) {
    const auto lines = judged("cards.movie");
    struct Case {
        std::string card;
        std::vector<std::vector<std::string>> expected;  // the words of each line expected, in any order
    };
    const std::vector<Case> cases = {
        // A yellow picture inside the cream disc of a blue card.
        {"good", {}},
        // A purple picture on a purple card, though it lies in the disc.
        {"same", {{"contrast of picture and card", "#8E5BD9", "delta E 0"}}},
        // Too big for the disc: past it, on a card shown at 0.6.
        {"past", {{"a picture past its card's disc", "of the picture lies outside the disc"}}},
        // Blue and purple are told apart at rest; the card's second look is purple.
        {"pressed (pressed at frame 2)", {{"contrast of picture and card", "#8E5BD9"}}},
        {"pressed", {}},
        // A hidden card is not judged.
        {"hidden", {}},
        // The picture of a numbered card drawn elsewhere: white on the card's cream disc.
        {"btn4", {{"contrast of picture and card", "#FFFFFF", "#FFF8E7", "delta E 9"}}},
        {"btn5", {}},
        // A blue card on blue water.
        {"onBlue", {{"contrast of card and backdrop", "#2D63FA", "delta E 0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        const auto mine = about(lines, c.card);
        EXPECT_EQ(mine.size(), c.expected.size()) << content_testing::joined(mine);
        for (const auto& words : c.expected)
            EXPECT_TRUE(content_testing::anyLineHas(mine, words)) << content_testing::joined(mine);
    }
    // Frames are put back as they were.
    stage::Stage st(stage::StageConfig{kFixtures.string(), 1280, 720, 60}, stage::makeSilentBackend());
    auto loader = std::make_shared<stage::MovieLoader>(st);
    st.root()->addChild(loader);
    loader->load("cards.movie");
    st.tick();
    ASSERT_NE(loader->content(), nullptr);
    CardLooks::judge(*loader->content());
    auto pressed = std::dynamic_pointer_cast<stage::Clip>(loader->content()->childByName("pressed"));
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(pressed->currentFrame(), 1);
}

// The checker reports the looks of cards as gaps of the movie that holds them.
TEST(CardLooks, TheVolumeCheckerReportsThemAsGaps) {
    content_testing::TempDir app;
    app.write("main.movie", readText(kFixtures / "cards.movie"));
    checker::CheckOptions options;
    options.app = app.dir;
    checker::VolumeChecker c(options);
    std::vector<std::string> lines;
    for (const checker::Gap& g : c.run())
        if (g.file == "main.movie") lines.push_back(g.text());
    EXPECT_TRUE(content_testing::anyLineHas(lines, {"main.movie: same: contrast of picture and card"}))
        << content_testing::joined(lines);
    EXPECT_TRUE(content_testing::anyLineHas(lines, {"main.movie: past: a picture past its card's disc"}))
        << content_testing::joined(lines);
    EXPECT_FALSE(content_testing::anyLineHas(lines, {"main.movie: good:"})) << content_testing::joined(lines);
}

// A lesson shows one picture: the home card's (icon), the menu's (hero), and
// the same picture, with the same colours, on its first explore screen. Three explore screens build their picture from
// parts as the child taps (the house opens its door, the bare tree grows its
// leaves, the snowman is dressed): they show those parts.
TEST(LessonPictures, EachLessonShowsOnePictureEverywhere) {
    const std::map<std::string, std::string> builtFromParts = {
        {"lesson08.lesson", "things/house{door=#3A2E39}"},
        {"lesson09.lesson", "things/treetop"},
        {"lesson15.lesson", "things/snowman-plain"},
    };
    const std::regex setLine(R"(^set (icon|hero) (\S+)\s*$)");
    const std::regex tanmiLine(R"(^movie tanmi1 +scene=(\S+))");
    int lessons = 0;
    for (const auto& entry : fs::directory_iterator(kContent / "lessons")) {
        if (entry.path().extension() != ".lesson") continue;
        ++lessons;
        SCOPED_TRACE(entry.path().filename().string());
        std::map<std::string, std::string> set;
        std::string tanmi;
        std::istringstream in(readText(entry.path()));
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_match(line, m, setLine)) set[m[1]] = m[2];
            if (std::regex_search(line, m, tanmiLine)) tanmi = m[1];
        }
        ASSERT_TRUE(set.count("icon") && set.count("hero"));
        EXPECT_EQ(set["icon"], set["hero"]);
        ASSERT_FALSE(tanmi.empty());
        const std::string scene = readText(kContent / "scenes" / tanmi);
        const auto parts = builtFromParts.find(entry.path().filename().string());
        const std::string art = "art=" + (parts == builtFromParts.end() ? set["icon"] : parts->second);
        bool shown = false;
        for (std::size_t at = scene.find(art); at != std::string::npos && !shown; at = scene.find(art, at + 1)) {
            const std::size_t end = at + art.size();
            shown = end == scene.size() || scene[end] == ' ' || scene[end] == '\n';
        }
        EXPECT_TRUE(shown || scene.find("art=$icon") != std::string::npos) << tanmi << " does not show " << art;
    }
    EXPECT_GT(lessons, 0);
}
