// Loading a grid file of any format the program reads, chosen by the file's extension.
#pragma once

#include <string>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim {

// ".txt" a text grid, ".bmp" a bitmap, ".png" a PNG image, ".rle" an RLE pattern, byte for byte
// ("grid.TXT" is none of them). A file that cannot be loaded leaves the automaton as it was.
Outcome load_grid(Automaton& automaton, const std::string& path);

}  // namespace cellsim
