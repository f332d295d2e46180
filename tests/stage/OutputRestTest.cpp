/*
 * Replays timed scripts of ticks and sound starts through OutputRest and compares the rests and
 * wakes it reports with an expected list. A tick hands the rule the time and whether something
 * sounds; a start only calls wake(), which takes no time. The rule holds its state between calls,
 * so the order of steps matters and each script gets a fresh object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage/sound/OutputRest.h"

using namespace stage;

namespace {

// A run of the rule on a made-up clock: each step is a tick ("t", with what
// sounds then) or a start ("s"), at a time in ms; what the output did is noted
// as it happens: "rest" or "wake".
struct Step {
    char kind;  // 't' tick, 's' start
    double atMs;
    // Left out of a step, this means quiet, so {'t', 100} is a quiet tick at 100 ms.
    bool sounding = false;
};

std::vector<std::string> run(const std::vector<Step>& steps) {
    OutputRest rest(0);
    std::vector<std::string> did;
    for (const Step& s : steps) {
        if (s.kind == 's') {
            // wake() is true only when it ended a rest, so starts while the output is awake leave
            // no entry. The time here just labels the entry.
            if (rest.wake()) did.push_back("wake@" + std::to_string(int(s.atMs)));
        } else if (rest.update(s.sounding, s.atMs) == OutputRest::Step::Rest) {
            did.push_back("rest@" + std::to_string(int(s.atMs)));
        }
    }
    return did;
}

using Did = std::vector<std::string>;

}  // namespace

TEST(OutputRest, RestsAfterASecondOfQuietAndWakesForTheNextSound) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Did did;
    };
    // The second runs from the first quiet tick, not from the last sounding one: sounding at 2500
    // and quiet at 2600 gives a rest at 3600, not 3500. A start between ticks counts from the tick
    // after it: start at 950, tick at 1100, rest at 2100.
    const std::vector<Case> cases = {
        {"quiet from the start: rests once a second has passed, once",
         {{'t', 100}, {'t', 999}, {'t', 1000}, {'t', 1100}, {'t', 5000}},
         {"rest@1000"}},
        {"a sound that plays for two seconds keeps it awake; the second of quiet counts from its end",
         {{'s', 500}, {'t', 600, true}, {'t', 1500, true}, {'t', 2500, true}, {'t', 2600}, {'t', 3599}, {'t', 3600}},
         {"rest@3600"}},
        {"a sound waiting for its decode counts as sounding",
         {{'s', 900}, {'t', 1000, true}, {'t', 2500, true}, {'t', 2600}, {'t', 3600}},
         {"rest@3600"}},
        {"a start while resting wakes it, and only that start",
         {{'t', 1000}, {'s', 4000}, {'s', 4000}, {'t', 4016, true}, {'t', 4500}, {'t', 5499}, {'t', 5500}},
         {"rest@1000", "wake@4000", "rest@5500"}},
        {"a sound started and ended between two ticks still restarts the second",
         {{'t', 900}, {'s', 950}, {'t', 1100}, {'t', 1949}, {'t', 2100}},
         {"rest@2100"}},
        {"a start that failed at once (nothing sounds after it) lets it rest a second later",
         {{'t', 1000}, {'s', 3000}, {'t', 3100}, {'t', 4099}, {'t', 4100}},
         {"rest@1000", "wake@3000", "rest@4100"}},
        {"a clock that steps back starts the second again",
         {{'s', 500}, {'t', 600}, {'t', 200}, {'t', 1199}, {'t', 1200}},
         {"rest@1200"}},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.steps), c.did) << c.name;
}

TEST(OutputRest, NeverRestsWhileSomethingSounds) {
    OutputRest rest(0);
    // ASSERT stops at the first wrong tick, and the streamed time tells which one it was.
    for (double t = 0; t < 60000; t += 100) ASSERT_EQ(rest.update(true, t), OutputRest::Step::Keep) << t;
    EXPECT_FALSE(rest.resting());
    EXPECT_FALSE(rest.wake());
}
