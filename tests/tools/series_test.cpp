// Samples over a run: which generations are sampled, what a sample counts, and the rows a run
// sends back.
#include "tools/runner/series.hpp"

#include <gtest/gtest.h>

#include "tests/support/rule_builder.hpp"
#include "tools/runner/loop.hpp"
#include "tools/runner/run.hpp"

namespace cellsim::runner {
namespace {

using testing::add_type;
using testing::condition;
using testing::rule;

TEST(CountPopulation, CountsTheUsedPartByType) {
    // A used part of 3 x 2 in a window of 4 x 3; the cells beyond it hold type 1 and are not
    // counted. -3 and 7 name no type of the three.
    Automaton a(4, 3);
    a.width = 3;
    a.height = 2;
    for (const char* name : {"a", "b", "c"}) add_type(a, name);
    a.fill(1);
    const Cell used[2][3] = {{0, 2, 2}, {-3, 7, 2}};
    for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < 3; ++x) a.cells.set_cell(x, y, used[y][x]);
    }
    EXPECT_EQ(count_population(a), (Population{{1, 0, 3}, 2}));
    a.width = 10;  // a used part wider than the window counts what the window holds
    EXPECT_EQ(count_population(a), (Population{{1, 2, 3}, 2}));
}

TEST(TypeNames, InTypeOrder) {
    Automaton a(1, 1);
    for (const char* name : {"zeta", "alpha", "mu"}) add_type(a, name);
    EXPECT_EQ(type_names(a), (std::vector<std::string>{"zeta", "alpha", "mu"}));
}

// Life with a blinker on a 5 x 5 grid: 3 live cells every generation, in two alternating shapes.
Automaton blinker() {
    Automaton a = testing::whole_window(5, 5);
    add_type(a, "dead", {rule("live", {condition({"live"}, 3, 3, 1)})});
    add_type(a, "live", {rule("dead", {condition({"live"}, 0, 1, 1)}), rule("dead", {condition({"live"}, 4, 8, 1)})});
    a.outside_cell = 0;
    for (std::int32_t x = 1; x <= 3; ++x) a.cells.set_cell(x, 2, 1);
    return a;
}

TEST(RunLoop, SamplesTheStartEveryNthAndTheLast) {
    const std::vector<std::tuple<std::uint64_t, std::uint64_t, std::vector<std::uint64_t>>> cases = {
        {10, 3, {0, 3, 6, 9, 10}},
        {9, 3, {0, 3, 6, 9}},
        {0, 3, {0}},
        {4, 1, {0, 1, 2, 3, 4}},
        {5, 100, {0, 5}},
    };
    for (const auto& [steps, every, expected] : cases) {
        SCOPED_TRACE(std::to_string(steps) + " every " + std::to_string(every));
        Automaton a = blinker();
        Automaton alongside = blinker();
        std::uint64_t stepped = 0;
        std::vector<std::uint64_t> sampled;
        std::uint64_t last_progress = 0;
        const SampleHook sample = [&](std::uint64_t generation) {
            // The sample sees the cells of its generation.
            for (; stepped < generation; ++stepped) alongside.step();
            EXPECT_EQ(a.cells.column(2)[1], alongside.cells.column(2)[1]);
            EXPECT_EQ(count_population(a), (Population{{22, 3}, 0}));
            sampled.push_back(generation);
            return Outcome::success();
        };
        const Outcome ran = run_loop({.steps = steps,
                                      .every = every,
                                      .step = whole_grid_step(a),
                                      .sample = sample,
                                      .stop = {},
                                      .progress = [&](std::uint64_t done) { last_progress = done; }})
                                .outcome;
        EXPECT_TRUE(ran);
        EXPECT_EQ(sampled, expected);
        EXPECT_EQ(last_progress, steps);
    }
}

TEST(RunLoop, StopsAtAFailedSample) {
    Automaton a = blinker();
    std::uint64_t calls = 0;
    const Outcome ran = run_loop({.steps = 100,
                                  .every = 2,
                                  .step = whole_grid_step(a),
                                  .sample = [&](std::uint64_t generation) {
                                      ++calls;
                                      return generation == 4 ? Outcome::failure("frame 4") : Outcome::success();
                                  },
                                  .stop = {},
                                  .progress = {}})
                            .outcome;
    EXPECT_EQ(ran.message, "frame 4");
    EXPECT_EQ(calls, 3u);
    // Four generations of a blinker: back in its first shape.
    EXPECT_EQ(a.cells.get_cell(1, 2), 1);
    EXPECT_EQ(a.cells.get_cell(2, 1), 0);
}

TEST(FramePath, NamesSortAsGenerations) {
    EXPECT_EQ(frame_path("out", 10, 999), "out/000010.png");
    EXPECT_EQ(frame_path("out/", 0, 0), "out/000000.png");
    EXPECT_EQ(frame_path("f", 12, 1234567), "f/0000012.png");
    EXPECT_EQ(frame_path("f", 1234567, 1234567), "f/1234567.png");
}

TEST(RunSeed, SendsBackTheSamplesOfItsFill) {
    // Cells of type 1 that never change: every sample counts the fill.
    Automaton a = testing::whole_window(40, 25);
    add_type(a, "empty");
    add_type(a, "still");
    Start start{a, {{1, 0.5}}};
    Options options;
    options.fill = std::vector<FillShare>{{"still", 0.5}};
    options.steps = 5;
    options.every = 2;
    std::vector<std::vector<std::int64_t>> rows;
    const RowSender keep = [&](std::span<const std::int64_t> row) {
        rows.emplace_back(row.begin(), row.end());
        return row.size() == 4;
    };
    EXPECT_TRUE(run_seed(start, options, 3, &keep, {}).ok());
    ASSERT_EQ(rows.size(), 4u);
    Automaton filled = a;
    random_fill(filled, start.fill, 3);
    // The run leaves its grid at the last generation: here, the fill itself.
    EXPECT_EQ(count_population(start.automaton), count_population(filled));
    const Population population = count_population(filled);
    EXPECT_GT(population.of_type[1], 0);
    const std::uint64_t generations[] = {0, 2, 4, 5};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(static_cast<std::uint64_t>(rows[row][0]), generations[row]);
        EXPECT_EQ(std::vector<std::int64_t>(rows[row].begin() + 1, rows[row].begin() + 3), population.of_type);
    }
}

}  // namespace
}  // namespace cellsim::runner
