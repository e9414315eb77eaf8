#include "core/Timer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quor {
namespace {

// A clock the test moves by hand, ticking in nanoseconds.
constexpr std::int64_t kTicksPerSecond = 1'000'000'000;
std::uint64_t fakeTicks = 0;
std::uint64_t ReadFakeCounter() {
    return fakeTicks;
}

void Advance(double seconds) {
    fakeTicks += static_cast<std::uint64_t>(std::llround(seconds * kTicksPerSecond));
}

class TimerTest : public ::testing::Test {
protected:
    void StartAt(double uptimeSeconds) {
        fakeTicks = static_cast<std::uint64_t>(uptimeSeconds * kTicksPerSecond);
        timer.Start(&ReadFakeCounter, kTicksPerSecond);
    }
    Timer timer;
};

TEST_F(TimerTest, StartsAtRestAndStaysThereWithoutUpdates) {
    StartAt(100.0);
    Advance(1.0);
    EXPECT_EQ(timer.deltaTime, 0.0f);
    EXPECT_EQ(timer.time, 0.0f);
    EXPECT_EQ(timer.fps, 0.0f);
    EXPECT_EQ(timer.smoothDeltaTime, 0.0f);
    EXPECT_EQ(timer.frequency, kTicksPerSecond);
}

TEST_F(TimerTest, FrameTimeStaysExactAfterAMonthOfUptime) {
    // At a month of uptime a float holding seconds since boot is spaced a
    // quarter second apart; every frame must still see its own 10 ms.
    StartAt(30.0 * 24 * 3600);
    for (int frame = 0; frame < 100; ++frame) {
        Advance(0.010);
        timer.Update();
        ASSERT_NEAR(timer.deltaTime, 0.010f, 1e-7f) << "frame " << frame;
    }
    EXPECT_NEAR(timer.time, 1.0f, 1e-5f);
}

TEST_F(TimerTest, FpsIsRefreshedOnlyAfterHalfASecond) {
    StartAt(5.0);
    Advance(0.010);
    timer.Update();
    Advance(0.010);
    timer.Update();
    EXPECT_NEAR(timer.deltaTime, 0.01f, 1e-7f);
    EXPECT_EQ(timer.fps, 0.0f);
    EXPECT_EQ(timer.frameCount, 2);

    // Fifty frames in all bring time to exactly 0.5 s, which is not yet past it.
    for (int i = 0; i < 48; ++i) {
        Advance(0.010);
        timer.Update();
    }
    EXPECT_EQ(timer.fps, 0.0f);  // exactly 0.5 s: not yet
    Advance(0.010);
    timer.Update();
    EXPECT_NEAR(timer.fps, 51.0f / 0.51f, 0.01f);
    EXPECT_EQ(timer.frameCount, 0);
    EXPECT_FLOAT_EQ(timer.fpsTime, timer.time);
}

TEST_F(TimerTest, SmoothDeltaTimeAveragesTheLatestTwentyFrames) {
    StartAt(0.0);
    Advance(0.020);
    timer.Update();
    // The nineteen empty slots count as zero.
    EXPECT_NEAR(timer.smoothDeltaTime, 0.001f, 1e-7f);
    for (int i = 1; i < Timer::kHistorySize; ++i) {
        Advance(0.020);
        timer.Update();
    }
    EXPECT_NEAR(timer.smoothDeltaTime, 0.020f, 1e-6f);
    // One long frame moves the mean by a twentieth of its difference.
    Advance(0.220);
    timer.Update();
    EXPECT_NEAR(timer.smoothDeltaTime, 0.030f, 1e-6f);
}

TEST_F(TimerTest, SystemCounterAdvances) {
    Timer real;
    real.Start();
    EXPECT_GT(real.frequency, 0);
    real.Update();
    EXPECT_GE(real.deltaTime, 0.0f);
    EXPECT_GE(real.time, 0.0f);
}

}  // namespace
}  // namespace quor
