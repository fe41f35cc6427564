// Text grids: whole-text and piecewise reading must agree, and never keep more than the grid.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "files/text_grid.hpp"
#include "tests/support/text_pieces.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // The first three bytes choose the grid and how the file arrives.
    const std::int32_t columns = data[0] % 64;
    const std::int32_t rows = data[1] % 64;
    const std::size_t piece = 1 + data[2] % 16;
    const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);

    const cellsim::TextGridResult whole = cellsim::parse_text_grid(text, "f.txt", columns, rows);
    const cellsim::TextGridResult pieces =
        cellsim::testing::read_in_pieces(text, piece, columns, rows, "f.txt");

    if (whole.outcome.ok != pieces.outcome.ok || whole.outcome.message != pieces.outcome.message)
        __builtin_trap();
    if (whole.cells.columns > columns || whole.cells.rows > rows) __builtin_trap();
    if (!whole.outcome.ok && !whole.cells.values.empty()) __builtin_trap();
    if (pieces.cells.columns != whole.cells.columns || pieces.cells.rows != whole.cells.rows ||
        pieces.cells.values != whole.cells.values)
        __builtin_trap();
    return 0;
}
