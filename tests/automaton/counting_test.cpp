// Neighbourhood counting: the neighbour read at the borders, the seven shapes, and the exact,
// bounded counter against a position-by-position oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/exact_counter.hpp"
#include "tests/support/naive_count.hpp"
#include "tests/support/rule_builder.hpp"

namespace cellsim {
namespace {

using testing::naive_count;

// Counts neighbours by type on grids whose expected result is known, then compares the counter
// with slower methods. The tests write straight into previous_cells, which is what previous_cell
// and count_matches read, so no step has to run first. Small grids have their numbers worked out
// by hand; random and larger ones are checked against naive_count. For radii in the billions,
// positions_on_grid or plain arithmetic gives the expected value. Tests that change outside_cell,
// width or height do so after grid_of has returned and before they count.
Automaton grid_of(int w, int h, int fill_value) {
    Automaton a = testing::whole_window(w, h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) a.previous_cells.set_cell(x, y, to_cell(fill_value));
    return a;
}

TEST(PreviousCell, ColumnZeroRowZeroAndBeyondReadAsOutside) {
    Automaton a = grid_of(10, 10, 1);
    a.outside_cell = 7;
    // A value unlike the fill shows that the last column and row, 9 of 0 to 9, are still read from
    // the grid.
    a.previous_cells.set_cell(9, 9, 3);
    const std::pair<int, int> outside[] = {{0, 5}, {5, 0}, {10, 5}, {5, 10}, {-1, 5}, {5, -1}};
    for (auto [x, y] : outside) EXPECT_EQ(a.previous_cell(x, y), 7) << x << "," << y;
    EXPECT_EQ(a.previous_cell(1, 1), 1);
    EXPECT_EQ(a.previous_cell(9, 9), 3);
}

TEST(PreviousCell, UsedPartBeyondTheAllocationReadsZero) {
    Automaton a = grid_of(10, 10, 1);
    // Widens the used part without adding storage: column 15 is now inside it but has no stored
    // cell, while column 20 equals the width and is outside.
    a.width = 20;
    EXPECT_EQ(a.previous_cell(15, 5), 0);
    EXPECT_EQ(a.previous_cell(20, 5), a.outside_cell);
}

// The sizes leave out the centre and are indexed by radius - 1. A square of radius 2 has 5 * 5 - 1
// = 24 positions, a diamond of radius 3 has 2 * 3 * 4 = 24.
struct ShapeSize {
    NeighbourhoodPattern pattern;
    int sizes[5];  // radius 1..5
};

// The result becomes part of the test's name, so shape names must be unique and made of letters,
// digits or underscores.
std::string shape_name(const ::testing::TestParamInfo<ShapeSize>& param) {
    return std::string(shape(param.param.pattern).name);
}

class ShapeSizes : public ::testing::TestWithParam<ShapeSize> {};

// A uniform grid counts every position of the shape, the centre never; with the outside cell of
// the same type, a corner counts the same number, mostly from positions beyond the grid.
TEST_P(ShapeSizes, CountEveryPositionOnceAndNeverTheCentre) {
    const ShapeSize s = GetParam();
    for (int r = 1; r <= 5; ++r) {
        // Built anew for each radius, because the outside cell is changed below and the first
        // count must run before that.
        Automaton a = grid_of(32, 32, 1);
        EXPECT_EQ(a.count_matches({1}, 16, 16, s.pattern, r), s.sizes[r - 1]) << "radius " << r;
        a.outside_cell = 1;
        // From (-40, 5) even radius 5 reaches no further than column -35, so there every counted
        // position is an outside one.
        for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {31, 31}, {31, 0}, {-40, 5}})
            EXPECT_EQ(a.count_matches({1}, x, y, s.pattern, r), s.sizes[r - 1])
                << "radius " << r << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShapeSizes,
    ::testing::Values(ShapeSize{PatternSquare, {8, 24, 48, 80, 120}},
                      ShapeSize{PatternDiamond, {4, 12, 24, 40, 60}},
                      ShapeSize{PatternCircle, {4, 12, 28, 48, 80}},
                      ShapeSize{PatternCross, {4, 8, 12, 16, 20}},
                      ShapeSize{PatternX, {4, 8, 12, 16, 20}},
                      ShapeSize{PatternHorizontal, {2, 4, 6, 8, 10}},
                      ShapeSize{PatternVertical, {2, 4, 6, 8, 10}}),
    shape_name);

TEST(CountMatches, NoPositionsForRadiusZeroNegativeOrAnUnknownShape) {
    Automaton a = grid_of(16, 16, 1);
    // With the outside cell matching too, any position visited by mistake would be counted,
    // wherever it lies.
    a.outside_cell = 1;
    // INT32_MIN is included because its negation does not fit in 32 bits.
    for (int p = -1; p <= 8; ++p)
        for (int r : {0, -3, INT32_MIN}) EXPECT_EQ(a.count_matches({1}, 8, 8, NeighbourhoodPattern(p), r), 0);
    for (int r : {1, 5, 100, INT32_MAX}) {
        EXPECT_EQ(a.count_matches({1}, 8, 8, NeighbourhoodPattern(7), r), 0);
        EXPECT_EQ(a.count_matches({1}, 8, 8, NeighbourhoodPattern(-1), r), 0);
    }
    EXPECT_EQ(a.count_matches({}, 8, 8, PatternSquare, 3), 0);
}

TEST(CountMatches, CornerCellSeesColumnZeroAndRowZeroAsOutside) {
    Automaton a = grid_of(10, 10, 1);
    // Of the eight neighbours, (1,2), (2,1) and (2,2) are on the grid; the other five lie in
    // column 0 or row 0.
    EXPECT_EQ(a.count_matches({1}, 1, 1, PatternSquare, 1), 3);
    a.outside_cell = 2;
    EXPECT_EQ(a.count_matches({2}, 1, 1, PatternSquare, 1), 5);
}

TEST(CountMatches, OutsideCellEqualToATypeCountsLikeIt) {
    Automaton a = grid_of(10, 10, 0);
    a.outside_cell = 2;
    EXPECT_EQ(a.count_matches({2}, 1, 5, PatternSquare, 1), 3);  // column 0 alone
    a.previous_cells.set_cell(2, 5, 2);
    EXPECT_EQ(a.count_matches({2}, 1, 5, PatternSquare, 1), 4);
}

TEST(CountMatches, ListedTypesAddUpAndRepeatsCountAgain) {
    Automaton a = grid_of(10, 10, 0);
    a.previous_cells.set_cell(4, 4, 1);
    a.previous_cells.set_cell(6, 6, 1);
    a.previous_cells.set_cell(5, 6, 2);
    EXPECT_EQ(a.count_matches({1}, 5, 5, PatternSquare, 1), 2);
    // Each of the two matching cells is counted once per listing, so 2 * 2 = 4.
    EXPECT_EQ(a.count_matches({1, 1}, 5, 5, PatternSquare, 1), 4);
    EXPECT_EQ(a.count_matches({1, 2}, 5, 5, PatternSquare, 1), 3);
}

struct Membership {
    NeighbourhoodPattern pattern;
    int radius, dx, dy;
    bool inside;
};

TEST(CountMatches, ShapeMembership) {
    // Circles compare squared distances: at radius 3, offset (2,2) gives 8 <= 9 and is inside,
    // (3,1) gives 10 and is not. Diamonds compare |dx| + |dy| with the radius.
    const Membership cases[] = {
        {PatternCircle, 2, 2, 0, true},   {PatternCircle, 2, 1, 1, true},
        {PatternCircle, 2, 2, 1, false},  {PatternCircle, 3, 2, 2, true},
        {PatternCircle, 3, 3, 1, false},  {PatternX, 2, 2, -2, true},
        {PatternX, 2, 1, 0, false},       {PatternX, 2, 2, -1, false},
        {PatternDiamond, 3, 2, 1, true},  {PatternDiamond, 3, 2, 2, false},
        {PatternCross, 3, 0, -3, true},   {PatternCross, 3, 1, 1, false},
        {PatternHorizontal, 2, -2, 0, true}, {PatternHorizontal, 2, 0, 1, false},
        {PatternVertical, 2, 0, 2, true},  {PatternVertical, 2, 1, 0, false},
        {PatternSquare, 2, -2, 2, true},  {PatternSquare, 2, 3, 0, false},
    };
    for (const Membership& c : cases) {
        Automaton a = grid_of(20, 20, 0);
        // This is the one cell of type 1, so the count is 1 exactly when the shape contains the
        // offset.
        a.previous_cells.set_cell(10 + c.dx, 10 + c.dy, 1);
        EXPECT_EQ(a.count_matches({1}, 10, 10, c.pattern, c.radius), c.inside ? 1 : 0)
            << "pattern " << c.pattern << " radius " << c.radius << " offset " << c.dx << ","
            << c.dy;
    }
}

TEST(Distance, IsTheSinglePrecisionEuclideanDistance) {
    EXPECT_FLOAT_EQ(distance(0, 0, 3, 4), 5.0f);
    EXPECT_FLOAT_EQ(distance(7, 2, 5, 0), std::sqrt(8.0f));
    // The difference is 2^32 - 1, which overflows a 32-bit subtraction.
    EXPECT_FLOAT_EQ(distance(INT32_MIN, 0, INT32_MAX, 0), 4294967295.0f);
}

// Random small worlds, including used parts larger than the allocation, centres in column 0 and
// beyond the grid, and every outside value: the counter must agree with the oracle everywhere.
TEST(CountMatches, AgreesWithThePositionByPositionOracle) {
    // The fixed seed repeats the same worlds on each run with one standard library; another
    // library's distribution may map the numbers differently.
    std::mt19937 rng(20261215);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int world = 0; world < 300; ++world) {
        const int alloc_w = pick(1, 12), alloc_h = pick(1, 12);
        Automaton a(alloc_w, alloc_h);
        // Against 1 to 12 allocated columns, this gives used parts that are empty, smaller, equal
        // or larger.
        a.width = pick(-1, 15);
        a.height = pick(-1, 15);
        a.outside_cell = pick(-2, 3);
        for (int x = 0; x < alloc_w; ++x)
            for (int y = 0; y < alloc_h; ++y) a.previous_cells.set_cell(x, y, to_cell(pick(-1, 3)));
        for (int probe = 0; probe < 20; ++probe) {
            std::vector<std::int32_t> types(static_cast<std::size_t>(pick(0, 3)));
            // Types may repeat, and -2 is never stored in a cell, so it can match through the
            // outside cell alone.
            for (auto& t : types) t = pick(-2, 3);
            const int x = pick(-3, 16), y = pick(-3, 16), r = pick(-2, 18);
            const auto p = NeighbourhoodPattern(pick(0, kShapeCount));  // the last is no shape
            const std::int32_t expected = naive_count(a, types, x, y, p, r);
            ASSERT_EQ(a.count_matches(types, x, y, p, r), expected)
                << "world " << world << " pattern " << p << " r " << r << " at " << x << ","
                << y << " size " << a.width << "x" << a.height << " alloc " << alloc_w << "x"
                << alloc_h;
            // Counts the same probe with the constructor's last argument set, which must not
            // change the result.
            ASSERT_EQ(ExactCounter(a, types, true).count(x, y, p, r), expected)
                << "with row sums: world " << world << " pattern " << p << " r " << r << " at " << x << ","
                << y << " size " << a.width << "x" << a.height << " alloc " << alloc_w << "x"
                << alloc_h;
        }
    }
}

