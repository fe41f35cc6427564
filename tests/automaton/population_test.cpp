// Population counts against a cell-by-cell count, over the shapes of grid and the kinds of
// content that choose the different counting paths.
#include "automaton/population.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/rule_builder.hpp"

namespace cellsim {
namespace {

// The reference that count_population is held to: one plain read per cell, clamped to the smaller
// of used part and stored grid, so a zero or negative size counts nothing. of_type has an entry
// for every type, even those without cells.
Population count_cell_by_cell(const Automaton& a) {
    Population p;
    p.of_type.assign(a.cell_types.size(), 0);
    for (std::int32_t x = 0; x < std::min(a.width, a.cells.columns()); ++x) {
        for (std::int32_t y = 0; y < std::min(a.height, a.cells.rows()); ++y) {
            const Cell v = a.cells.get_cell(x, y);
            // The sign is tested first because a negative value cast to size_t would become huge.
            // With 2 types, 0 and 1 are counted by type, while -1 and 2 go to no_type.
            if (v >= 0 && static_cast<std::size_t>(v) < a.cell_types.size()) {
                ++p.of_type[static_cast<std::size_t>(v)];
            } else {
                ++p.no_type;
            }
        }
    }
    return p;
}

struct Case {
    const char* what;
    std::int32_t window_width, window_height;
    std::int32_t width, height;  // the used part
    std::size_t types;
    int lowest, highest;  // cell values drawn uniformly from this range
};

// Window cells outside the used part hold a value that would be counted if they were read.
Automaton filled(const Case& c, unsigned seed) {
    Automaton a(c.window_width, c.window_height);
    a.width = c.width;
    a.height = c.height;
    for (std::size_t t = 0; t < c.types; ++t) testing::add_type(a, "t" + std::to_string(t));
    // The fill must come before the drawing below, which overwrites only the used part and leaves
    // the 1s around it.
    a.fill(1);
    std::mt19937 engine(seed);
    // The distribution draws int, since the standard does not define it for 8-bit types; both
    // bounds are included. The fixed seed makes every run draw the same grid.
    std::uniform_int_distribution<int> value(c.lowest, c.highest);
    // Clamping keeps the writes inside the window when the used part is larger than it.
    for (std::int32_t x = 0; x < std::min(c.width, c.window_width); ++x) {
        for (std::int32_t y = 0; y < std::min(c.height, c.window_height); ++y) {
            a.cells.set_cell(x, y, to_cell(value(engine)));
        }
    }
    return a;
}

TEST(Population, MatchesACellByCellCount) {
    const Case cases[] = {
        {"Life soup, the used part is the window", 640, 480, 640, 480, 2, 0, 1},
        {"two types and cells naming none", 64, 48, 64, 48, 2, -3, 4},
        {"two types, only type 0", 100, 37, 100, 37, 2, 0, 0},
        {"two types, used part narrower and shorter", 90, 70, 33, 21, 2, 0, 1},
        {"two types, a stray 2 is no type", 40, 40, 40, 40, 2, 0, 2},
        {"one type", 50, 50, 50, 50, 1, -1, 1},
        {"four types in a column of odd height", 70, 53, 70, 53, 4, 0, 3},
        {"four types, used part of odd size inside the window", 80, 80, 61, 47, 4, -2, 5},
        {"sixteen types, every value", 64, 64, 64, 64, 16, -128, 127},
        {"seventeen types", 64, 64, 64, 64, 17, 0, 20},
        {"forty types, every value", 33, 65, 33, 65, 40, -128, 127},
        {"200 types, those past 127 cannot stand in the grid", 30, 30, 30, 30, 200, -128, 127},
        {"no types", 20, 20, 20, 20, 0, -5, 5},
        {"used part larger than the window", 20, 10, 50, 50, 3, 0, 2},
        {"empty used part", 20, 10, 0, 10, 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Automaton a = filled(c, 7);
        const Population expected = count_cell_by_cell(a);
        const Population counted = count_population(a);
        EXPECT_EQ(counted.of_type, expected.of_type);
        EXPECT_EQ(counted.no_type, expected.no_type);
        // The total includes cells without a type, so it must equal the clamped area: a used part
        // of 50 x 50 in a 20 x 10 window gives 200. The first factor is widened so that the
        // product is computed in 64 bits.
        EXPECT_EQ(counted.total(), std::int64_t{std::min(c.width, c.window_width)} *
                                       std::min(c.height, c.window_height));
    }
}

// Sixteen cells share a byte counter per value; a column of one value overflows it unless it
// is emptied in time.
TEST(Population, LongRunsOfOneValueOverflowNoCounter) {
    for (std::size_t types : {std::size_t{2}, std::size_t{4}, std::size_t{40}}) {
        SCOPED_TRACE(types);
        Automaton a = testing::whole_window(2048, 1024);
        for (std::size_t t = 0; t < types; ++t) testing::add_type(a, "t" + std::to_string(t));
        a.fill(1);
        Population counted = count_population(a);
        ASSERT_EQ(counted.of_type.size(), types);
        EXPECT_EQ(counted.of_type[1], 2048 * 1024);
        EXPECT_EQ(counted.of_type[0], 0);
        // Changing the last cell of the last column moves exactly one count from type 1 to type 0,
        // so a count that stopped short of the end would show here.
        a.cells.set_cell(2047, 1023, 0);
        counted = count_population(a);
        EXPECT_EQ(counted.of_type[1], 2048 * 1024 - 1);
        EXPECT_EQ(counted.of_type[0], 1);
        EXPECT_EQ(counted.no_type, 0);
    }
}

// Resizing gives default-made types without names or rules, which is enough where only the number
// of types matters.
Automaton with_type_count(std::int32_t window_w, std::int32_t window_h, std::size_t types) {
    Automaton a(window_w, window_h);
    a.cell_types.resize(types);
    return a;
}

TEST(PopulationOfTheUsedPart, CountsEachTypeOverTheStoredUsedPart) {
    Automaton a = with_type_count(10, 8, 3);
    a.width = 4;
    a.height = 3;
    a.fill(0);
    a.cells.set_cell(0, 0, 1);
    a.cells.set_cell(3, 2, 1);  // the used part's last cell
    a.cells.set_cell(1, 1, 2);
    a.cells.set_cell(2, 1, -1);  // names no type
    a.cells.set_cell(2, 2, 7);   // names no type
    a.cells.set_cell(4, 0, 2);   // beyond the used part: not counted
    a.cells.set_cell(0, 3, 2);
    // The used part has 4 * 3 = 12 cells: two 1s, one 2 and two that name no type leave 7 zeros.
    // total() is still 12 because it includes the two without a type.
    EXPECT_EQ(count_population(a).of_type, (std::vector<std::int64_t>{7, 2, 1}));
    EXPECT_EQ(count_population(a).total(), 12);

    // Width 30 is cut to the 10 stored columns, giving 10 * 2 = 20 cells. The -1 at (2, 1) is
    // still inside, but the 7 at (2, 2) now lies below the used part, hence 19 typed cells.
    a.width = 30;  // the used part reaches past the stored columns: only stored cells count
    a.height = 2;
    EXPECT_EQ(count_population(a).total(), 20);
    std::int64_t total = 0;
    for (std::int64_t c : count_population(a).of_type) total += c;
    EXPECT_EQ(total, 20 - 1) << "one of the stored cells names no type";

    // A negative width counts as empty, yet the result keeps one zero for each of the 3 types.
    a.width = -3;
    EXPECT_EQ(count_population(a).of_type, (std::vector<std::int64_t>{0, 0, 0}));
    EXPECT_EQ(count_population(a).total(), 0);
}

TEST(PopulationOfTheUsedPart, TypesPastTheLargestCellValueCountNothing) {
    Automaton a = with_type_count(4, 4, 200);
    a.width = a.height = 4;
    a.fill(127);
    // Types 128 to 199 have no cell value that could name them. The -128 stored here names no
    // type, so of the 16 cells 15 remain for type 127 and none reaches type 128.
    a.cells.set_cell(0, 0, to_cell(128));  // reads back as -128
    const std::vector<std::int64_t> counts = count_population(a).of_type;
    ASSERT_EQ(counts.size(), 200u);
    EXPECT_EQ(counts[127], 15);
    EXPECT_EQ(counts[128], 0);
}

}  // namespace
}  // namespace cellsim
