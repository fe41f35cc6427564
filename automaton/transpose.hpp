// The grids keep their cells column by column (CellGrid); the step works on rows, whose cells
// lie side by side for its vector loops. These turn the used part one way and back.
#pragma once

#include <cstdint>
#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim {

// The grid's first `width` columns and `height` rows, row by row: out[y * width + x].
void to_row_order(const CellGrid& grid, std::int32_t width, std::int32_t height,
                  std::vector<Cell>& out);

// Back again: rows[y * width + x] into the grid's cell (x, y).
void to_column_order(const std::vector<Cell>& rows, std::int32_t width, std::int32_t height,
                     CellGrid& grid);

// The same for grid rows first .. last - 1 alone, so that bands of rows can be turned at once on
// several threads: out and rows hold the whole used part, row by row.
void to_row_order(const CellGrid& grid, std::int32_t width, std::int32_t first, std::int32_t last, Cell* out);
void to_column_order(const Cell* rows, std::int32_t width, std::int32_t first, std::int32_t last,
                     CellGrid& grid);

}  // namespace cellsim
