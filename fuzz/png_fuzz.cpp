// Any bytes as a PNG grid: refused with a message, or read into cells of the given types, never
// more than the grid.
#include <cstdint>
#include <span>
#include <vector>

#include "files/png.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the grid.
    const std::int32_t columns = data[0] % 64;
    const std::int32_t rows = data[1] % 64;
    const std::vector<cellsim::CellType> types = {
        {255, 255, 255, {}}, {255, 0, 0, {}}, {0, 0, 255, {}}, {254, 1, 0, {}}, {0, 0, 0, {}}};
    const cellsim::ImageGridResult result =
        cellsim::read_png_grid(std::span(data + 2, size - 2), "f.png", columns, rows, types);
    if (!result.outcome.ok) {
        if (!result.cells.values.empty() || result.outcome.message.empty()) __builtin_trap();
        return 0;
    }
    if (result.cells.columns > columns || result.cells.rows > rows ||
        result.cells.values.size() != static_cast<std::size_t>(result.cells.columns) *
                                          static_cast<std::size_t>(result.cells.rows))
        __builtin_trap();
    for (cellsim::Cell v : result.cells.values)
        if (v < 0 || v >= 5) __builtin_trap();
    return 0;
}
