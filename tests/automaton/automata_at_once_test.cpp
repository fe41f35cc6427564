// Automata side by side: each keeps its own generator, counting budget and workspace, so one
// stepped while another steps, on another thread or in turn on the same one, comes out exactly as
// it does alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <latch>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "automaton/automaton.hpp"
#include "tests/support/rule_builder.hpp"

namespace cellsim {
namespace {

using testing::add_type;
using testing::condition;
using testing::rule;

constexpr int kGenerations = 12;

void soup(Automaton& a, std::uint32_t seed) {
    std::mt19937 engine(seed);
    const auto types = static_cast<std::uint32_t>(a.cell_types.size());
    for (std::int32_t x = 0; x < a.width; ++x)
        for (std::int32_t y = 0; y < a.height; ++y) a.cells.set_cell(x, y, to_cell(engine() % types));
}

// Chances on every type: the sequential mode draws at the cells where a rule holds.
Automaton forest_fire() {
    Automaton a = testing::whole_window(80, 60);
    add_type(a, "empty", {rule("tree", {}, 6)});
    add_type(a, "tree", {rule("fire", {condition({"fire"}, 1, 8, 1)}), rule("fire", {}, 1)});
    add_type(a, "fire", {rule("empty")});
    soup(a, 1);
    return a;
}

// More rules than one mask holds: each cell's rules are tried one at a time, on one thread.
Automaton many_rules() {
    Automaton a = testing::whole_window(64, 48);
    add_type(a, "off");
    add_type(a, "on", {rule("off", {condition({"on"}, 0, 1, 1)}, 90)});
    for (std::int32_t k = 0; k < 40; ++k)
        a.cell_types[0].rules.push_back(rule("on", {condition({"on"}, k % 9, k % 9 + 1, 1 + k % 2)}, 20 + k));
    soup(a, 2);
    return a;
}

// Certain rules on a large shape: the sequence is moved on by a jump, and the counting works in
// bands where the budget is small.
Automaton larger_than_life() {
    Automaton a = testing::whole_window(90, 70);
    add_type(a, "dead", {rule("alive", {condition({"alive"}, 14, 18, 4, PatternCircle)})});
    add_type(a, "alive", {rule("dead", {condition({"alive"}, 0, 12, 4, PatternCircle)}),
                          rule("dead", {condition({"alive"}, 27, 60, 4, PatternCircle)})});
    soup(a, 3);
    return a;
}

struct Case {
    const char* what;
    Automaton (*make)();
    RandomMode mode;
    std::int32_t threads;
    unsigned seed;
    std::int64_t counting_budget;
};

Automaton made(const Case& s) {
    Automaton a = s.make();
    a.random_mode = s.mode;
    a.threads = s.threads;
    a.seed(s.seed);
    a.counting_budget = s.counting_budget;
    return a;
}

// What a comparison needs: the grid, the generation, and the numbers the sequence gives next.
struct After {
    std::vector<Cell> cells;
    std::uint32_t generation = 0;
    std::vector<int> next_numbers;
    bool operator==(const After&) const = default;
};

After after(Automaton& a) {
    After out;
    for (std::int32_t x = 0; x < a.width; ++x)
        for (std::int32_t y = 0; y < a.height; ++y) out.cells.push_back(a.cells.get_cell(x, y));
    out.generation = a.generation;
    for (int i = 0; i < 4; ++i) out.next_numbers.push_back(a.random_state.next());
    return out;
}

After alone(const Case& s) {
    Automaton a = made(s);
    for (int g = 0; g < kGenerations; ++g) a.step();
    return after(a);
}

TEST(AutomataAtOnce, EachGivesWhatItGivesAlone) {
    const Case cases[] = {
        {"forest fire, in order, 2 threads", forest_fire, RandomMode::Sequential, 2, 7, kDefaultCountingBudget},
        {"many rules, in order, 1 thread", many_rules, RandomMode::Sequential, 1, 99, kDefaultCountingBudget},
        {"larger than life, per cell, 2 threads, small budget", larger_than_life, RandomMode::PerCell, 2, 3, 20'000},
        {"forest fire, per cell, 1 thread", forest_fire, RandomMode::PerCell, 1, 12345, kDefaultCountingBudget},
        {"larger than life, in order, 1 thread", larger_than_life, RandomMode::Sequential, 1, 5, kDefaultCountingBudget},
        {"many rules, per cell, 2 threads, small budget", many_rules, RandomMode::PerCell, 2, 8, 3000},
    };
    std::vector<After> expected;
    for (const Case& s : cases) expected.push_back(alone(s));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        for (std::size_t j = i + 1; j < std::size(cases); ++j) {
            SCOPED_TRACE(std::string(cases[i].what) + " beside " + cases[j].what);
            {
                // In turn on one thread: what one step leaves behind must not reach the other.
                Automaton a = made(cases[i]), b = made(cases[j]);
                for (int g = 0; g < kGenerations; ++g) {
                    a.step();
                    b.step();
                }
                EXPECT_TRUE(after(a) == expected[i]) << "in turn: " << cases[i].what;
                EXPECT_TRUE(after(b) == expected[j]) << "in turn: " << cases[j].what;
            }
            // At once on two threads, both starting together.
            Automaton a = made(cases[i]), b = made(cases[j]);
            std::latch start(2);
            auto run = [&start](Automaton& automaton) {
                start.arrive_and_wait();
                for (int g = 0; g < kGenerations; ++g) automaton.step();
            };
            std::thread first(run, std::ref(a)), second(run, std::ref(b));
            first.join();
            second.join();
            EXPECT_TRUE(after(a) == expected[i]) << "at once: " << cases[i].what;
            EXPECT_TRUE(after(b) == expected[j]) << "at once: " << cases[j].what;
        }
    }
}

// The expected results above are worth comparing only if the cases make different grids and
// draw: guards against a fixture that would let a shared generator go unnoticed.
TEST(AutomataAtOnce, TheFixturesChangeCellsAndDrawNumbers) {
    for (Automaton (*make)() : {forest_fire, many_rules}) {
        Automaton a = make();
        a.seed(1);
        Automaton unstepped = a;
        a.step();
        const After stepped = after(a), start = after(unstepped);
        EXPECT_NE(stepped.cells, start.cells);
        EXPECT_NE(stepped.next_numbers, start.next_numbers) << "no number was drawn";
    }
}

}  // namespace
}  // namespace cellsim
