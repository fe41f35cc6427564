// A rank's automaton: the rule set every rank loaded, over its band and halo rows, started from
// its band's rows of --grid or --fill as one process would start the whole grid.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "tools/mpi/halos.hpp"
#include "tools/runner/fill.hpp"
#include "tools/runner/options.hpp"

namespace cellsim::mpi {

// The most rows away any condition of the rule set reads: the halo's depth.
std::int32_t largest_radius(const Automaton& a);

void copy_rule_set(const Automaton& from, Automaton& to);

// The rank's automaton for its band of the rule set's grid; nullopt with the code every rank
// ends with (told) when some rank has no memory for its band.
std::optional<Automaton> make_band(const Automaton& rules, const Part& part, int& code);

// The start: every cell default_cell, then the band's rows of --grid or --fill. The warning of
// a grid file cut to the grid is the one the whole grid would give.
Outcome set_start(Automaton& a, const Part& part, const runner::Options& options,
                  const std::vector<runner::TypeShare>& shares, std::uint64_t seed,
                  std::int32_t visited_rows);

}  // namespace cellsim::mpi
