// Bytes saved with the message users see, for the formats that build their whole text in memory
// (and cellsim-rule): replaced whole through io/atomic_file.hpp. Every save of every format
// words its failure here, so that users meet one form of it.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "automaton/outcome.hpp"

namespace cellsim {

// "FILE NOT SAVED: PATH (WHY)"; without the brackets when there is no reason to give.
std::string not_saved_message(const std::string& path, std::string_view why = {});
Outcome not_saved(const std::string& path, std::string_view why = {});
Outcome not_saved(const std::string& path, std::error_code why);

// Writes contents to path, replacing any file there. On failure the message names the path and
// the reason ("FILE NOT SAVED: PATH (REASON)").
Outcome write_whole_file(const std::string& path, std::string_view contents);

}  // namespace cellsim
