#include "tools/runner/loop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace cellsim::runner {
namespace {

// What the loop did: the generations stepped, sampled and shown, and how it ended.
struct Trace {
    std::vector<std::uint64_t> stepped, sampled, shown;
    LoopEnd end;
};

// A loop over no grid: the hooks only record; `stop_at` (0: never) ends it early, `fail_at` fails a step.
Trace trace(std::uint64_t steps, std::uint64_t every, std::uint64_t stop_at, std::uint64_t fail_at = 0) {
    Trace t;
    t.end = run_loop({.steps = steps,
                      .every = every,
                      .step =
                          [&](std::uint64_t generation) {
                              if (generation == fail_at) return Outcome::no_memory("step " + std::to_string(generation));
                              t.stepped.push_back(generation);
                              return Outcome::success();
                          },
                      .sample =
                          [&](std::uint64_t generation) {
                              t.sampled.push_back(generation);
                              return Outcome::success();
                          },
                      .stop = [&](std::uint64_t generation) {
                          return stop_at != 0 && generation == stop_at ? "reached " + std::to_string(generation) : std::string();
                      },
                      .progress = [&](std::uint64_t done) { t.shown.push_back(done); }});
    return t;
}

TEST(RunLoop, AStopEndsTheRunAtItsGenerationWhichIsSampled) {
    // steps, every, stop at, sampled, last generation
    const std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::vector<std::uint64_t>, std::uint64_t>>
        cases = {
            {10, 3, 5, {0, 3, 5}, 5},          // between samples: sampled as the last one
            {10, 3, 6, {0, 3, 6}, 6},          // on a sample: taken once
            {10, 3, 1, {0, 1}, 1},             // at the first generation
            {10, 3, 10, {0, 3, 6, 9, 10}, 10}, // at the last: as if it never came
            {10, 3, 0, {0, 3, 6, 9, 10}, 10},  // never
        };
    for (const auto& [steps, every, stop_at, sampled, last] : cases) {
        SCOPED_TRACE("stop at " + std::to_string(stop_at));
        const Trace t = trace(steps, every, stop_at);
        EXPECT_TRUE(t.end.outcome);
        EXPECT_EQ(t.sampled, sampled);
        EXPECT_EQ(t.end.generations, last);
        EXPECT_EQ(t.stepped.size(), last);
        EXPECT_EQ(t.shown.back(), last);
        EXPECT_EQ(t.end.stopped, stop_at == 0 ? "" : "reached " + std::to_string(stop_at));
    }
}

TEST(RunLoop, AFailedStepEndsTheRunWithItsOutcome) {
    const Trace t = trace(10, 2, 0, 3);
    EXPECT_FALSE(t.end.outcome);
    EXPECT_TRUE(t.end.outcome.out_of_memory);
    EXPECT_EQ(t.end.outcome.message, "step 3");
    EXPECT_EQ(t.end.generations, 2u);
    EXPECT_EQ(t.sampled, (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(t.shown, (std::vector<std::uint64_t>{1, 2}));
}

}  // namespace
}  // namespace cellsim::runner
