#include "app/session.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace cellsim {
namespace {

TEST(PaintType, IsBroughtBackIntoRange) {
    struct Case {
        std::int32_t paint_type, default_cell;
        std::int64_t types;
        std::int32_t want;
    };
    const std::vector<Case> cases = {
        {0, 0, 3, 1},   // the default cell is skipped upwards
        {3, 0, 3, 0},   // past the last type wraps to 0 (skipped only on the next frame)
        {-1, 0, 3, 2},  // below 0 wraps to the last type
        {1, 0, 3, 1},
        {2, 0, 3, 2},
        {2, 2, 3, 0},  // skipping the default cell may wrap
        {-5, 0, 3, 2},
        {1000, 0, 3, 0},
        {0, 0, 1, 0},  // a single type that is also the default stays 0
        {-1, 1, 3, 2},
        {1, 1, 3, 2},
        {INT32_MIN, 0, 3, 2},
        {INT32_MAX, 0, 3, 0},
        {INT32_MAX, INT32_MAX, 3, 0},
        // no types at all: nothing to paint with
        {1, 0, 0, 0},
        {-1, 0, 0, 0},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalise_paint_type(c.paint_type, c.default_cell, c.types), c.want)
            << "paint_type " << c.paint_type << ", default " << c.default_cell << ", " << c.types
            << " types";
}

TEST(PaintType, TwoFramesAfterAWheelStep) {
    // Types 0, 1, 2 with default 0: one step down from 1 gives 0, which the next frame turns back
    // into 1; two steps down give -1, which turns into 2.
    EXPECT_EQ(normalise_paint_type(1 - 1, 0, 3), 1);
    EXPECT_EQ(normalise_paint_type(1 - 2, 0, 3), 2);
    // From 2 one step up gives 3: that frame shows 0, the next one 1.
    const std::int32_t shown = normalise_paint_type(2 + 1, 0, 3);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(normalise_paint_type(shown, 0, 3), 1);
}

}  // namespace
}  // namespace cellsim
