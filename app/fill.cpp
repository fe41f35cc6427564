#include "app/fill.hpp"

#include <algorithm>
#include <random>
#include <vector>

namespace cellsim {

void random_fill(Automaton& automaton, std::uint32_t seed, std::int32_t percent) {
    random_fill_box(automaton, seed, percent, 0, 0, automaton.width, automaton.height);
}

void random_fill_box(Automaton& automaton, std::uint32_t seed, std::int32_t percent,
                     std::int32_t left, std::int32_t top, std::int32_t width,
                     std::int32_t height) {
    const Cell blank = to_cell(automaton.default_cell);
    // The types a cell can hold (a cell keeps eight bits): all but the default cell.
    std::vector<Cell> others;
    const auto types = static_cast<std::int32_t>(std::min<std::size_t>(automaton.cell_types.size(), 128));
    for (std::int32_t t = 0; t < types; ++t)
        if (t != automaton.default_cell) others.push_back(to_cell(t));
    const auto right = static_cast<std::int32_t>(std::min({std::int64_t{left} + width,
                                                           std::int64_t{automaton.width},
                                                           std::int64_t{automaton.cells.columns()}}));
    const auto bottom = static_cast<std::int32_t>(std::min({std::int64_t{top} + height,
                                                            std::int64_t{automaton.height},
                                                            std::int64_t{automaton.cells.rows()}}));
    std::mt19937 numbers(seed);
    // Row by row from the top, as grid files list cells: two numbers per cell, the first decides
    // whether it is filled (below percent in 0..99), the second which type.
    for (std::int32_t y = std::max(top, 0); y < bottom; ++y) {
        for (std::int32_t x = std::max(left, 0); x < right; ++x) {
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
