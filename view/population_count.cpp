/*
 * Tallies the used part by byte value in one pass, then reads off one total per type. Both public
 * functions clamp to the stored grid the same way, so they cover the same cells.
 */
#include "view/population_count.hpp"

#include <algorithm>
#include <array>

namespace cellsim {

namespace {

std::int32_t counted_columns(const Automaton& a) {
    return std::clamp(a.width, 0, a.cells.columns());
}
std::int32_t counted_rows(const Automaton& a) { return std::clamp(a.height, 0, a.cells.rows()); }

}  // namespace

std::vector<std::int64_t> count_population(const Automaton& a) {
    std::array<std::int64_t, 256> by_value{};
    const std::int32_t columns = counted_columns(a), rows = counted_rows(a);
    for (std::int32_t x = 0; x < columns; ++x) {
        const Cell* column = a.cells.column(x);
        // The cast sends negative values to 128..255, so -1 lands in slot 255 and the index stays
        // in range.
        for (std::int32_t y = 0; y < rows; ++y) ++by_value[static_cast<std::uint8_t>(column[y])];
    }
    // Only values 0..127 can name a type: a cell is a signed byte.
    std::vector<std::int64_t> counts(a.cell_types.size(), 0);
    for (std::size_t t = 0; t < counts.size() && t <= INT8_MAX; ++t) counts[t] = by_value[t];
    return counts;
}

std::int64_t counted_cells(const Automaton& a) {
    // Widened before multiplying, as 50000 by 50000 overflows 32 bits.
    return std::int64_t{counted_columns(a)} * counted_rows(a);
}

}  // namespace cellsim
