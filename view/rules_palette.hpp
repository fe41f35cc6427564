// The 8-bit palette made of a rule set's colours (settings.ini [Display] palette=rules): each
// cell type gets an entry of its own, so that many-state rules show as many colours as the
// palette's 6 bits a channel tell apart, where the default palette has a few dozen hues.
#pragma once

#include <allegro.h>

#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim {

// Entry 0 stays black (the library's nearest-colour search passes over it); types 0, 1, ... take
// entries 1, 2, ..., as many as fit beside the colours the program draws its own parts in
// (white, black, greys, yellow), which follow them; the rest are the default palette's.
void make_rules_palette(const std::vector<CellType>& types, PALETTE palette);

}  // namespace cellsim
