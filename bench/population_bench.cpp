// What counting the population every generation adds to a step, on a 640x480 soup: a Life step
// alone, the same step followed by a count, and the count alone; then the same for a typical
// four-type rule file. The goal is step+count within 1.10 of the step; compare the paired
// benchmarks of one run (their per_cell counters) as a ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/population.hpp"

namespace cellsim {
namespace {

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;

Condition around(std::vector<std::string> names, std::int32_t min, std::int32_t max,
                 std::int32_t radius = 1, NeighbourhoodPattern pattern = PatternSquare) {
    return Condition{std::move(names), min, max, radius, pattern};
}

Automaton soup(const std::vector<std::string>& names, const std::vector<int>& percent) {
    Automaton a(kWidth, kHeight);
    a.width = kWidth;
    a.height = kHeight;
    for (std::size_t i = 0; i < names.size(); ++i) {
        a.type_by_name[names[i]] = static_cast<std::int32_t>(i);
    }
    a.cell_types.resize(names.size());
    std::mt19937 engine(12345);
    for (std::int32_t x = 0; x < kWidth; ++x) {
        for (std::int32_t y = 0; y < kHeight; ++y) {
            int roll = static_cast<int>(engine() % 100), type = 0;
            while (type + 1 < static_cast<int>(percent.size()) &&
                   roll >= percent[static_cast<std::size_t>(type)]) {
                roll -= percent[static_cast<std::size_t>(type++)];
            }
            a.cells.set_cell(x, y, to_cell(type));
        }
    }
    return a;
}

Automaton life() {
    Automaton a = soup({"dead", "alive"}, {70, 30});
    a.cell_types[0].rules = {{"alive", {around({"alive"}, 3, 3)}, 100}};
    a.cell_types[1].rules = {{"dead", {around({"alive"}, 0, 1)}, 100},
                             {"dead", {around({"alive"}, 4, 8)}, 100}};
    return a;
}

Automaton typical_rule_file() {
    Automaton a = soup({"ground", "grass", "sheep", "wolf"}, {30, 50, 15, 5});
    a.outside_cell = 0;
    a.cell_types[0].rules = {{"grass", {around({"grass"}, 1, 8)}, 30}};
    a.cell_types[1].rules = {{"sheep", {around({"sheep"}, 1, 8)}, 15},
                             {"ground", {around({"sheep", "wolf"}, 6, 40, 2, PatternCircle)}, 50}};
    a.cell_types[2].rules = {{"ground", {around({"wolf"}, 1, 8)}, 40}, {"ground", {}, 3}};
    a.cell_types[3].rules = {{"ground", {}, 4}};
    return a;
}

void per_cell(benchmark::State& state) {
    state.counters["per_cell"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

enum class Work { Step, StepAndCount, Count };

void run(benchmark::State& state, Automaton a, Work work) {
    a.seed(1);
    std::int64_t seen = 0;
    for (auto _ : state) {
        if (work != Work::Count) a.step();
        if (work != Work::Step) {
            const Population p = count_population(a);
            seen += p.no_type + p.of_type[0];
            benchmark::DoNotOptimize(seen);
        }
        benchmark::ClobberMemory();
    }
    per_cell(state);
}

void BM_LifeStep(benchmark::State& state) {
    run(state, life(), Work::Step);
}
void BM_LifeStepAndCount(benchmark::State& state) {
    run(state, life(), Work::StepAndCount);
}
void BM_LifeCount(benchmark::State& state) {
    run(state, life(), Work::Count);
}
void BM_TypicalStep(benchmark::State& state) {
    run(state, typical_rule_file(), Work::Step);
}
void BM_TypicalStepAndCount(benchmark::State& state) {
    run(state, typical_rule_file(), Work::StepAndCount);
}
void BM_TypicalCount(benchmark::State& state) {
    run(state, typical_rule_file(), Work::Count);
}

// A rule set of 40 types counts through the 256-entry table.
void BM_FortyTypesCount(benchmark::State& state) {
    std::vector<std::string> names;
    std::vector<int> percent;
    for (int i = 0; i < 40; ++i) {
        names.push_back("t" + std::to_string(i));
        percent.push_back(i < 20 ? 5 : 0);
    }
    run(state, soup(names, percent), Work::Count);
}

BENCHMARK(BM_LifeStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LifeStepAndCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LifeCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypicalStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypicalStepAndCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypicalCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FortyTypesCount)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cellsim
