/*
 * Turns a pixel into a cell through the viewport and writes it; without a cell nothing changes.
 */
#include "app/paint.hpp"

namespace cellsim {

void paint_at(Automaton& automaton, const Viewport& viewport, std::int64_t px, std::int64_t py,
              Cell value) {
    const auto cell = viewport.cell_at(px, py);
    if (!cell) return;
    automaton.cells.set_cell(cell->x, cell->y, paint_value(automaton, value));
}

}  // namespace cellsim
