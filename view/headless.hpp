// The image library without a display, for tools and tests: memory bitmaps, makecol and BMP
// files work as in the program's window (8-bit colour, the default palette); nothing is shown.
// The desktop program opens its own window instead and never calls this.
#pragma once

#include "automaton/outcome.hpp"

namespace cellsim {

// Safe to call more than once; later calls report the first result.
Outcome init_headless_allegro();

}  // namespace cellsim
