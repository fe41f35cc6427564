// Painting with the pointer: the cell a pixel picks takes a value.
#pragma once

#include <cstdint>

#include "automaton/automaton.hpp"
#include "view/viewport.hpp"

namespace cellsim {

inline constexpr Cell kErase = -1;  // paints the rule set's default_cell

// What painting with `value` writes: kErase writes default_cell.
inline Cell paint_value(const Automaton& automaton, Cell value) {
    return value == kErase ? to_cell(automaton.default_cell) : value;
}

// Sets the cell the viewport maps (px, py) to, if it is stored; kErase writes default_cell.
void paint_at(Automaton& automaton, const Viewport& viewport, std::int64_t px, std::int64_t py,
              Cell value);

}  // namespace cellsim
