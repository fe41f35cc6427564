// The populations the panel shows and the history its plot draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "view/population_count.hpp"
#include "view/population_history.hpp"

namespace cellsim {
namespace {

Automaton with_types(std::int32_t window_w, std::int32_t window_h, std::size_t types) {
    Automaton a(window_w, window_h);
    a.cell_types.resize(types);
    return a;
}

TEST(CountPopulation, CountsEachTypeOverTheStoredUsedPart) {
    Automaton a = with_types(10, 8, 3);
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
    EXPECT_EQ(count_population(a), (std::vector<std::int64_t>{7, 2, 1}));
    EXPECT_EQ(counted_cells(a), 12);

    a.width = 30;  // the used part reaches past the stored columns: only stored cells count
    a.height = 2;
    EXPECT_EQ(counted_cells(a), 20);
    std::int64_t total = 0;
    for (std::int64_t c : count_population(a)) total += c;
    EXPECT_EQ(total, 20 - 1) << "one of the stored cells names no type";

    a.width = -3;
    EXPECT_EQ(count_population(a), (std::vector<std::int64_t>{0, 0, 0}));
    EXPECT_EQ(counted_cells(a), 0);
}

TEST(CountPopulation, TypesPastTheLargestCellValueCountNothing) {
    Automaton a = with_types(4, 4, 200);
    a.width = a.height = 4;
    a.fill(127);
    a.cells.set_cell(0, 0, to_cell(128));  // reads back as -128
    const std::vector<std::int64_t> counts = count_population(a);
    ASSERT_EQ(counts.size(), 200u);
    EXPECT_EQ(counts[127], 15);
    EXPECT_EQ(counts[128], 0);
}

TEST(PopulationHistory, KeepsOneSamplePerGenerationWithinItsSpan) {
    constexpr std::int64_t span = PopulationHistory::kGenerations;
    struct Case {
        const char* what;
        std::vector<std::int64_t> recorded;  // generations, in order; counts are {g}
        std::vector<std::int64_t> kept;
    };
    const std::vector<Case> cases = {
        {"in order", {0, 1, 2, 5}, {0, 1, 2, 5}},
        {"a repeat replaces", {0, 1, 1, 2, 2}, {0, 1, 2}},
        {"back in time drops the later samples", {0, 1, 2, 3, 1}, {0, 1}},
        {"the span's first generation stays", {0, 1, span, span + 1}, {1, span, span + 1}},
        {"older than the span falls out", {0, 1, span, span + 2}, {span, span + 2}},
        {"a jump leaves only the new sample", {0, 5, 10 * span}, {10 * span}},
    };
    for (const Case& c : cases) {
        PopulationHistory h;
        for (std::int64_t g : c.recorded) h.record(g, {g, 1});
        std::vector<std::int64_t> kept;
        for (const PopulationSample& s : h.samples()) {
            kept.push_back(s.generation);
            EXPECT_EQ(s.counts.front(), s.generation) << c.what << ": the newest counts of it";
        }
        EXPECT_EQ(kept, c.kept) << c.what;
    }
}

TEST(PopulationHistory, AnotherNumberOfTypesStartsAfresh) {
    PopulationHistory h;
    h.record(1, {3, 4});
    h.record(2, {3, 4});
    h.record(3, {1, 2, 3});
    ASSERT_EQ(h.samples().size(), 1u);
    EXPECT_EQ(h.samples().front().counts, (std::vector<std::int64_t>{1, 2, 3}));
}

}  // namespace
}  // namespace cellsim
