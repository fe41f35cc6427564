// The step on a 640x480 grid of random soup: each shape at several radii with a Larger than
// Life rule, Conway's Life, a probabilistic forest fire and a typical multi-type rule set.
// The counter per_cell is the CPU time of one generation divided by the cells of the grid; every
// benchmark runs on one thread but those named *Threads, which take the thread count as an
// argument and are timed by the clock on the wall (the CPU time of the other threads is not the
// benchmark thread's): compare them as ratios of paired runs (bench/paired-ratio --real-time).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/count_rows.hpp"

namespace cellsim {
namespace {

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;

Condition condition(std::vector<std::string> names, std::int64_t min, std::int64_t max,
                    std::int32_t radius, NeighbourhoodPattern pattern = PatternSquare) {
    return Condition{std::move(names), static_cast<std::int32_t>(min),
                     static_cast<std::int32_t>(max), radius, pattern};
}

Automaton soup(const std::vector<std::string>& names, const std::vector<int>& percent,
               std::int32_t width = kWidth, std::int32_t height = kHeight) {
    Automaton a(width, height);
    a.width = width;
    a.height = height;
    for (std::size_t i = 0; i < names.size(); ++i) a.type_by_name[names[i]] = static_cast<std::int32_t>(i);
    a.cell_types.resize(names.size());
    std::mt19937 engine(12345);
    for (std::int32_t x = 0; x < width; ++x) {
        for (std::int32_t y = 0; y < height; ++y) {
            int roll = static_cast<int>(engine() % 100), type = 0;
            while (type + 1 < static_cast<int>(percent.size()) && roll >= percent[static_cast<std::size_t>(type)])
                roll -= percent[static_cast<std::size_t>(type++)];
            a.cells.set_cell(x, y, to_cell(type));
        }
    }
    return a;
}

// Larger than Life with the proportions of R5,C0,M0,S33..57,B34..45 scaled to the shape's size.
Automaton larger_than_life(NeighbourhoodPattern pattern, std::int32_t radius, std::int32_t width = kWidth,
                           std::int32_t height = kHeight) {
    Automaton a = soup({"dead", "alive"}, {50, 50}, width, height);
    const std::int64_t n = rows::shape_positions(pattern, radius);
    auto at = [n](double share) { return static_cast<std::int64_t>(share * static_cast<double>(n)); };
    a.cell_types[0].rules = {{"alive", {condition({"alive"}, at(0.283), at(0.375), radius, pattern)}, 100}};
    a.cell_types[1].rules = {
        {"dead", {condition({"alive"}, 0, at(0.275) - 1, radius, pattern)}, 100},
        {"dead", {condition({"alive"}, at(0.475) + 1, n, radius, pattern)}, 100}};
    return a;
}

void run(benchmark::State& state, Automaton a, std::int32_t threads = 1) {
    a.threads = threads;
    a.seed(1);
    for (auto _ : state) {
        a.step();
        benchmark::ClobberMemory();
    }
    // Seconds of CPU time per cell-generation, shown with an SI prefix: "2.5n" is 2.5 ns.
    state.counters["per_cell"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * a.width * a.height,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Shape(benchmark::State& state) {
    const auto pattern = static_cast<NeighbourhoodPattern>(state.range(0));
    const auto radius = static_cast<std::int32_t>(state.range(1));
    run(state, larger_than_life(pattern, radius));
}

void shapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"shape", "radius"});
    for (int p = PatternSquare; p <= PatternVertical; ++p)
        for (int r : {1, 5, 10, 20, 50}) b->Args({p, r});
}
BENCHMARK(BM_Shape)->Apply(shapes)->Unit(benchmark::kMillisecond);

// What a torus costs against the fixed edge, in pairs of the same shape and radius
// (bench/paired-ratio; the goal is at most 1.15 times). The rules count as Larger than Life's
// do, but each turns a cell into its own type: Life on a torus and on a fixed edge would soon
// hold different grids, whose cost differs for reasons of their own; this one stays the soup.
void BM_ShapeBoundary(benchmark::State& state) {
    Automaton a = larger_than_life(static_cast<NeighbourhoodPattern>(state.range(0)),
                                   static_cast<std::int32_t>(state.range(1)));
    for (CellType& type : a.cell_types)
        for (Rule& rule : type.rules) rule.change_to = &type == &a.cell_types[0] ? "dead" : "alive";
    a.boundary = state.range(2) ? Boundary::Periodic : Boundary::Fixed;
    run(state, std::move(a));
}

void boundary_shapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"shape", "radius", "periodic"});
    for (int p = PatternSquare; p <= PatternVertical; ++p)
        for (int r : {1, 5, 20})
            for (int periodic : {0, 1}) b->Args({p, r, periodic});
}
BENCHMARK(BM_ShapeBoundary)->Apply(boundary_shapes)->Unit(benchmark::kMillisecond);

