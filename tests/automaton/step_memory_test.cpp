// The step's working memory, read from the allocator: this program replaces the global
// operator new and delete to keep the bytes in use and their peak.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/tallies.hpp"
#include "tests/support/rule_builder.hpp"

namespace {

std::atomic<std::int64_t> in_use{0};
std::atomic<std::int64_t> peak{0};

void* take(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    const std::int64_t now = in_use += static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}

void give(void* p) {
    if (!p) return;
    in_use -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return take(size); }
void* operator new[](std::size_t size) { return take(size); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }

namespace cellsim {
namespace {

// Type 1 in random soup, and `conditions` rules of type 0 each counting it in a circle of its
// own radius from `radius` up: a distinct tally per rule.
Automaton many_circles(std::int32_t width, std::int32_t height, std::int32_t conditions, std::int32_t radius) {
    Automaton a = testing::whole_window(width, height);
    a.type_by_name = {{"empty", 0}, {"full", 1}};
    a.cell_types.resize(2);
    for (std::int32_t i = 0; i < conditions; ++i)
        a.cell_types[0].rules.push_back(
            Rule{"full", {Condition{{"full"}, 50 + i, 60 + i, radius + i, PatternCircle}}, 100});
    std::mt19937 engine(7);
    for (std::int32_t x = 0; x < width; ++x)
        for (std::int32_t y = 0; y < height; ++y) a.cells.set_cell(x, y, to_cell(engine() % 4 == 0));
    return a;
}

// The most the step had allocated at once beyond what was in use before it.
std::int64_t step_peak(Automaton& a, std::int64_t budget) {
    a.counting_budget = budget;
    const std::int64_t before = in_use.load();
    peak = before;
    a.step();
    return peak.load() - before;
}

TEST(StepMemory, StaysWithinTheBudgetWhateverTheConditions) {
    // 100 circles of radius 100 to 199 on 320x240: a few hundred kilobytes of sums each.
    const Automaton start = many_circles(320, 240, 100, 100);
    // Beyond the budget: the step's own rows (two grids in row order, a row of counts per tally for
    // each thread) and what the plan and the tables by rule take.
    auto slack = [](std::int32_t threads) {
        return 2 * 320 * 240 + std::int64_t{threads} * 101 * 320 * 4 + (std::int64_t{1} << 20);
    };
    // Smallest budget first: what a step keeps for the next counts against the next one's peak.
    // The budget is for all the threads together.
    std::vector<Automaton> bounded;
    for (const std::int32_t threads : {1, 2, 3}) {
        for (const std::int64_t budget : {std::int64_t{1} << 20, std::int64_t{4} << 20}) {
            Automaton a = start;
            a.threads = threads;
            const std::int64_t used = step_peak(a, budget);
            std::printf("%d threads: peak beyond the grids under a budget of %lld: %lld bytes\n", threads,
                        static_cast<long long>(budget), static_cast<long long>(used));
            EXPECT_LE(used, budget + slack(threads)) << "budget " << budget << ", " << threads << " threads";
            bounded.push_back(std::move(a));
        }
    }
    Automaton at_once = start;
    at_once.threads = 1;
    const std::int64_t unbounded = step_peak(at_once, std::int64_t{1} << 40);
    std::printf("peak beyond the grids with every tally at once: %lld bytes\n", static_cast<long long>(unbounded));
    EXPECT_GT(unbounded, 2 * ((std::int64_t{4} << 20) + slack(3))) << "the case must need more than the budget";
    for (const Automaton& a : bounded)
        for (std::int32_t x = 0; x < 320; ++x)
            for (std::int32_t y = 0; y < 240; ++y)
                ASSERT_EQ(a.cells.get_cell(x, y), at_once.cells.get_cell(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace cellsim
