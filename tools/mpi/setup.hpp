// What every rank settles before the run: rank 0's choices, the rule set, and whether the grid
// splits into bands the rule set can step apart. Each returns the exit code every rank ends
// with, told once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"
#include "tools/mpi/arguments.hpp"
#include "tools/mpi/world.hpp"
#include "tools/runner/fill.hpp"
#include "tools/runner/options.hpp"
#include "tools/runner/provenance.hpp"

namespace cellsim::mpi {

// Rank 0's choices, which every rank follows.
struct Settled {
    unsigned seed = 0;
    std::int32_t window_width = 0;
    std::int32_t window_height = 0;
};

// The seed, the window and whether the outputs can be written, as rank 0 finds them.
int settle_choices(const World& world, const runner::Options& options,
                   const WindowArgument& window_argument, Settled& settled);

// The rule set, on every rank from the same file, with its warnings told, --report written and
// --fill's types found. Only its size is known before it.
int load_rules(const World& world, const runner::Options& options, const Settled& settled,
               Automaton& rules, std::vector<runner::TypeShare>& shares);

// Whether the grid can be split into bands each as deep as the rule set reads, and its picture
// made on rank 0 at the end.
int check_split(const World& world, const runner::Options& options, std::int32_t columns,
                std::int32_t visited_rows, std::int32_t radius);

// What --provenance and --manifest say the results came from: this program, the rule file's
// digest, the random mode, the parameters and `command` (every argument, the program first).
runner::Provenance provenance_of(const runner::Options& options, std::vector<std::string> command);

}  // namespace cellsim::mpi
