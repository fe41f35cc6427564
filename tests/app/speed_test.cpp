/*
 * Checks the ladder of running speeds and the meter that measures the real rate. A speed hands out
 * the generations due on each tick and carries fractions over as credit, so that slow speeds skip
 * ticks and fast ones make several generations in one. The meter is fed time points and running
 * totals by the caller, which lets the test do without a real clock.
 */
#include "app/speed.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace cellsim {
namespace {

TEST(SpeedLadder, PlusAndMinusStopAtTheEnds) {
    Speed speed;
    EXPECT_EQ(speed.label(), "30/s");
    const std::vector<std::string> up = {"60/s",    "100/s",   "200/s",    "500/s", "1000/s",
                                         "2000/s",  "5000/s",  "10000/s",  "max",   "max"};
    for (const std::string& want : up) {
        speed.faster();
        EXPECT_EQ(speed.label(), want);
    }
    EXPECT_TRUE(speed.fastest());
    const std::vector<std::string> down = {"10000/s", "5000/s", "2000/s", "1000/s", "500/s",
                                           "200/s", "100/s", "60/s", "30/s", "20/s", "10/s", "5/s", "2/s", "1/s", "1/s"};
    for (const std::string& want : down) {
        speed.slower();
        EXPECT_EQ(speed.label(), want);
    }
    EXPECT_FALSE(speed.fastest());
}

TEST(SpeedLadder, EachSpeedMakesItsGenerationsASecondSpreadOverTheTicks) {
    Speed speed;
    for (int i = 0; i < 10; ++i) speed.slower();  // 1 a second
    for (const std::int32_t per_second :
         {1, 2, 5, 10, 20, 30, 60, 100, 200, 500, 1000, 2000, 5000, 10000}) {
        ASSERT_EQ(speed.per_second(), per_second);
        std::int32_t made = 0, most = 0;
        for (int tick = 0; tick < 3 * kTicksPerSecond; ++tick) {
            const std::int32_t due = speed.due_on_tick();
            made += due;
            most = std::max(most, due);
        }
        EXPECT_EQ(made, 3 * per_second) << per_second << " a second";
        // This is the rate per tick rounded up, which means the work is spread evenly and not done
        // in bursts. At 100 a second and 30 ticks that is (100 + 29) / 30 = 4.
        EXPECT_EQ(most, (per_second + kTicksPerSecond - 1) / kTicksPerSecond) << per_second;
        speed.faster();
    }
    ASSERT_TRUE(speed.fastest());
    EXPECT_EQ(speed.due_on_tick(), 0) << "as fast as it goes runs apart from the ticks";
}

TEST(SpeedLadder, DroppedCreditStartsTheCountAfresh) {
    Speed speed;
    for (int i = 0; i < 3; ++i) speed.slower();  // 5 a second: one every sixth tick
    for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(speed.due_on_tick(), 0);
    // Five ticks have saved up 5/6 of a generation, so without the drop the very next tick would
    // make one.
    speed.drop_credit();
    for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(speed.due_on_tick(), 0);
    EXPECT_EQ(speed.due_on_tick(), 1);
}

TEST(RateMeter, MeasuresOverAboutTheLastSecond) {
    using namespace std::chrono_literals;
    RateMeter meter;
    const RateMeter::Clock::time_point t0{};
    EXPECT_EQ(meter.update(t0, 0), 0.0);
    // 100 a second for two seconds, then 10 a second: after one more second the rate is 10.
    for (int i = 1; i <= 20; ++i) meter.update(t0 + i * 100ms, 10 * i);
    // The loop's last sample had this same time and count, so a repeated sample must not disturb
    // the rate.
    EXPECT_DOUBLE_EQ(meter.update(t0 + 2000ms, 200), 100.0);
    double rate = 0;
    for (int i = 1; i <= 10; ++i) rate = meter.update(t0 + 2000ms + i * 100ms, 200 + i);
    EXPECT_NEAR(rate, 10.0, 1.0);
    meter.reset();
    // After a reset the first sample has nothing to be measured against, so the rate is 0 again.
    EXPECT_EQ(meter.update(t0 + 5000ms, 300), 0.0);
}

}  // namespace
}  // namespace cellsim
