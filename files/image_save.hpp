// The grid saved as an image: one pixel per cell of the used part, in the default palette.
#pragma once

#include <cstdint>
#include <string>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim {

inline constexpr const char* kSavePath = "savefile.bmp";

// Writes the used part in the format the extension names (the image library's formats). Cells
// naming no type take default_cell's colour. The outcome's message is what the user is told.
// The file is replaced whole (io/atomic_file.hpp): a failed save leaves the old file as it was.
Outcome save_image(const Automaton& automaton, const std::string& path);
// The same with every cell `scale` x `scale` pixels (at most 32768 pixels a side).
Outcome save_image(const Automaton& automaton, const std::string& path, std::int32_t scale);

// save_image, with the message the user is shown on success as well.
Outcome save_grid_image(const Automaton& automaton, const std::string& path);

}  // namespace cellsim
