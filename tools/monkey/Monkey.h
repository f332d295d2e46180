#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "stage/host/HeadlessHost.h"

namespace monkey {

// A trace line that reports a fault, and when it came.
struct FaultSeen {
    long action;
    std::uint64_t tick;
    std::string kind;
    std::string line;
};

// What a run did and saw.
struct Tally {
    long actions = 0;
    std::map<std::string, long> actionsByKind;
    long steered = 0;
    long screenChanges = 0;
    // Every movie whose root was on display, by its folded path, with the number
    // of times it came on display.
    std::map<std::string, long> moviesSeen;
    std::map<std::string, long> expectedByKind;
    std::map<std::string, long> faultsByKind;
    long faultLines = 0;
    std::vector<FaultSeen> firstFaults;  // the first few, in order
    long soundsStarted = 0;
    long exitRequests = 0;
};

// Plays random input at the application in a headless host: presses, releases,
// clicks, drags (short, long, off the stage), bursts of input within one frame,
// and ticks. Most input aims at what takes the pointer (the shell's standard
// buttons, the lesson cards and menu entries, and the clips of the screen on
// top); a share goes to any point of the stage. A run that stays on one screen
// too long is steered on: back to the menu or home, or into the lesson seen
// least. Every choice comes from one engine seeded with the run's seed, and the
// clock moves only by ticks, so a seed repeats its run exactly.
class Monkey {
public:
    // `record`, when given, receives the run as a player script (artroom-play
    // with the same seed repeats it).
    Monkey(stage::HeadlessHost& host, std::uint64_t seed, std::FILE* record = nullptr);

    // One action, with what it leaves in the trace and the sound log counted.
    void act();
    // The trace and sounds since the last action (those of the main movie's load).
    void collect();

    const Tally& tally() const { return m_tally; }

    // The most fault lines kept word for word.
    static constexpr std::size_t KeptFaults = 20;
    // Actions on one screen before the run is steered on: a lesson screen is
    // played with longer than the home screen or a menu, which only lead on.
    static constexpr long ScreenPatience = 25;
    static constexpr long MenuPatience = 8;

private:
    // What is on display before an action.
    struct View {
        std::vector<std::string> movies;        // paths of the movie roots on display, in tree order
        std::string current;                    // the movie on top: the innermost movie root
        std::vector<stage::Node::Ptr> named;    // the shell's standard buttons on display
        std::vector<stage::Node::Ptr> leaving;  // of those, the ones that go to another screen
        std::vector<stage::Node::Ptr> pieces;   // the other clips of the movie on top
    };

    void look();
    void walk(const stage::Node::Ptr& node, int owner, int nesting, const stage::Clip* enclosing,
              std::vector<std::pair<stage::Node::Ptr, int>>& clips, std::vector<int>& rootNesting);

    // Random numbers, all from m_engine.
    std::uint64_t below(std::uint64_t n);
    double uniform(double low, double high);
    bool chance(double p);

    stage::Point randomPoint();
    stage::Point offStagePoint();
    stage::Point aimedPoint();
    std::optional<stage::Point> pointOf(const stage::Node& node);
    std::optional<stage::Point> pointOnPiece(const stage::Node& piece);
    stage::Node::Ptr namedNode(const std::string& name) const;

    void click(stage::Point p);
    void press(stage::Point p);
    void release(stage::Point p);
    void move(stage::Point p);
    void tick(int n);
    void drag(stage::Point from, stage::Point to, int steps, bool release = true);
    void burst();
    void steer();
    bool clickNamed(const std::string& name);
    long unseenScreens(int lesson) const;
    int lessonToOpen() const;

    void count(const char* kind) { ++m_tally.actionsByKind[kind]; }
    void record(const std::string& line);

    stage::HeadlessHost& m_host;
    std::mt19937_64 m_engine;
    std::FILE* m_record;
    View m_view;
    // Where each node can be clicked, while the scene stays as it was: the
    // search for a point is much of the cost of an action. A node that has gone
    // since is never taken for another at the same address.
    struct KnownPoint {
        std::weak_ptr<const stage::Node> node;
        std::optional<stage::Point> point;
        std::uint64_t version = 0;  // the scene's version when it was found
        std::uint64_t tick = 0;
    };
    std::unordered_map<const stage::Node*, KnownPoint> m_points;
    static constexpr std::uint64_t UnreachableTicks = 30;
    std::string m_screenKey;
    std::vector<std::string> m_lastMovies;
    std::set<std::string> m_shown;
    long m_sameScreen = 0;
    int m_lessons = 0;
    std::set<std::pair<int, int>> m_entriesTried;  // (lesson, menu entry) that steering clicked
    std::vector<std::string> m_screens;            // the lesson screens of the application folder
    Tally m_tally;
};

}  // namespace monkey
