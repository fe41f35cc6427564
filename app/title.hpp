// The window's title: what is going on, at a glance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/session.hpp"
#include "automaton/population.hpp"

namespace cellsim {

inline constexpr const char* kProgramName = "cellsim";

// "life.xml - generation 120 - running 29.8 gen/s (speed 30/s) - cellsim", "paused (speed 30/s)"
// when paused, " - auto-reload" before the program's name when that is on, then
// " - RULES NOT RELOADED" after an automatic reload failed; the program's name alone before
// a rule file is loaded. A typed rule string stands where the rule file's name would.
// With `population`, the cells that are not the default cell follow the generation:
// "life.xml - generation 120 - population 345 - paused (speed 30/s) - cellsim".
std::string window_title(const Session& session, double generations_per_second,
                         std::optional<std::int64_t> population = std::nullopt);

// The cells of the used part that are not the default cell.
std::int64_t non_default_cells(const Automaton& automaton);
// The same from the automaton's cells as counted.
std::int64_t non_default_cells(const Automaton& automaton, const Population& counted);

// "rule file cut to 640x480" when the rule file's grid is larger than the window, "grid file cut
// to 32x20" when the grid file just loaded was larger than the used part, else empty.
std::string cut_note(const Automaton& automaton, bool grid_file_cut = false);

}  // namespace cellsim