void BM_Life(benchmark::State& state) {
    Automaton a = soup({"dead", "alive"}, {70, 30});
    a.cell_types[0].rules = {{"alive", {condition({"alive"}, 3, 3, 1)}, 100}};
    a.cell_types[1].rules = {{"dead", {condition({"alive"}, 0, 1, 1)}, 100},
                             {"dead", {condition({"alive"}, 4, 8, 1)}, 100}};
    run(state, std::move(a));
}
BENCHMARK(BM_Life)->Unit(benchmark::kMillisecond);

// Trees grow on empty ground, lightning strikes now and then, fire spreads to neighbouring
// trees and burns out.
void BM_ForestFire(benchmark::State& state) {
    Automaton a = soup({"empty", "tree", "fire"}, {40, 55, 5});
    a.cell_types[0].rules = {{"tree", {}, 3}};
    a.cell_types[1].rules = {{"fire", {condition({"fire"}, 1, 8, 1)}, 80}, {"fire", {}, 1}};
    a.cell_types[2].rules = {{"empty", {}, 100}};
    run(state, std::move(a));
}
BENCHMARK(BM_ForestFire)->Unit(benchmark::kMillisecond);

// A typical rule file: several types, ordered rules, four conditions, percent chances.
Automaton typical_rule_file(RandomMode mode, std::int32_t width = kWidth, std::int32_t height = kHeight) {
    Automaton a = soup({"ground", "grass", "sheep", "wolf"}, {30, 50, 15, 5}, width, height);
    a.random_mode = mode;
    a.random_seed = 1;
    a.outside_cell = 0;
    a.cell_types[0].rules = {{"grass", {condition({"grass"}, 1, 8, 1)}, 30}};
    a.cell_types[1].rules = {
        {"sheep", {condition({"sheep"}, 1, 8, 1)}, 15},
        {"ground", {condition({"sheep", "wolf"}, 6, 40, 2, PatternCircle)}, 50}};
    a.cell_types[2].rules = {{"ground", {condition({"wolf"}, 1, 8, 1)}, 40}, {"ground", {}, 3}};
    a.cell_types[3].rules = {{"ground", {}, 4}};
    return a;
}

RandomMode random_mode_argument(std::int64_t value) {
    return value == 0 ? RandomMode::Sequential : RandomMode::PerCell;
}

// Argument: the random mode, 0 in sequence, 1 per cell.
void BM_TypicalRuleFile(benchmark::State& state) {
    run(state, typical_rule_file(random_mode_argument(state.range(0))));
}
BENCHMARK(BM_TypicalRuleFile)->ArgName("per_cell_random")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A heavier one: nine conditions over six distinct counts, three shapes, most cells drawing.
void BM_RichRuleFile(benchmark::State& state) {
    Automaton a = soup({"ground", "grass", "sheep", "wolf"}, {30, 50, 15, 5});
    a.outside_cell = 0;
    a.cell_types[0].rules = {
        {"grass", {condition({"grass"}, 1, 8, 1)}, 30},
        {"sheep", {condition({"sheep"}, 2, 3, 1), condition({"grass"}, 3, 24, 2, PatternDiamond)}, 20}};
    a.cell_types[1].rules = {
        {"sheep", {condition({"sheep"}, 1, 8, 1)}, 15},
        {"ground", {condition({"sheep", "sheep", "wolf"}, 6, 40, 3, PatternCircle)}, 50}};
    a.cell_types[2].rules = {
        {"wolf", {condition({"wolf"}, 1, 8, 1)}, 40},
        {"ground", {condition({"grass"}, 0, 1, 2, PatternDiamond)}, 60},
        {"ground", {}, 3}};
    a.cell_types[3].rules = {
        {"ground", {condition({"sheep"}, 0, 0, 3, PatternCircle)}, 30},
        {"ground", {}, 4}};
    run(state, std::move(a));
}
BENCHMARK(BM_RichRuleFile)->Unit(benchmark::kMillisecond);

