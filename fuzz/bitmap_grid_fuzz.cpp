// Bitmap grids through the header check, the run-length check and the image library's own
// decoder, headless. A refused file changes no cell; a run-length file that loads gives the
// pixels a plain decoding of its stream gives, so the check and the library read streams alike.
#include <allegro.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "automaton/automaton.hpp"
#include "files/bitmap_grid.hpp"
#include "files/bitmap_header.hpp"
#include "files/palette.hpp"
#include "view/headless.hpp"

namespace {

using cellsim::Automaton;
using cellsim::Cell;

constexpr std::int32_t kColumns = 40, kRows = 30;

// Every palette entry of the default palette is a type's colour, so pixels load as many types.
Automaton make_automaton() {
    Automaton a(kColumns + 8, kRows + 2);
    a.width = kColumns;
    a.height = kRows;
    a.default_cell = 3;
    for (int i = 0; i < 256; ++i) {
        const RGB& c = default_palette[i];
        a.cell_types.push_back({static_cast<std::uint8_t>(c.r * 4), static_cast<std::uint8_t>(c.g * 4),
                                static_cast<std::uint8_t>(c.b * 4), {}});
    }
    return a;
}

// The cell a pixel value loads as: the lowest type drawn in that palette entry, else type 0.
std::array<Cell, 256> cells_by_pixel(const Automaton& a) {
    std::array<Cell, 256> cells{};
    std::array<bool, 256> taken{};
    for (std::size_t t = 0; t < a.cell_types.size(); ++t) {
        const int index = cellsim::palette_index(a.cell_types[t]);
        if (!taken[index]) taken[index] = true, cells[index] = cellsim::to_cell(static_cast<std::int64_t>(t));
    }
    return cells;
}

Cell marker(std::int32_t x, std::int32_t y) { return static_cast<Cell>((x * 5 + y * 3) % 7 - 2); }

// The stream decoded by the format's rules, into rows from the top; only called on streams the
// check accepted, so it never leaves the image.
std::vector<std::uint8_t> decode_run_lengths(std::span<const std::uint8_t> file,
                                            const cellsim::BitmapHeader& h) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height), 0);
    const bool four = h.compression == 2;
    std::size_t at = h.pixels_at;
    std::int64_t x = 0, row = h.height - 1;
    const auto put = [&](std::uint8_t v) { pixels[static_cast<std::size_t>(row * h.width + x++)] = v; };
    for (;;) {
        const std::uint8_t count = file[at], value = file[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
        } else if (value == 0) {
            x = 0;
            if (--row < 0) break;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += file[at];
            row -= file[at + 1];
            at += 2;
        } else {
            for (int i = 0; i < value; ++i) {
                const std::uint8_t byte = file[at + (four ? i / 2 : i)];
                put(four ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
            }
            at += four ? 2 * ((value + 3) / 4) : value + (value & 1);
        }
    }
    return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = cellsim::init_headless_allegro().ok;
    static Automaton automaton = make_automaton();
    static const std::array<Cell, 256> cell_of = cells_by_pixel(automaton);
    if (!started) __builtin_trap();
    const std::span<const std::uint8_t> file(data, size);
    const auto header = cellsim::check_bitmap_header(
        file.first(std::min(size, cellsim::bitmap_header_bytes)), size);
    // Large images cost only time here: a few bytes of run-length data may claim a gigabyte.
    if (header && std::int64_t{header->width} * header->height > 2048 * 2048) return 0;

    for (std::int32_t x = 0; x < automaton.window_width(); ++x)
        for (std::int32_t y = 0; y < automaton.window_height(); ++y) automaton.cells.set_cell(x, y, marker(x, y));
    const cellsim::Outcome loaded = cellsim::load_bitmap_grid_from_bytes(automaton, file, "fuzz.bmp");
    if (!loaded.ok) {
        for (std::int32_t x = 0; x < automaton.window_width(); ++x)
            for (std::int32_t y = 0; y < automaton.window_height(); ++y)
                if (automaton.cells.get_cell(x, y) != marker(x, y)) __builtin_trap();
        return 0;
    }
    if (!header) __builtin_trap();  // loaded what the check refuses
    const std::int32_t columns = std::min(header->width, kColumns), rows = std::min(header->height, kRows);
    for (std::int32_t x = 0; x < automaton.window_width(); ++x)
        for (std::int32_t y = 0; y < automaton.window_height(); ++y)
            if ((x >= columns || y >= rows) && automaton.cells.get_cell(x, y) != 3) __builtin_trap();
    if (header->compression == 1 || header->compression == 2) {
        const std::vector<std::uint8_t> pixels = decode_run_lengths(file, *header);
        for (std::int32_t x = 0; x < columns; ++x)
            for (std::int32_t y = 0; y < rows; ++y)
                if (automaton.cells.get_cell(x, y) != cell_of[pixels[static_cast<std::size_t>(y * header->width + x)]])
                    __builtin_trap();
    }
    return 0;
}
