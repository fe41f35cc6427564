/*
 * Checks next_generation on a small Life grid and under a memory limit. One test compares its
 * result with that of Automaton::step from the same start; the other makes it fail for lack of
 * memory and compares the cells with an untouched twin. Both rely on life() building the same grid
 * on every call.
 */
#include "automaton/generation.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/memory_limit.hpp"
#include "tests/support/rule_builder.hpp"

namespace cellsim {
namespace {

using testing::add_type;
using testing::condition;
using testing::rule;

// Life on a grid of side x side cells: a generation needs side * side bytes and more of its own.
Automaton life(std::int32_t side) {
    Automaton a = testing::whole_window(side, side);
    add_type(a, "dead", {rule("live", {condition({"live"}, 3, 3, 1)})});
    add_type(a, "live", {rule("dead", {condition({"live"}, 0, 1, 1)}), rule("dead", {condition({"live"}, 4, 8, 1)})});
    // Exactly one cell in any five consecutive ones of a column starts live: in column 0 those are
    // rows 0, 5, 10 and so on.
    for (std::int32_t x = 0; x < side; ++x)
        for (std::int32_t y = 0; y < side; ++y) a.cells.set_cell(x, y, static_cast<Cell>((x * 7 + y * 3) % 5 == 0));
    return a;
}

TEST(NextGeneration, StepsAsTheStepDoes) {
    Automaton a = life(64);
    Automaton b = life(64);
    ASSERT_TRUE(next_generation(a).ok);
    b.step();
    for (std::int32_t x = 0; x < 64; ++x)
        for (std::int32_t y = 0; y < 64; ++y) ASSERT_EQ(a.cells.get_cell(x, y), b.cells.get_cell(x, y));
}

TEST(NextGeneration, RunningOutOfMemoryLeavesTheCellsAsTheyWere) {
    if (testing::address_sanitizer) GTEST_SKIP() << "no memory limit under AddressSanitizer";
    Automaton a = life(3000);
    const Automaton before = life(3000);
    // An older generation in previous_cells: only this one's start may come back.
    for (std::int32_t x = 0; x < 3000; ++x)
        for (std::int32_t y = 0; y < 3000; ++y) a.previous_cells.set_cell(x, y, 9);
    // Both grids are built before the limit applies. A generation needs at least 3000 * 3000 =
    // 9,000,000 bytes, far above 1 << 20 = 1,048,576. The lambda returns the first failure as
    // text, and an empty string when every check held.
    const std::string said = testing::run_with_memory_limit(1 << 20, [&]() -> std::string {
        const Outcome stepped = next_generation(a);
        if (stepped.ok || !stepped.out_of_memory) return "the generation did not run out of memory";
        if (stepped.message != "Not enough memory to compute the next generation.") return stepped.message;
        for (std::int32_t x = 0; x < 3000; ++x)
            for (std::int32_t y = 0; y < 3000; ++y)
                if (a.cells.get_cell(x, y) != before.cells.get_cell(x, y))
                    return "cell " + std::to_string(x) + "," + std::to_string(y) + " changed";
        return "";
    });
    EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace cellsim
