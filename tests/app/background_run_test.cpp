// Generations made on their own thread: the same ones, in the same order, as made one by one.
#include "app/background_run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "app/fill.hpp"
#include "automaton/random.hpp"
#include "tests/support/rule_builder.hpp"

namespace cellsim {
namespace {

// Runs body, and ends the test program with a failure if it has not returned within the
// seconds: what it catches is a hang (the bodies take milliseconds), which would otherwise stop
// the whole test run.
void ends_within_seconds(int seconds, const std::function<void()>& body) {
    std::promise<void> returned;
    std::future<void> done = returned.get_future();
    std::thread watchdog([&done, seconds] {
        if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready) return;
        std::fprintf(stderr, "still running after %d s: hung\n", seconds);
        std::_Exit(1);
    });
    body();
    returned.set_value();
    watchdog.join();
}

using testing::add_type;
using testing::condition;
using testing::rule;

Automaton flicker() {
    Automaton a(40, 30);
    a.width = 40;
    a.height = 30;
    add_type(a, "off", {rule("on", {condition({"on"}, 1, 8, 1)}, 60)});
    add_type(a, "on", {rule("off", {}, 40)});
    random_fill(a, 5, 30);
    return a;
}

std::vector<Cell> cells_of(const Automaton& a) {
    std::vector<Cell> v;
    for (std::int32_t x = 0; x < a.cells.columns(); ++x)
        v.insert(v.end(), a.cells.column(x), a.cells.column(x) + a.cells.rows());
    return v;
}

TEST(BackgroundRun, MakesTheGenerationsTheLoopWouldHaveMadeAndRecordsThem) {
    Automaton a = flicker();
    const std::vector<Cell> start = cells_of(a);
    // Short runs: taking back each of thousands of tiny generations replays at most 63.
    HistoryLimits limits;
    limits.max_run_generations = 64;
    History history(limits);
    std::int64_t made = 0;
    a.random_state.seed_with(21);
    ends_within_seconds(60, [&] {
        BackgroundRun run(a, history);
        EXPECT_EQ(run.reclaim(), 0) << "nothing before a release";
        for (int frame = 0; frame < 3; ++frame) {
            run.release();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            const std::int64_t seen = run.made();
            const std::int64_t this_time = run.reclaim();
            EXPECT_GE(this_time, seen);
            made += this_time;
            EXPECT_EQ(history.generation(), made);
        }
        // Ended while it runs, once it is running for certain: the thread stops after its
        // generation (it holds its mutex from one generation to the next, and once hung here).
        run.release();
        while (run.made() == 0) std::this_thread::yield();
    });
    made = history.generation();
    ASSERT_GT(made, 3);
    Automaton reference = flicker();
    reference.random_state.seed_with(21);
    for (std::int64_t g = 0; g < made; ++g) reference.step();
    EXPECT_EQ(cells_of(a), cells_of(reference));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.random_state.next(), reference.random_state.next()) << "the generator too";

    while (history.undo(a)) {
    }
    EXPECT_EQ(cells_of(a), start);
}

TEST(BackgroundRun, FramesShowTheCellsOfAFinishedGeneration) {
    Automaton a = flicker();
    History history;
    a.random_state.seed_with(3);
    // The grids of the first generations, made one by one.
    Automaton reference = flicker();
    reference.random_state.seed_with(3);
    std::vector<std::vector<Cell>> grids;
    for (int g = 0; g < 3000; ++g) {
        reference.step();
        grids.push_back(cells_of(reference));
    }
    BackgroundRun run(a, history);
    CellGrid cells(a.cells.columns(), a.cells.rows());
    EXPECT_FALSE(run.take_cells(cells)) << "nothing published yet";
    run.release();
    // Cells taken were published after a generation that ended after the last cells were taken.
    std::int64_t lower = 0;
    for (int shown = 0; shown < 5 && run.made() < 2000;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        const std::int64_t before = run.made();
        if (!run.take_cells(cells)) continue;
        ++shown;
        Automaton frame = flicker();
        frame.cells = cells;
        const std::vector<Cell> seen = cells_of(frame);
        bool found = false;
        for (auto g = static_cast<std::size_t>(std::max<std::int64_t>(lower - 1, 0));
             g < grids.size() && !found; ++g)
            found = seen == grids[g];
        EXPECT_TRUE(found) << "cells of no generation from " << lower << " on";
        lower = before;
    }
    run.reclaim();
}

TEST(FrameCopy, TakesTheRulesWhenTheyWereLoadedAgain) {
    Automaton a = flicker();
    History history;
    BackgroundRun idle(a, history);
    FrameCopy frame;
    frame.refresh(a, 1);
    EXPECT_EQ(frame.shown(idle).cell_types.size(), 2u);
    a.cells.set_cell(3, 3, 1);
    add_type(a, "new");
    a.width = 20;
    frame.refresh(a, 1);
    const Automaton& same = frame.shown(idle);
    EXPECT_EQ(same.cells.get_cell(3, 3), 1);
    EXPECT_EQ(same.width, 20);
    EXPECT_EQ(same.cell_types.size(), 2u) << "the same rule file: not copied again";
    frame.refresh(a, 2);
    EXPECT_EQ(frame.shown(idle).cell_types.size(), 3u);
}

}  // namespace
}  // namespace cellsim
