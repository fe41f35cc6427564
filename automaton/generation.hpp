// One generation, with running out of memory as an outcome instead of an exception.
#pragma once

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim {

// Automaton::step(); when memory runs out part way, the cells are put back as the generation
// found them (out_of_memory set in the outcome).
Outcome next_generation(Automaton& automaton);

// Not every std::bad_alloc can be caught: one thrown inside a function the compiler cloned for
// AVX2 (automaton/vector_clones.hpp) ends the program through std::terminate, since GCC gives
// the call through the clones' dispatcher no unwind entry. The front ends install this at
// start-up: such a bad_alloc then ends the process with "Not enough memory to go on." on stderr
// and `exit_code`, not an abort. Other uncaught exceptions go to the handler there was before.
// `clean_up`, when given, runs just before that end (no memory: it must not allocate); the
// front ends remove their temporary files with it.
void end_with_code_when_memory_runs_out(int exit_code, void (*clean_up)() = nullptr);

}  // namespace cellsim
