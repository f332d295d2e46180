#include <gtest/gtest.h>

#include "stage/host/WindowPacer.h"

namespace {

using stage::WindowPacer;

TEST(WindowPacer, BusyTicksFollowTheFrameRateAndAbsorbLateWakeUps) {
    WindowPacer pacer(50);  // 20 ms a frame
    EXPECT_TRUE(pacer.due(0, true));
    EXPECT_DOUBLE_EQ(pacer.ticked(1000), 20);  // the first tick carries one frame
    EXPECT_FALSE(pacer.due(1010, true));
    EXPECT_DOUBLE_EQ(pacer.waitMs(1010, true), 10);
    // Woken 3 ms late: the next deadline stays on the schedule, not 20 ms after.
    EXPECT_TRUE(pacer.due(1023, true));
    EXPECT_DOUBLE_EQ(pacer.ticked(1023), 23);
    EXPECT_DOUBLE_EQ(pacer.waitMs(1023, true), 17);
}

TEST(WindowPacer, FallingBehindDropsFramesInsteadOfRushing) {
    WindowPacer pacer(50);
    pacer.ticked(0);
    // A frame that took 70 ms: the schedule starts again from now.
    pacer.ticked(70);
    EXPECT_DOUBLE_EQ(pacer.waitMs(70, true), 20);
    EXPECT_FALSE(pacer.due(85, true));
}

TEST(WindowPacer, IdleTicksAreRareAndBusinessIsServedAtOnce) {
    WindowPacer pacer(60);
    pacer.ticked(0);
    EXPECT_FALSE(pacer.due(50, false));
    EXPECT_DOUBLE_EQ(pacer.waitMs(50, false), WindowPacer::IdleTickMs - 50);
    EXPECT_TRUE(pacer.due(WindowPacer::IdleTickMs, false));
    pacer.ticked(WindowPacer::IdleTickMs);
    // A press long after the last frame is drawn at once, not a frame later.
    EXPECT_TRUE(pacer.due(WindowPacer::IdleTickMs + 40, true));
    pacer.ticked(WindowPacer::IdleTickMs + 40);
    EXPECT_NEAR(pacer.waitMs(WindowPacer::IdleTickMs + 40, true), 1000.0 / 60, 1e-9);
}

TEST(WindowPacer, OneTickCarriesNoMoreThanItsCap) {
    WindowPacer pacer(60);
    pacer.ticked(0);
    EXPECT_DOUBLE_EQ(pacer.ticked(60'000), WindowPacer::MaxTickMs);
    // A clock that went backwards carries nothing.
    EXPECT_DOUBLE_EQ(pacer.ticked(59'000), 0);
}

TEST(WindowPacer, UnusableRatesAreIgnored) {
    WindowPacer pacer(25);
    for (double fps :
         {0.0, -5.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        pacer.setFps(fps);
        EXPECT_DOUBLE_EQ(pacer.frameMs(), 40);
    }
}

}  // namespace
