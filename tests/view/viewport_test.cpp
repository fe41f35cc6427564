#include "view/viewport.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace cellsim {
namespace {

TEST(CellRect, FollowsTheWindowScale) {
    struct Case {
        std::int32_t x, y;
        Axis columns, rows;
        std::int64_t x0, y0;
        CellRect want;
    };
    const std::vector<Case> cases = {
        // 32x20 cells in 640x480: 20x24 steps, rectangles one pixel larger
        {0, 0, {32, 640}, {20, 480}, 0, 0, {0, 0, 20, 24}},
        {1, 0, {32, 640}, {20, 480}, 0, 0, {20, 0, 40, 24}},
        {31, 19, {32, 640}, {20, 480}, 0, 0, {620, 456, 640, 480}},
        // 300 across 640: size 2, the last cell runs from 637 to 639
        {299, 0, {300, 640}, {20, 480}, 0, 0, {637, 0, 639, 24}},
        {150, 0, {300, 640}, {20, 480}, 0, 0, {320, 0, 322, 24}},
        // more cells than pixels: size 0, one pixel each
        {999, 0, {1000, 640}, {20, 480}, 0, 0, {639, 0, 639, 24}},
        // the origin shifts everything
        {2, 3, {32, 640}, {20, 480}, 5, -7, {45, 65, 65, 89}},
        // the product comes before the division, also where it passes 32 bits
        {2000000000, 0, {2100000000, 32767}, {20, 480}, 0, 0, {31206, 0, 31206, 24}},
    };
    for (const Case& c : cases) {
        const CellRect r = cell_rect(c.x, c.y, c.columns, c.rows, c.x0, c.y0);
        SCOPED_TRACE(testing::Message() << "cell " << c.x << "," << c.y << " of " << c.columns.cells
                                        << "x" << c.rows.cells);
        EXPECT_EQ(r.x1, c.want.x1);
        EXPECT_EQ(r.y1, c.want.y1);
        EXPECT_EQ(r.x2, c.want.x2);
        EXPECT_EQ(r.y2, c.want.y2);
    }
}

// Which cell a pixel shows after every rectangle is drawn in order: the last one covering it.
std::int32_t last_cell_over(std::int64_t p, Axis axis) {
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < axis.cells; ++i)
        if (axis.start(i) <= p && p <= axis.start(i) + axis.size()) found = i;
    return found;
}

TEST(Band, EveryPixelShowsTheLastCellDrawnOverIt) {
    for (Axis axis : {Axis{32, 640}, Axis{20, 480}, Axis{30, 640}, Axis{300, 640}, Axis{640, 640},
                      Axis{641, 640}, Axis{1000, 640}, Axis{1, 640}, Axis{7, 3}, Axis{5, 1}}) {
        SCOPED_TRACE(testing::Message() << axis.cells << " cells over " << axis.pixels);
        std::int64_t p = 0;
        while (p <= axis.extent()) {
            const Band b = band_at(p, axis);
            ASSERT_LE(b.first, p);
            ASSERT_GE(b.last, p);
            for (std::int64_t q = p; q <= b.last; ++q) ASSERT_EQ(last_cell_over(q, axis), b.cell);
            p = b.last + 1;
        }
        EXPECT_EQ(last_cell_over(p, axis), -1) << "pixels past the extent show no cell";
    }
}

}  // namespace
}  // namespace cellsim
