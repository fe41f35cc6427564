// The frame loop: draw, wait for the 30 Hz tick, then handle the ticks that are due.
#pragma once

#include "app/session.hpp"
#include "automaton/automaton.hpp"

struct BITMAP;

namespace cellsim {

// Runs until the session is asked to quit.
void run_main_loop(Automaton& automaton, Session& session, BITMAP* back_buffer);

}  // namespace cellsim
