#include "files/bitmap_grid.hpp"

#include <allegro.h>

#include <algorithm>
#include <array>

#include "files/bitmap_header.hpp"
#include "files/bitmap_ptr.hpp"
#include "files/palette.hpp"
#include "files/text_grid.hpp"

namespace cellsim {

namespace {

// The cell each palette index loads as: the lowest type drawn in it, else type 0.
std::array<Cell, 256> cell_by_palette_index(const std::vector<CellType>& types) {
    std::array<Cell, 256> cells{};
    std::array<bool, 256> taken{};
    for (std::size_t j = 0; j < types.size(); ++j) {
        const int index = palette_index(types[j]);
        if (!taken[index]) {
            taken[index] = true;
            cells[index] = to_cell(static_cast<std::int64_t>(j));
        }
    }
    return cells;
}

}  // namespace

Outcome load_bitmap_grid(Automaton& automaton, const std::string& path) {
    const Outcome unreadable = Outcome::failure("FILE NOT FOUND: " + path);
    // Refused before the library allocates whatever the header claims.
    if (!read_bitmap_header(path)) return unreadable;
    BitmapPtr image(load_bitmap(path.c_str(), nullptr));
    if (!image || bitmap_color_depth(image.get()) != 8) return unreadable;

    const std::array<Cell, 256> cell_of = cell_by_palette_index(automaton.cell_types);
    const std::int32_t columns = std::min(image->w, loadable_columns(automaton));
    const std::int32_t rows = std::min(image->h, loadable_rows(automaton));
    LoadedGrid loaded(columns, rows);
    for (std::int32_t y = 0; y < rows; ++y) {
        const unsigned char* line = image->line[y];
        for (std::int32_t x = 0; x < columns; ++x) loaded.at(x, y) = cell_of[line[x]];
    }
    replace_cells(automaton, loaded);
    return Outcome::success();
}

}  // namespace cellsim
