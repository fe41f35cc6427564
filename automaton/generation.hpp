// One generation, with running out of memory as an outcome instead of an exception.
#pragma once

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim {

// Automaton::step(); when memory runs out part way, the cells are put back as the generation
// found them (out_of_memory set in the outcome).
Outcome next_generation(Automaton& automaton);

}  // namespace cellsim
