// A frame's drawing: the grid into the off-screen bitmap (8-bit memory bitmap, headless library).
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>

#include "files/bitmap_ptr.hpp"
#include "view/render.hpp"

namespace {

using cellsim::Automaton;
using cellsim::CellFill;

void start_library() {
    static const bool started = [] {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        set_color_depth(8);
        set_palette(default_palette);
        return true;
    }();
    (void)started;
}

// Arguments: grid width, grid height (cells) in a 640x480 window; fill method.
void BM_DrawCells(benchmark::State& state) {
    start_library();
    Automaton a(640, 480);
    a.cell_types = {{0, 0, 0, {}}, {255, 255, 0, {}}, {255, 0, 0, {}}, {0, 0, 255, {}}};
    a.width = static_cast<std::int32_t>(state.range(0));
    a.height = static_cast<std::int32_t>(state.range(1));
    for (std::int32_t y = 0; y < 480; ++y)
        for (std::int32_t x = 0; x < 640; ++x)
            a.cells.set_cell(x, y, cellsim::to_cell((x ^ y) % 5));
    cellsim::BitmapPtr back_buffer(create_bitmap(640, 480));
    const auto fill = static_cast<CellFill>(state.range(2));
    for (auto _ : state) {
        clear_to_color(back_buffer.get(), makecol(255, 255, 255));
        cellsim::draw_cells(a, cellsim::fitted_view(a), back_buffer.get(), fill);
        benchmark::DoNotOptimize(back_buffer->line[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

constexpr auto kFastest = static_cast<int>(CellFill::Fastest);
constexpr auto kRectangles = static_cast<int>(CellFill::Rectangles);

BENCHMARK(BM_DrawCells)
    ->ArgNames({"width", "height", "fill"})
    ->Args({640, 480, kFastest})
    ->Args({640, 480, kRectangles})
    ->Args({320, 240, kFastest})
    ->Args({32, 20, kFastest})
    ->Args({32, 20, kRectangles})
    ->Args({100000, 100000, kFastest})
    ->Unit(benchmark::kMillisecond);

}  // namespace
