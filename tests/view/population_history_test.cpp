// The history the panel's plot draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "view/population_history.hpp"

namespace cellsim {
namespace {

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
