#include "app/fill.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/rule_builder.hpp"

namespace cellsim {
namespace {

// Types 0..3 with default 2, a used part of 100x80 in a 120x90 grid whose spare cells hold 9.
Automaton four_types() {
    Automaton a(120, 90);
    a.width = 100;
    a.height = 80;
    for (const char* name : {"a", "b", "c", "d"}) testing::add_type(a, name);
    a.default_cell = 2;
    a.fill(9);
    return a;
}

std::vector<std::int64_t> histogram(const Automaton& a) {
    std::vector<std::int64_t> counts(4, 0);
    for (std::int32_t x = 0; x < a.width; ++x)
        for (std::int32_t y = 0; y < a.height; ++y) ++counts.at(static_cast<std::size_t>(a.cells.get_cell(x, y)));
    return counts;
}

TEST(RandomFill, TheDensityIsTheShareOfCellsOtherThanTheDefault) {
    for (const std::int32_t percent : kFillDensities) {
        Automaton a = four_types();
        random_fill(a, 1, percent);
        const std::vector<std::int64_t> counts = histogram(a);
        const double cells = 100.0 * 80.0;
        EXPECT_NEAR(100.0 * (cells - static_cast<double>(counts[2])) / cells, percent, 2.0) << percent;
        // The other three types share the filled cells evenly.
        for (const std::size_t t : {0u, 1u, 3u})
            EXPECT_NEAR(static_cast<double>(counts[t]) / cells, percent / 300.0, 0.02) << percent;
        // Beyond the used part nothing changes.
        EXPECT_EQ(a.cells.get_cell(100, 0), 9);
        EXPECT_EQ(a.cells.get_cell(0, 80), 9);
    }
}

TEST(RandomFill, TheSameSeedGivesTheSameCells) {
    Automaton a = four_types(), b = four_types(), c = four_types();
    random_fill(a, 7, 50);
    random_fill(b, 7, 50);
    random_fill(c, 8, 50);
    EXPECT_EQ(histogram(a), histogram(b));
    int same = 0, differ = 0;
    for (std::int32_t x = 0; x < 100; ++x) {
        for (std::int32_t y = 0; y < 80; ++y) {
            ASSERT_EQ(a.cells.get_cell(x, y), b.cells.get_cell(x, y));
            (a.cells.get_cell(x, y) == c.cells.get_cell(x, y) ? same : differ) += 1;
        }
    }
    EXPECT_GT(differ, 2000) << "another seed, other cells";
}

TEST(RandomFill, WithOnlyTheDefaultTypeEveryCellIsDefault) {
    Automaton a(10, 10);
    a.width = 10;
    a.height = 10;
    testing::add_type(a, "only");
    a.fill(5);
    random_fill(a, 1, 100);
    for (std::int32_t x = 0; x < 10; ++x)
        for (std::int32_t y = 0; y < 10; ++y) ASSERT_EQ(a.cells.get_cell(x, y), 0);
}

TEST(FillSettings, DensitiesStopAtTheEndsAndEachFillHasItsOwnSeed) {
    FillSettings fill;
    EXPECT_EQ(fill.percent(), 50);
    fill.sparser();
    EXPECT_EQ(fill.percent(), 25);
    for (int i = 0; i < 9; ++i) fill.sparser();
    EXPECT_EQ(fill.percent(), kFillDensities.front());
    for (int i = 0; i < 9; ++i) fill.denser();
    EXPECT_EQ(fill.percent(), 100);
    EXPECT_EQ(fill.next_seed(), 1u);
    EXPECT_EQ(fill.next_seed(), 2u);
}

}  // namespace
}  // namespace cellsim
