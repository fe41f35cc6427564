// Bitmap grid files: one pixel per cell, read through the image library after the header check.
#pragma once

#include <string>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim {

// A pixel becomes the lowest cell type drawn in the same palette entry, else type 0. A file the
// header check refuses or the library cannot read leaves the automaton as it was.
Outcome load_bitmap_grid(Automaton& automaton, const std::string& path);

}  // namespace cellsim
