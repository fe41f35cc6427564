// The generation computed the straightforward way: every condition of every rule tried at every
// cell through condition_holds and count_matches. Slow and plainly right: the oracle for the step.
// Where the used part wraps, every count is made position by position (naive_count.hpp): keep
// the radii to a few turns of the torus. It draws from the automaton's own sequence (Automaton::random_state), as step() does.
#pragma once

#include "automaton/automaton.hpp"

namespace cellsim::testing {

void reference_step(Automaton& a);

// The same in the per-cell random mode: rule k of the cell at (x, y) fires when its conditions
// hold and PerCellKey{a.random_seed, a.generation}.fires(x, y, k, chance); the generation then
// moves on by one, as step() moves it.
void reference_step_per_cell(Automaton& a);

}  // namespace cellsim::testing
