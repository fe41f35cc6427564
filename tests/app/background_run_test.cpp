// Generations made on their own thread: the same ones, in the same order, as made one by one.
#include "app/background_run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "../support/rule_builder.hpp"
#include "app/fill.hpp"
#include "automaton/random.hpp"

namespace cellsim {
namespace {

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
    History history;
    std::int64_t made = 0;
    seed_random(21);
    {
        BackgroundRun run(a, history);
        EXPECT_EQ(run.reclaim(), 0) << "nothing before a release";
        for (int frame = 0; frame < 3; ++frame) {
            run.release();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            made += run.reclaim();
            EXPECT_EQ(history.generation(), made);
        }
        run.release();  // ended while it runs: the thread stops after its generation
    }
    made = history.generation();
    ASSERT_GT(made, 3);
    RandomSnapshot after_run = random_snapshot();

    Automaton reference = flicker();
    seed_random(21);
    for (std::int64_t g = 0; g < made; ++g) reference.step();
    EXPECT_EQ(cells_of(a), cells_of(reference));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(after_run.next(), next_random()) << "the generator too";

    while (history.undo(a)) {
    }
    EXPECT_EQ(cells_of(a), start);
}

TEST(FrameCopy, ShowsTheCellsAndTakesTheRulesWhenTheyWereLoadedAgain) {
    Automaton a = flicker();
    FrameCopy frame;
    const Automaton& first = frame.of(a, 1);
    EXPECT_EQ(cells_of(first), cells_of(a));
    EXPECT_EQ(first.cell_types.size(), 2u);
    a.cells.set_cell(3, 3, 1);
    add_type(a, "new");
    a.width = 20;
    const Automaton& second = frame.of(a, 1);
    EXPECT_EQ(second.cells.get_cell(3, 3), 1);
    EXPECT_EQ(second.width, 20);
    EXPECT_EQ(second.cell_types.size(), 2u) << "the same rule file: not copied again";
    EXPECT_EQ(frame.of(a, 2).cell_types.size(), 3u);
}

}  // namespace
}  // namespace cellsim