// Radii far beyond the grid take the arithmetic paths over long runs of rows.
TEST(CountMatches, LargeRadiiAgreeWithTheOracle) {
    Automaton a = grid_of(48, 40, 0);
    a.previous_cells.set_cell(10, 10, 1);
    a.previous_cells.set_cell(30, 20, 2);
    for (int p = 0; p < kShapeCount; ++p)
        for (int outside : {-1, 0, 2})
            for (auto [x, y] : {std::pair{20, 15}, {0, 0}, {47, 39}}) {
                a.outside_cell = outside;
                // Type 1 at (10, 10) is the one value not listed. With outside 0, a square of
                // radius 700 therefore counts 1401 * 1401 - 1 - 1 = 1962799.
                const std::vector<std::int32_t> types{0, 2};
                const auto pattern = NeighbourhoodPattern(p);
                ASSERT_EQ(a.count_matches(types, x, y, pattern, 700),
                          naive_count(a, types, x, y, pattern, 700))
                    << "pattern " << p << " outside " << outside;
            }
}

// The number of positions of the shape that lie on the grid's readable cells, by visiting the
// grid rather than the shape: usable for any radius.
int positions_on_grid(const Automaton& a, int x, int y, NeighbourhoodPattern p, int r) {
    int n = 0;
    // Starts at 1 because column 0 and row 0 read as outside. The centre is not skipped here, so
    // in_neighbourhood has to reject offset (0, 0).
    for (int j = 1; j < a.width; ++j)
        for (int k = 1; k < a.height; ++k) n += testing::in_neighbourhood(p, j - x, k - y, r);
    return n;
}

