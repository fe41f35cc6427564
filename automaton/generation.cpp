#include "automaton/generation.hpp"

#include <algorithm>
#include <new>

namespace cellsim {

Outcome next_generation(Automaton& automaton) {
    try {
        automaton.step();
        return Outcome::success();
    } catch (const std::bad_alloc&) {
        // The step first copies the used part into previous_cells and only writes that part of
        // cells: copying it back undoes whatever it wrote, with no memory of its own.
        const std::int32_t columns = std::min(automaton.width, automaton.cells.columns());
        const std::int32_t rows = std::min(automaton.height, automaton.cells.rows());
        for (std::int32_t x = 0; x < columns; ++x)
            std::copy_n(automaton.previous_cells.column(x), rows, automaton.cells.column(x));
        return Outcome::no_memory("Not enough memory to compute the next generation.");
    }
}

}  // namespace cellsim
