// The window's 8-bit palette entry of a cell type's colour: what the program draws and saves.
#pragma once

#include <allegro.h>

#include "automaton/automaton.hpp"

namespace cellsim {

inline int palette_index(const CellType& type) { return makecol(type.r, type.g, type.b) & 0xFF; }

}  // namespace cellsim
