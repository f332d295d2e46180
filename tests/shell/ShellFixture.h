#pragma once

// The shell's test bench: an application folder put together from the movies in
// data/ (a home screen, a lesson menu, a screen template and a feedback clip
// template) and synthesised MP3 files, a headless host running it, and the
// helpers that journeys use to click, read the tree and read what was heard.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Codes/Register.h"
#include "Tovrane/Base.h"
#include "Tovrane/Common.h"
#include "Tovrane/MenuBase.h"
#include "Tovrane/ScreenKinds.h"
#include "stage/TestSupport.h"
#include "stage/host/HeadlessHost.h"

namespace shell_test {

inline std::string readData(const std::string& file) {
    std::ifstream in(std::string(ARTROOM_SHELL_DATA) + "/" + file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

inline std::string lessonDir(int lesson) { return "Volume1/lession" + std::to_string(lesson) + "/"; }

// About 261 ms of silence: 16 ticks at 60 frames a second.
constexpr int kSoundFrames = 10;
constexpr int kSoundTicks = 16;

// An application folder for the shell: main.movie, the shared sounds and
// feedback clips, and the lessons asked for.
struct ShellApp {
    testing_support::TempApp app;

    std::string dir() const { return app.dir.string(); }
    void sound(const std::string& rel, int frames = kSoundFrames) const {
        app.write(rel, testing_support::fakeMp3(frames));
    }
    void writeMain() const { app.write("main.movie", readData("main.movie")); }
    void writeShared(int feedbackFrames = 5) const {
        for (const char* s : {"Sd_DJ", "Sd_Mubiao", "Qingjing_Title", "TanMi_Title", "Game_Title", "Baobao_Title"})
            sound(std::string("Volume1/Shared/Sounds/") + s + ".mp3");
        writeFeedback(feedbackFrames);
    }
    void writeFeedback(int frames) const {
        const std::string clip = replaced(readData("feedback.movie"), "@FRAMES@", std::to_string(frames));
        for (int k = 1; k <= 4; ++k) app.write("Volume1/Shared/Movies/dui" + std::to_string(k) + ".movie", clip);
        for (int k = 1; k <= 2; ++k) app.write("Volume1/Shared/Movies/cuo" + std::to_string(k) + ".movie", clip);
    }
    // A screen movie of the fixture's screen, bound to `className`.
    void writeScreen(int lesson, const std::string& movie, const std::string& className) const {
        app.write(lessonDir(lesson) + movie + ".movie", replaced(readData("screen.movie"), "@CLASS@", className));
    }
    void writeLesson(int lesson) const {
        const std::string dir = lessonDir(lesson);
        app.write(dir + "caidan.movie", readData("caidan.movie"));
        for (const auto& kind : Tovrane::screenKinds()) {
            writeScreen(lesson, kind.movie, kind.movie);
            sound(dir + "Sounds/" + kind.label + "_Intro.mp3");
        }
        for (const char* s : {"Caidan_Intro", "Caidan_Mubiao", "TanMi1_Sd3"}) sound(dir + "Sounds/" + s + ".mp3");
    }
    void writeVolume(int feedbackFrames = 5) const {
        writeMain();
        writeShared(feedbackFrames);
        for (int n = 1; n <= 20; ++n) writeLesson(n);
    }
};

// Paths of names from the home screen down, for the first menu loaded and the
// screen it shows.
inline const std::string kMenu = "lesContainer/*/*";
inline const std::string kHost = kMenu + "/container/host";
inline const std::string kScreen = kHost + "/*";

// Keeps the sound log entries a journey asserts on: starts of the sounds that
// the shell composes (titles, intros, game sounds, the DJ and Mubiao sounds) and
// stopall. Stops and completions depend on the lengths of the sounds.
inline std::vector<std::string> shellStarts(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const auto& line : log) {
        if (line == "stopall") {
            out.push_back(line);
            continue;
        }
        if (line.rfind("start ", 0) != 0) continue;
        for (const char* kind : {"_Title.mp3", "_Intro.mp3", "_DJ.mp3", "_Mubiao.mp3"}) {
            const std::string k = kind;
            if (line.size() > k.size() && line.compare(line.size() - k.size(), k.size(), k) == 0) out.push_back(line);
        }
    }
    return out;
}

class ShellHost {
public:
    explicit ShellHost(const std::string& appDir, std::uint64_t seed = 7) : m_host(appDir) {
        registerAllClasses(m_host.stage().classes());
        m_host.stage().random().seed(seed);
    }
    stage::HeadlessHost& host() { return m_host; }
    stage::Stage& stage() { return m_host.stage(); }
    Tovrane::Common& common() { return *Tovrane::Common::getInstance(); }

    ::testing::AssertionResult start() {
        std::string error;
        if (!m_host.loadMain(error)) return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess();
    }
    void step(int ticks = 1) { m_host.step(ticks); }
    ::testing::AssertionResult click(const std::string& path) {
        std::string error;
        if (!m_host.clickOn(path, error)) return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess();
    }
    // Clicks once the node can be clicked, waiting up to `ticks` ticks for an
    // animation to bring it in.
    ::testing::AssertionResult clickWhenReady(const std::string& path, int ticks) {
        for (int t = 0; t < ticks; ++t) {
            auto n = node(path);
            if (n && m_host.clickablePoint(*n)) break;
            step();
        }
        return click(path);
    }
    stage::Node::Ptr node(const std::string& path) const {
        auto found = m_host.findNodes(path);
        return found.empty() ? nullptr : found.front();
    }
    std::shared_ptr<stage::Clip> clip(const std::string& path) const {
        auto n = node(path);
        return n && n->kind() == stage::NodeKind::Clip ? std::static_pointer_cast<stage::Clip>(n) : nullptr;
    }
    bool shown(const std::string& path) const {
        auto n = node(path);
        return n && n->visible();
    }
    // The screen shown in the first menu's host.
    std::shared_ptr<Tovrane::Base> screen() const { return std::dynamic_pointer_cast<Tovrane::Base>(node(kScreen)); }
    std::vector<std::string> sounds() { return m_host.takeSoundLog(); }
    std::vector<std::string> starts() { return shellStarts(m_host.takeSoundLog()); }
    std::vector<std::string> trace() { return m_host.takeTrace(); }
    void clearLogs() {
        m_host.takeSoundLog();
        m_host.takeTrace();
    }

private:
    stage::HeadlessHost m_host;
};

// A journey on the fixture application: all twenty lessons, feedback clips of
// five frames. The shared services start afresh for every test.
class Journey : public ::testing::Test {
protected:
    ShellApp app;
    std::unique_ptr<ShellHost> shell;

    virtual void writeApp() { app.writeVolume(); }
    void SetUp() override {
        Tovrane::Common::resetForTests();
        writeApp();
        shell = std::make_unique<ShellHost>(app.dir());
        ASSERT_TRUE(shell->start());
    }
    void TearDown() override {
        shell.reset();
        Tovrane::Common::resetForTests();
    }
    // Opens a lesson from the home screen the way a child does: its page, then
    // its button; the menu is on display after one tick.
    void openLesson(int lesson) {
        ASSERT_TRUE(shell->click("btnPage" + std::to_string((lesson - 1) / 10)));
        ASSERT_TRUE(shell->click("btn" + std::to_string((lesson - 1) % 10)));
        shell->step();
        ASSERT_NE(shell->node(kMenu), nullptr) << "no menu for lesson " << lesson;
    }
    // Opens entry a1..a4 of the first menu; the screen is on display after one tick.
    void openEntry(int entry) {
        ASSERT_TRUE(shell->click(kMenu + "/a" + std::to_string(entry)));
        shell->step();
        ASSERT_NE(shell->screen(), nullptr) << "no screen for entry a" << entry;
    }
};

// Whether a debug trace line is one of the paths the shell writes as it uses
// them (sound files, movie files, the entry screens a menu opens), not a report
// of something wrong.
// The lines the activity mechanics write as they judge and restart, as they
// stand: "restart", "cheer", "link 1", "link null".
inline bool isJudgingLine(const std::string& line) {
    if (line == "restart" || line == "cheer") return true;
    if (line.rfind("link ", 0) != 0) return false;
    const std::string rest = line.substr(5);
    return rest == "null" || (!rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos);
}

inline bool isPathLine(const std::string& line) {
    if (line.find(' ') != std::string::npos || line.find(':') != std::string::npos) return false;
    auto endsWith = [&](const char* s) {
        const std::string e = s;
        return line.size() > e.size() && line.compare(line.size() - e.size(), e.size(), e) == 0;
    };
    return endsWith(".mp3") || endsWith(".movie") || line.rfind("Volume1/lession", 0) == 0;
}

// Lines a journey expects. Exact: nothing else, in this order. Otherwise (the
// real volume, whose screens may do more) the expected lines come in this order
// among others, and every debug trace line is a path line or a judging line.
inline ::testing::AssertionResult linesMatch(const std::vector<std::string>& actual,
                                             const std::vector<std::string>& expected, bool exact, bool isTrace) {
    auto show = [](const std::vector<std::string>& v) {
        std::string out;
        for (const auto& l : v) out += "\n    " + l;
        return out;
    };
    if (exact) {
        if (actual == expected) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "expected:" << show(expected) << "\n  got:" << show(actual);
    }
    std::size_t at = 0;
    for (const auto& line : actual) {
        if (at < expected.size() && line == expected[at]) ++at;
        if (isTrace && !isPathLine(line) && !isJudgingLine(line))
            return ::testing::AssertionFailure() << "trace reports: " << line;
    }
    if (at == expected.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected in order:" << show(expected) << "\n  got:" << show(actual);
}

// Walks the whole road of one lesson: home, the lesson's page and button, its
// menu, each of the four entries with every next and previous screen, back to
// the menu after each, and home. At each step it checks what is on display, the
// sounds started in order and that the debug trace holds only the paths the
// shell writes (see linesMatch for `exact`). `atEachScreen`, when given, runs on
// every screen once its opening is checked, and leaves the logs empty. Returns
// the number of screens opened.
inline int walkRoad(ShellHost& shell, int lesson, bool exact = true,
                    const std::function<void(const Tovrane::ScreenKind&)>& atEachScreen = {}) {
    using Tovrane::Base;
    const std::string dir = lessonDir(lesson);
    const std::string shared = dir + "../Shared/Sounds/";
    auto common = Tovrane::Common::getInstance();
    int screens = 0;
    // Content may animate its buttons in; the fixtures' buttons are there at once.
    const int patience = exact ? 0 : 600;
    auto click = [&](const std::string& path) { return shell.clickWhenReady(path, patience); };

    if (shell.shown("mcIntro")) {
        EXPECT_TRUE(click("mcIntro/btn"));
        EXPECT_FALSE(shell.shown("mcIntro"));
    }
    shell.clearLogs();
    const int page = (lesson - 1) / 10;
    EXPECT_TRUE(click("btnPage" + std::to_string(page)));
    EXPECT_TRUE(click("btn" + std::to_string((lesson - 1) % 10)));
    EXPECT_EQ(common->mainDir, dir);
    shell.step();
    EXPECT_TRUE(shell.shown("mcLogo"));
    EXPECT_TRUE(linesMatch(shell.trace(), (std::vector<std::string>{"Volume1/lession1/../Shared/Sounds/Sd_DJ.mp3",
                                                       dir + "caidan.movie", dir + "Sounds/Caidan_Intro.mp3"}), exact, true))
        << "lesson " << lesson;
    EXPECT_TRUE(linesMatch(shell.starts(), (std::vector<std::string>{"start Volume1/lession1/../Shared/Sounds/Sd_DJ.mp3",
                                                        "start " + dir + "Sounds/Caidan_Intro.mp3"}), exact, false))
        << "lesson " << lesson;

    auto expectScreen = [&](const Tovrane::ScreenKind& kind, const std::vector<std::string>& traceBefore,
                            std::vector<std::string> startsBefore, bool logo) {
        ++screens;
        shell.step();
        auto screen = shell.screen();
        ASSERT_NE(screen, nullptr) << kind.movie << " of lesson " << lesson;
        EXPECT_EQ(screen->kind(), &kind) << "lesson " << lesson;
        EXPECT_EQ(screen->crtLes, kind.label);
        EXPECT_EQ(shell.host().findNodes(kHost + "/*").size(), 1u) << kind.movie;
        EXPECT_TRUE(shell.shown(kMenu + "/container"));
        EXPECT_EQ(shell.shown("mcLogo"), logo) << kind.movie << " of lesson " << lesson;
        auto trace = traceBefore;
        trace.push_back(dir + kind.movie + ".movie");
        if (kind.title) {
            const std::string title = shared + Base::titleLabel(kind.label) + "_Title.mp3";
            trace.push_back(title);
            startsBefore.push_back("start " + title);
        }
        EXPECT_TRUE(linesMatch(shell.trace(), trace, exact, true)) << kind.movie << " of lesson " << lesson;
        EXPECT_TRUE(linesMatch(shell.starts(), startsBefore, exact, false)) << kind.movie << " of lesson " << lesson;
        if (atEachScreen) atEachScreen(kind);
    };
    auto go = [&](const char* button, const std::string& targetLabel) {
        EXPECT_TRUE(click(kScreen + "/" + button)) << "lesson " << lesson;
        const auto* target = Tovrane::screenKindOf(Base::lowerCase(targetLabel));
        EXPECT_NE(target, nullptr);
        if (target) expectScreen(*target, {}, {"stopall"}, target->movie == "tanmi1");
    };

    const char* entries[] = {"qingjing", "tanmi1", "game1", "baobao"};
    for (int e = 0; e < 4; ++e) {
        const auto& entry = *Tovrane::screenKindOf(entries[e]);
        EXPECT_TRUE(click(kMenu + "/a" + std::to_string(e + 1))) << "lesson " << lesson;
        expectScreen(entry, {dir + entry.movie}, {}, e < 2);
        std::vector<const Tovrane::ScreenKind*> chain{&entry};
        while (!chain.back()->next.empty()) {
            go(Tovrane::btnNext, chain.back()->next);
            chain.push_back(Tovrane::screenKindOf(Base::lowerCase(chain.back()->next)));
        }
        while (!chain.back()->prev.empty()) {
            go(Tovrane::btnPrev, chain.back()->prev);
            chain.push_back(Tovrane::screenKindOf(Base::lowerCase(chain.back()->prev)));
        }
        EXPECT_TRUE(click(kScreen + "/btnReturn"));
        EXPECT_FALSE(shell.shown(kMenu + "/container"));
        EXPECT_TRUE(shell.shown("mcLogo"));
        EXPECT_TRUE(linesMatch(shell.trace(), std::vector<std::string>{shared + "Sd_DJ.mp3"}, exact, true));
        EXPECT_TRUE(linesMatch(shell.starts(), (std::vector<std::string>{"stopall", "start " + shared + "Sd_DJ.mp3"}), exact, false));
    }
    EXPECT_TRUE(click(kMenu + "/btnBack"));
    EXPECT_EQ(shell.node(kMenu), nullptr);
    EXPECT_FALSE(shell.shown("mcLogo"));
    EXPECT_TRUE(linesMatch(shell.trace(), std::vector<std::string>{shared + "Sd_DJ.mp3"}, exact, true));
    EXPECT_TRUE(linesMatch(shell.starts(), std::vector<std::string>{"start " + shared + "Sd_DJ.mp3"}, exact, false));
    return screens;
}

}  // namespace shell_test