// threads:0 is the step's own choice between one thread and all (Automaton::threads). width: 640
// is the 640x480 grid of every other benchmark, 2048 a square grid of 2048x2048, where a
// generation takes long enough for sharing it to pay (see bench/RESULTS.md).
std::int32_t height_of(std::int64_t width) { return width == kWidth ? kHeight : static_cast<std::int32_t>(width); }

// Threads: Larger than Life in a shape and radius, in either random mode (all its chances are
// certain, so the mode only says whether the generator is moved on), on a number of threads.
void BM_ShapeThreads(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(4));
    Automaton a = larger_than_life(static_cast<NeighbourhoodPattern>(state.range(0)),
                                   static_cast<std::int32_t>(state.range(1)), width, height_of(width));
    a.random_mode = random_mode_argument(state.range(2));
    run(state, std::move(a), static_cast<std::int32_t>(state.range(3)));
}
BENCHMARK(BM_ShapeThreads)
    ->ArgNames({"shape", "radius", "per_cell_random", "threads", "width"})
    ->ArgsProduct({{PatternSquare, PatternDiamond, PatternCircle}, {5, 20}, {0, 1}, {1, 2, 0}, {kWidth, 2048}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The typical rule file in either random mode on a number of threads: per cell the whole
// generation is shared out; in sequence the cells that draw are visited on one thread.
void BM_TypicalRuleFileThreads(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(2));
    run(state, typical_rule_file(random_mode_argument(state.range(0)), width, height_of(width)),
        static_cast<std::int32_t>(state.range(1)));
}
BENCHMARK(BM_TypicalRuleFileThreads)
    ->ArgNames({"per_cell_random", "threads", "width"})
    ->ArgsProduct({{0, 1}, {1, 2, 0}, {kWidth, 2048}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Most cells drawing in sequence: a coin at every cell. What bounds it with threads is the one
// thread that draws in visiting order.
void BM_CoinsThreads(benchmark::State& state) {
    Automaton a = soup({"heads", "tails"}, {50, 50});
    a.random_mode = random_mode_argument(state.range(0));
    a.random_seed = 1;
    a.cell_types[0].rules = {{"tails", {condition({"tails"}, 2, 8, 1)}, 50}};
    a.cell_types[1].rules = {{"heads", {condition({"heads"}, 2, 8, 1)}, 50}};
    run(state, std::move(a), static_cast<std::int32_t>(state.range(1)));
}
BENCHMARK(BM_CoinsThreads)
    ->ArgNames({"per_cell_random", "threads"})
    ->ArgsProduct({{0, 1}, {1, 2, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
// One circle condition of radius 20,000 on a strip 20 rows high, its used part as wide as the
// allocation (640) or one column wider (641): the column no cell is stored for reads 0 and
// should cost about nothing. Compare the two rows' times as a ratio.
void BM_UsedPartWiderThanTheWindow(benchmark::State& state) {
    const auto used = static_cast<std::int32_t>(state.range(0));
    Automaton a(640, 20);
    a.width = used;
    a.height = 20;
    a.type_by_name = {{"dead", 0}, {"alive", 1}};
    a.cell_types.resize(2);
    a.cell_types[0].rules = {{"alive", {condition({"alive"}, 100, 4000, 20'000, PatternCircle)}, 100}};
    std::mt19937 engine(5);
    for (std::int32_t x = 0; x < 640; ++x)
        for (std::int32_t y = 0; y < 20; ++y) a.cells.set_cell(x, y, to_cell(engine() % 2));
    a.seed(1);
    for (auto _ : state) {
        a.step();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UsedPartWiderThanTheWindow)->ArgName("used_width")->Arg(640)->Arg(641)->Unit(benchmark::kMillisecond);

}  // namespace cellsim
