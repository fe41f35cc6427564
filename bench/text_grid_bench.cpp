// Loading a text grid file of a whole window, up to 7680 x 4320 (an 8K display), the largest
// window a user would set: the goal is well under a second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "automaton/automaton.hpp"
#include "files/text_grid.hpp"

namespace {

cellsim::Automaton window_automaton(std::int32_t width, std::int32_t height) {
    cellsim::Automaton automaton(width, height);
    automaton.width = width;
    automaton.height = height;
    return automaton;
}

// The files written for the run, removed at its end.
struct GridFiles {
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> paths;
    ~GridFiles() {
        std::error_code ignored;
        for (const auto& [size, path] : paths) std::filesystem::remove(path, ignored);
    }
};

// One file per size, written once through the runner's own writer: values of one and two digits.
const std::string& grid_file(std::int32_t width, std::int32_t height) {
    static GridFiles files;
    auto [it, added] = files.paths.try_emplace({width, height});
    if (added) {
        it->second = (std::filesystem::temp_directory_path() /
                      ("cellsim_bench_" + std::to_string(width) + "x" + std::to_string(height) +
                       ".txt"))
                         .string();
        cellsim::Automaton automaton = window_automaton(width, height);
        for (std::int32_t x = 0; x < width; ++x)
            for (std::int32_t y = 0; y < height; ++y)
                automaton.cells.set_cell(x, y, static_cast<cellsim::Cell>((x * 7 + y * 3) % 12));
        if (!cellsim::save_text_grid(automaton, it->second)) it->second.clear();
    }
    return it->second;
}

void BM_LoadTextGrid(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    const std::string& path = grid_file(width, height);
    if (path.empty()) {
        state.SkipWithError("could not write the grid file");
        return;
    }
    cellsim::Automaton automaton = window_automaton(width, height);
    for (auto _ : state) {
        const cellsim::Outcome outcome = cellsim::load_text_grid(automaton, path);
        if (!outcome) state.SkipWithError(outcome.message.c_str());
        benchmark::DoNotOptimize(automaton.cells.column(0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
    state.counters["cells"] = static_cast<double>(width) * height;
}
BENCHMARK(BM_LoadTextGrid)->Args({640, 480})->Args({1920, 1080})->Args({7680, 4320})
    ->Unit(benchmark::kMillisecond);

}  // namespace
