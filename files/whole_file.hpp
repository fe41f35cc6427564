// Bytes in memory as a file replaced whole (files/atomic_file.hpp), with the message users see.
#pragma once

#include <string>
#include <string_view>

#include "automaton/outcome.hpp"

namespace cellsim {

// Writes contents to path, replacing any file there. On failure the message names the path and
// the reason, and no temporary file is left behind.
Outcome write_whole_file(const std::string& path, std::string_view contents);

}  // namespace cellsim
