// Cell access: storage bounds, the 8-bit write and fill.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "automaton/automaton.hpp"

namespace cellsim {
namespace {

TEST(CellGrid, PositionsOutsideTheAllocationReadZeroAndIgnoreWrites) {
    Automaton a(640, 480);
    // One step beyond each of the four edges, then the extreme coordinates, where index arithmetic
    // done before a bounds check could overflow. In a plain column by column layout an unchecked
    // 0,480 would land on cell 1,0, which is why the whole grid is looked through afterwards.
    const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {640, 0}, {0, 480}, {INT32_MIN, 5},
                                           {5, INT32_MAX}};
    for (auto [x, y] : outside) {
        a.cells.set_cell(x, y, 7);
        EXPECT_EQ(a.cells.get_cell(x, y), 0) << x << "," << y;
    }
    // Nothing leaked into the stored cells either.
    for (int x = 0; x < 640; ++x)
        for (int y = 0; y < 480; ++y) ASSERT_EQ(a.cells.get_cell(x, y), 0);
}

TEST(CellGrid, ColumnZeroAndRowZeroAreOrdinaryCells) {
    Automaton a(640, 480);
    a.cells.set_cell(0, 0, 3);
    a.cells.set_cell(639, 479, 4);
    EXPECT_EQ(a.cells.get_cell(0, 0), 3);
    EXPECT_EQ(a.cells.get_cell(639, 479), 4);
}

// A stored cell wraps modulo 256 into -128 to 127: 200 becomes 200 - 256 = -56, 300 becomes 44,
// and 256 becomes 0.
TEST(CellGrid, WritesKeepTheLowEightBitsAsASignedNumber) {
    const std::pair<std::int64_t, int> cases[] = {{200, -56}, {255, -1}, {-1, -1}, {256, 0},
                                                  {300, 44},  {127, 127}, {128, -128}};
    Automaton a(16, 16);
    for (auto [written, read] : cases) {
        a.cells.set_cell(5, 5, to_cell(written));
        EXPECT_EQ(a.cells.get_cell(5, 5), read) << written;
    }
}

TEST(CellGrid, StorageIsColumnMajor) {
    CellGrid g(4, 3);
    g.set_cell(2, 1, 9);
    // column(x) is indexed by y, so code may walk down a column through it without calling
    // get_cell.
    EXPECT_EQ(g.column(2)[1], 9);
}

TEST(Automaton, ConstructionGivesEmptyRuleSetAndBlankGrids) {
    Automaton a(64, 48);
    EXPECT_EQ(a.window_width(), 64);
    EXPECT_EQ(a.window_height(), 48);
    EXPECT_TRUE(a.cell_types.empty());
    EXPECT_TRUE(a.type_by_name.empty());
    EXPECT_EQ(a.default_cell, 0);
    // A negative number is no index into cell_types, unlike the default cell's 0.
    EXPECT_EQ(a.outside_cell, -1);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 48; ++y) {
            ASSERT_EQ(a.cells.get_cell(x, y), 0);
            ASSERT_EQ(a.previous_cells.get_cell(x, y), 0);
        }
}

TEST(Automaton, FillReachesTheWholeAllocationAndLeavesThePreviousGrid) {
    Automaton a(40, 30);
    // The used part is made smaller than the storage, so that a fill stopping at width and height
    // would leave zeros behind.
    a.width = 10;
    a.height = 10;
    // A mark in the other grid: a fill that wrote there, or swapped the two grids, would lose it.
    a.previous_cells.set_cell(3, 3, 2);
    a.fill(4);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y) ASSERT_EQ(a.cells.get_cell(x, y), 4) << x << "," << y;
    EXPECT_EQ(a.previous_cells.get_cell(3, 3), 2);
    EXPECT_EQ(a.previous_cells.get_cell(4, 4), 0);
}

}  // namespace
}  // namespace cellsim