TEST(CountMatches, HugeRadiiFinishAndSaturate) {
    // Even a single line has 2 * r = 4,000,000,000 positions, more than INT32_MAX, and 2 * r
    // itself overflows 32 bits.
    constexpr int r = 2'000'000'000;
    // The outside cell keeps its default, which must be -1 for the saturating count below to find
    // anything.
    Automaton a = grid_of(64, 48, 0);
    for (int p = 0; p < kShapeCount; ++p) {
        const auto pattern = NeighbourhoodPattern(p);
        // Zeros on the grid: exactly the shape's positions that fall on it.
        EXPECT_EQ(a.count_matches({0}, 20, 30, pattern, r), positions_on_grid(a, 20, 30, pattern, r))
            << "pattern " << p;
        // Beyond the grid every shape has billions of positions.
        EXPECT_EQ(a.count_matches({-1}, 20, 30, pattern, r), INT32_MAX) << "pattern " << p;
        EXPECT_EQ(a.count_matches({1}, 20, 30, pattern, r), 0) << "pattern " << p;
    }
}

TEST(CountMatches, HugeUsedPartBeyondTheAllocationReadsZero) {
    // Held in 64 bits because the cross adds two lines to 3,999,999,996 before the expected value
    // is capped.
    constexpr std::int64_t big = 2'000'000'000;
    Automaton a = grid_of(64, 48, 1);
    a.width = big;
    a.height = big;
    // Centre (20, 30): the shape's positions within columns and rows 1 .. big-1, by shape.
    const std::int64_t line_x = big - 2, line_y = big - 2;
    // Each arm stops at the nearer border: 19 columns to the left, 29 rows above, and big - 1 - 30
    // rows below. The total is 2,000,000,036, just under INT32_MAX, so X must be exact and not
    // saturated.
    const std::int64_t diagonals = (big - 1 - 30) + 19 + 29 + 19;
    // In the order of the enum from PatternCross on, since it is indexed by p - PatternCross.
    const std::int64_t sparse[] = {line_x + line_y, diagonals, line_x, line_y};
    for (int p = PatternSquare; p <= PatternVertical; ++p) {
        const auto pattern = NeighbourhoodPattern(p);
        // Stored cells hold 1 and unstored ones read 0, so the two types together match the whole
        // used part and nothing outside it.
        const std::int32_t on_used_part = a.count_matches({0, 1}, 20, 30, pattern, big);
        if (p <= PatternCircle)
            EXPECT_EQ(on_used_part, INT32_MAX) << p;
        else
            EXPECT_EQ(on_used_part, std::min<std::int64_t>(sparse[p - PatternCross], INT32_MAX)) << p;
        // Type 1 exists in stored cells alone, so enlarging the used part must not change its
        // count.
        EXPECT_EQ(a.count_matches({1}, 20, 30, pattern, big),
                  positions_on_grid(grid_of(64, 48, 1), 20, 30, pattern, big))
            << p;
        // Centred on the last stored column and row, so the shape spans stored and unstored cells
        // at a radius small enough for the oracle.
        EXPECT_EQ(a.count_matches({0, 1}, 63, 47, pattern, 40),
                  naive_count(a, {0, 1}, 63, 47, pattern, 40))
            << p;
    }
}

}  // namespace
}  // namespace cellsim
