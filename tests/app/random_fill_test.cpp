/*
 * Checks random filling at three levels: the plain fill on an automaton with four types, the
 * density ladder and seed counter in the settings, and the session's fill with chosen shares.
 * Cells are first set to a number that is no type of the automaton, so the tests can tell which
 * ones a fill reached. The session tests compare its result with a direct call using the same
 * seed, then undo it, and also check that a refused fill changes nothing.
 */
#include "app/fill.hpp"

#include "app/session.hpp"
#include "files/random_fill.hpp"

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

// Counts only the used width and height. A cell still holding 9 makes at() throw
// std::out_of_range, so a used cell that the fill missed fails the test.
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
        // At 50 percent about 4000 of the 8000 cells should differ from type 2. The tolerance is
        // two percentage points, or 160 cells, since the fill is random and the share is not
        // exact.
        EXPECT_NEAR(100.0 * (cells - static_cast<double>(counts[2])) / cells, percent, 2.0) << percent;
        // The other three types share the filled cells evenly.
        for (const std::size_t t : {0u, 1u, 3u})
            EXPECT_NEAR(static_cast<double>(counts[t]) / cells, percent / 300.0, 0.02) << percent;
        // Beyond the used part nothing changes.
        EXPECT_EQ(a.cells.get_cell(100, 0), 9);
        // Row 80 is the first below the used height, as column 100 above is the first beyond the
        // used width.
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
    // At 50 percent two independent fills agree on a cell with chance 1/4 + 3 * 1/36 = 1/3, so
    // about 5300 of the 8000 should differ. The bound of 2000 leaves plenty of room.
    EXPECT_GT(differ, 2000) << "another seed, other cells";
}

// With no other type to draw, even 100 percent has to give type 0, and the 5s put in first show
// that every cell is written.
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

// Ctrl+F's shares: 5 fills with them, undoably, as cellsim-run's --fill with the same seed;
// a density key goes back to the density.
TEST(SessionFill, ChosenSharesFillInsteadOfTheDensity) {
    Automaton a = four_types();
    Session session;
    session.fill.choose_shares("d=0.25,a=0.5");
    ASSERT_TRUE(session.random_fill(a));
    EXPECT_EQ(session.fill.describe(), "d=0.25,a=0.5");
    Automaton want = four_types();
    // Types are numbered in the order four_types adds them, so d is 3 and a is 0. The shares are
    // listed in the same order as in the text.
    random_fill(want, {{3, 0.25}, {0, 0.5}}, 1);  // the first fill's seed
    for (std::int32_t x = 0; x < a.width; ++x)
        for (std::int32_t y = 0; y < a.height; ++y)
            ASSERT_EQ(a.cells.get_cell(x, y), want.cells.get_cell(x, y)) << x << "," << y;
    const std::vector<std::int64_t> counts = histogram(a);
    EXPECT_EQ(counts[1], 0) << "b has no share";
    EXPECT_GT(counts[3], 0);
    ASSERT_TRUE(session.undo(a));
    EXPECT_EQ(a.cells.get_cell(0, 0), 9) << "undone";

    // The -1 steps the density down from 50 to 25, and that also drops the chosen shares.
    session.random_fill(a, -1);
    EXPECT_TRUE(session.fill.shares().empty());
    EXPECT_EQ(session.fill.describe(), "25%");
}

// The rule set changed since the shares were chosen: nothing is filled, and the reason given.
TEST(SessionFill, SharesNamingNoTypeFillNothing) {
    Automaton a = four_types();
    Session session;
    // The shares are taken as text without an automaton at hand, so an unknown name such as e can
    // only come to light when the fill runs.
    session.fill.choose_shares("e=0.5");
    const Outcome filled = session.random_fill(a);
    EXPECT_FALSE(filled);
    EXPECT_FALSE(filled.out_of_memory);
    EXPECT_EQ(filled.message, "Random fill e=0.5: no cell type is named or numbered e");
    EXPECT_EQ(a.cells.get_cell(0, 0), 9);
    EXPECT_FALSE(session.unsaved_changes);
}

}  // namespace
}  // namespace cellsim
