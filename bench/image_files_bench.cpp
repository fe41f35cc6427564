// Writing a PNG frame of a 640x480 grid (the runner may write one every generation; the goal is
// under 10 ms), at several zlib levels and scales, and reading one back; a GIF frame. Grids: a
// Life soup after 50 generations and a four-type soup (busy, hard to compress). The counter
// `bytes` is the file's size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "automaton/automaton.hpp"
#include "files/gif.hpp"
#include "files/png.hpp"

namespace cellsim {
namespace {

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;

Automaton soup(int types, int live_percent) {
    Automaton a(kWidth, kHeight);
    a.width = kWidth;
    a.height = kHeight;
    for (int t = 0; t < types; ++t) {
        a.cell_types.push_back(CellType{
            static_cast<std::uint8_t>(60 * t), static_cast<std::uint8_t>(255 - 50 * t), 0, {}});
        a.type_by_name["t" + std::to_string(t)] = t;
    }
    std::mt19937 engine(12345);
    for (std::int32_t x = 0; x < kWidth; ++x) {
        for (std::int32_t y = 0; y < kHeight; ++y) {
            const bool live = static_cast<int>(engine() % 100) < live_percent;
            a.cells.set_cell(x, y, to_cell(live ? 1 + engine() % (types - 1) : 0));
        }
    }
    return a;
}

Automaton life_after_50() {
    Automaton a = soup(2, 30);
    const Condition three{{"t1"}, 3, 3, 1, PatternSquare};
    a.cell_types[0].rules = {{"t1", {three}, 100}};
    a.cell_types[1].rules = {{"t0", {{{"t1"}, 0, 1, 1, PatternSquare}}, 100},
                             {"t0", {{{"t1"}, 4, 8, 1, PatternSquare}}, 100}};
    a.seed(1);
    for (int i = 0; i < 50; ++i) a.step();
    return a;
}

std::string frame_path(const char* extension = ".png") {
    return (std::filesystem::temp_directory_path() /
            ("cellsim-image-bench-" + std::to_string(::getpid()) + extension))
        .string();
}

void save(benchmark::State& state, const Automaton& a) {
    const PngOptions options{static_cast<std::int32_t>(state.range(1)),
                             static_cast<int>(state.range(0))};
    const std::string file = frame_path();
    for (auto _ : state) {
        if (!save_png(a, file, options)) state.SkipWithError("not saved");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}

void BM_SaveLife(benchmark::State& state) {
    save(state, life_after_50());
}
void BM_SaveFourTypes(benchmark::State& state) {
    save(state, soup(4, 50));
}

void levels(benchmark::internal::Benchmark* b) {
    b->ArgNames({"level", "scale"});
    for (int level : {0, 1, 3, 6, 9}) b->Args({level, 1});
    b->Args({png_fast_compression, 2});
    b->Args({png_fast_compression, 4});
}
BENCHMARK(BM_SaveLife)->Apply(levels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFourTypes)->Apply(levels)->Unit(benchmark::kMillisecond);

void BM_LoadLife(benchmark::State& state) {
    Automaton a = life_after_50();
    const std::string file = frame_path();
    if (!save_png(a, file)) state.SkipWithError("not saved");
    for (auto _ : state) {
        if (!load_png_grid(a, file)) state.SkipWithError("not loaded");
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadLife)->Unit(benchmark::kMillisecond);

// Frames appended to one animation; `bytes` is the file's size per frame.
void gif_frames(benchmark::State& state, const Automaton& a) {
    const std::string file = frame_path(".gif");
    GifWriter writer(file, GifOptions{static_cast<std::int32_t>(state.range(0))});
    for (auto _ : state) {
        if (!writer.add_frame(a)) state.SkipWithError("frame not written");
    }
    if (!writer.finish()) state.SkipWithError("not finished");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file)) /
                              static_cast<double>(writer.frames());
    std::filesystem::remove(file);
}

void BM_GifFrameLife(benchmark::State& state) {
    gif_frames(state, life_after_50());
}
void BM_GifFrameFourTypes(benchmark::State& state) {
    gif_frames(state, soup(4, 50));
}
BENCHMARK(BM_GifFrameLife)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifFrameFourTypes)->ArgName("scale")->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cellsim
