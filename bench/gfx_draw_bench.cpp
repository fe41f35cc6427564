// A frame's drawing: the grid into the off-screen bitmap (8-bit memory bitmap, headless library).
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>

#include "files/bitmap_ptr.hpp"
#include "view/panel.hpp"
#include "automaton/population.hpp"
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


// A 1920x1080-cell grid in a 1920x1080 window (one pixel a cell when fitted), four types.
Automaton full_hd_grid() {
    Automaton a(1920, 1080);
    a.cell_types = {{0, 0, 0, {}}, {255, 255, 0, {}}, {255, 0, 0, {}}, {0, 0, 255, {}}};
    a.width = 1920;
    a.height = 1080;
    for (std::int32_t y = 0; y < 1080; ++y)
        for (std::int32_t x = 0; x < 1920; ++x)
            a.cells.set_cell(x, y, cellsim::to_cell((x ^ y) % 5));
    return a;
}

// Arguments: times the zoom doubles from the fitted view (0 = the fitted view), whether the view
// is then panned half-way (else it stays at the top-left corner).
void BM_DrawView(benchmark::State& state) {
    start_library();
    const Automaton a = full_hd_grid();
    cellsim::Viewport view = cellsim::fitted_view(a);
    for (std::int64_t i = 0; i < state.range(0); ++i) view.zoom_in(0, 0);
    if (state.range(1) != 0)
        view.pan((view.zoom() - 1) * 1920 / 2 + 7, (view.zoom() - 1) * 1080 / 2 + 3);
    cellsim::BitmapPtr back_buffer(create_bitmap(1920, 1080));
    for (auto _ : state) {
        clear_to_color(back_buffer.get(), makecol(255, 255, 255));
        cellsim::draw_cells(a, view, back_buffer.get());
        benchmark::DoNotOptimize(back_buffer->line[0][0]);
    }
    state.counters["zoom"] = view.zoom();
}

BENCHMARK(BM_DrawView)
    ->ArgNames({"doublings", "panned"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Args({5, 1})
    ->Args({7, 1})
    ->Unit(benchmark::kMillisecond);

// What the information panel adds to a frame on the same grid: the populations counted, recorded
// and drawn with a full plot.
void BM_PanelFrame(benchmark::State& state) {
    start_library();
    const Automaton a = full_hd_grid();
    cellsim::PopulationHistory history;
    constexpr auto kFull = static_cast<std::int64_t>(cellsim::PopulationHistory::kSamples);
    for (std::int64_t g = 0; g < kFull; ++g)
        history.record(g, cellsim::count_population(a).of_type);
    cellsim::BitmapPtr back_buffer(create_bitmap(1920, 1080));
    std::int64_t generation = kFull;
    cellsim::PanelInfo info;
    info.speed = "max";
    for (auto _ : state) {
        history.record(generation++, cellsim::count_population(a).of_type);
        info.generation = generation;
        cellsim::draw_panel(a, info, cellsim::fitted_view(a), 10, 10, history, back_buffer.get());
        benchmark::DoNotOptimize(back_buffer->line[0][0]);
    }
}

BENCHMARK(BM_PanelFrame)->Unit(benchmark::kMillisecond);

}  // namespace
