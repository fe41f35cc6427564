// What --clusters adds to a generation, on a 640x480 forest near the percolation threshold (59%
// trees, the hardest case for labelling: clusters of every size, long merge chains). The goal is
// a count under one step's time: compare BM_ForestStep with the BM_Clusters rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "automaton/automaton.hpp"
#include "automaton/clusters.hpp"

namespace cellsim {
namespace {

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;

Automaton forest() {
    Automaton a(kWidth, kHeight);
    a.width = kWidth;
    a.height = kHeight;
    a.type_by_name = {{"empty", 0}, {"tree", 1}, {"fire", 2}};
    a.cell_types.resize(3);
    a.cell_types[0].rules = {{"tree", {}, 1}};
    a.cell_types[1].rules = {{"fire", {Condition{{"fire"}, 1, 8, 1, PatternSquare}}, 100}};
    a.cell_types[2].rules = {{"empty", {}, 100}};
    std::mt19937 engine(7);
    for (std::int32_t x = 0; x < kWidth; ++x) {
        for (std::int32_t y = 0; y < kHeight; ++y) {
            const auto roll = engine() % 1000;
            a.cells.set_cell(x, y, roll < 590 ? 1 : roll < 592 ? 2 : 0);
        }
    }
    a.seed(1);
    return a;
}

void BM_ForestStep(benchmark::State& state) {
    Automaton a = forest();
    a.threads = 1;
    for (auto _ : state) {
        a.step();
        benchmark::ClobberMemory();
    }
}

void BM_Clusters(benchmark::State& state) {
    const Automaton a = forest();
    const auto connectivity = state.range(0) == 8 ? Connectivity::Eight : Connectivity::Four;
    const Boundary boundary = state.range(1) != 0 ? Boundary::Periodic : Boundary::Fixed;
    ClusterCounter counter;
    for (auto _ : state) {
        benchmark::DoNotOptimize(counter.count(a.cells, a.width, a.height, 1, connectivity, boundary));
    }
}

BENCHMARK(BM_ForestStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clusters)->ArgNames({"connectivity", "torus"})->Args({4, 0})->Args({8, 0})->Args({4, 1})->Args({8, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cellsim
