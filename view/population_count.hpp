// How many cells of each type the used part holds, for the information panel.
//
// MERGE: a plain loop standing in for the shared counter of automaton/population.hpp, built on
// another branch; replace this function's body (or its callers) with that one. Nothing else in
// view/ or app/ counts cells.
#pragma once

#include <cstdint>
#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim {

// One count per cell type, in type order, over the stored cells of the used part. Cells whose
// value names no type are in none of the counts.
std::vector<std::int64_t> count_population(const Automaton& automaton);

// How many cells count_population looks at: the used part, as far as the grid stores it.
std::int64_t counted_cells(const Automaton& automaton);

}  // namespace cellsim
