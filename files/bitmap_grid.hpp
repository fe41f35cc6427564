// Bitmap grid files: one pixel per cell, read through the image library after the header check.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim {

// A pixel becomes the lowest cell type drawn in the same palette entry, else type 0. A file the
// header check refuses or the library cannot read is "FILE NOT FOUND", run-length data that
// would take the library's decoder out of the image "BAD GRID FILE", a path that is no regular
// file "NOT A REGULAR FILE"; each of them, and running out of memory (out_of_memory set), leaves
// the automaton as it was. Only the bytes the library can use are read, and only those are
// handed to it, from memory: it decodes exactly what was checked.
Outcome load_bitmap_grid(Automaton& automaton, const std::string& path);

// The same for a file already in memory; `name` names it in messages.
Outcome load_bitmap_grid_from_bytes(Automaton& automaton, std::span<const std::uint8_t> file,
                                    const std::string& name);

}  // namespace cellsim
