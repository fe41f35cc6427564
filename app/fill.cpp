#include "app/fill.hpp"

#include <algorithm>
#include <random>
#include <vector>

namespace cellsim {

void random_fill(Automaton& automaton, std::uint32_t seed, std::int32_t percent) {
    const Cell blank = to_cell(automaton.default_cell);
    // The types a cell can hold (a cell keeps eight bits): all but the default cell.
    std::vector<Cell> others;
    const auto types = static_cast<std::int32_t>(std::min<std::size_t>(automaton.cell_types.size(), 128));
    for (std::int32_t t = 0; t < types; ++t)
        if (t != automaton.default_cell) others.push_back(to_cell(t));
    const std::int32_t columns = std::clamp(automaton.width, 0, automaton.cells.columns());
    const std::int32_t rows = std::clamp(automaton.height, 0, automaton.cells.rows());
    std::mt19937 numbers(seed);
    // Row by row from the top, as grid files list cells: two numbers per cell, the first decides
    // whether it is filled (below percent in 0..99), the second which type.
    for (std::int32_t y = 0; y < rows; ++y) {
        for (std::int32_t x = 0; x < columns; ++x) {
            const std::uint64_t chance = numbers() % 100;
            const std::uint64_t pick = numbers();
            Cell v = blank;
            if (chance < static_cast<std::uint64_t>(percent) && !others.empty())
                v = others[static_cast<std::size_t>((pick * others.size()) >> 32)];
            automaton.cells.set_cell(x, y, v);
        }
    }
}

}  // namespace cellsim
