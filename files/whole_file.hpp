// Bytes saved with the message users see, for the formats that build their whole text in memory
// (and cellsim-rule): replaced whole through io/atomic_file.hpp.
#pragma once

#include <string>
#include <string_view>

#include "automaton/outcome.hpp"

namespace cellsim {

// Writes contents to path, replacing any file there. On failure the message names the path and
// the reason ("FILE NOT SAVED: PATH (REASON)").
Outcome write_whole_file(const std::string& path, std::string_view contents);

}  // namespace cellsim
