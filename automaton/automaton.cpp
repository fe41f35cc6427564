#include "automaton/automaton.hpp"

namespace cellsim {

CellGrid::CellGrid(std::int32_t columns, std::int32_t rows)
    : columns_(columns > 0 ? columns : 0),
      rows_(rows > 0 ? rows : 0),
      cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Cell{0}) {}

// Both grids start blank: every cell holds default_cell, which is 0 until a rule file says more.
Automaton::Automaton(std::int32_t window_width, std::int32_t window_height)
    : cells(window_width, window_height), previous_cells(window_width, window_height) {}

void Automaton::fill(Cell v) {
    for (std::int32_t x = 0; x < cells.columns(); ++x) {
        Cell* column = cells.column(x);
        for (std::int32_t y = 0; y < cells.rows(); ++y) column[y] = v;
    }
}

std::vector<std::string> type_names(const Automaton& automaton) {
    std::vector<std::string> names(automaton.cell_types.size());
    for (const auto& [name, index] : automaton.type_by_name)
        if (index >= 0 && static_cast<std::size_t>(index) < names.size())
            names[static_cast<std::size_t>(index)] = name;
    for (std::size_t t = 0; t < names.size(); ++t)
        if (names[t].empty()) names[t] = "type " + std::to_string(t);
    return names;
}

}  // namespace cellsim
