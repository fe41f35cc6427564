// The history the panel's plot draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "view/population_history.hpp"

namespace cellsim {
namespace {

// Generations far apart are what a fast run records (hundreds a frame): they stay, so that the
// plot has a line at every speed.
TEST(PopulationHistory, KeepsOneSamplePerGenerationUpToItsSize) {
    constexpr auto size = static_cast<std::int64_t>(PopulationHistory::kSamples);
    std::vector<std::int64_t> full, full_but_first, fast, fast_kept;
    for (std::int64_t g = 0; g <= size; ++g) {
        full.push_back(g);
        if (g > 0) full_but_first.push_back(g);
        fast.push_back(g * 300);
        if (g > 0) fast_kept.push_back(g * 300);
    }
    struct Case {
        const char* what;
        std::vector<std::int64_t> recorded;  // generations, in order; counts are {g}
        std::vector<std::int64_t> kept;
    };
    const std::vector<Case> cases = {
        {"in order", {0, 1, 2, 5}, {0, 1, 2, 5}},
        {"a repeat replaces", {0, 1, 1, 2, 2}, {0, 1, 2}},
        {"back in time drops the later samples", {0, 1, 2, 3, 1}, {0, 1}},
        {"jumps stay", {0, 5, 10 * size}, {0, 5, 10 * size}},
        {"one more than it holds drops the oldest", full, full_but_first},
        {"a fast run, 300 generations a sample", fast, fast_kept},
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
