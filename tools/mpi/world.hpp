// The ranks of one run, and how they agree: anything that can fail on one rank only (memory, a
// grid file, a generation, a save) is agreed on by all ranks before they go on, so that a
// failure ends the run everywhere instead of leaving a rank waiting.
#pragma once

#include <mpi.h>

#include <string>

#include "automaton/outcome.hpp"
#include "tools/runner/options.hpp"

namespace cellsim::mpi {

inline constexpr const char* kProgram = "cellsim-run-mpi";

struct World {
    int rank = 0;
    int ranks = 1;
    int ranks_here = 1;  // on this machine, sharing its processors
    bool root() const { return rank == 0; }

    // This process's place among all the ranks started with it; after MPI_Init.
    static World joined();
};

// The largest code any rank calls for: every rank ends with it.
int agree(int code);

// Rank 0's code, on every rank.
int root_says(int code);

// The exit code a failed step calls for.
int code_of(const Outcome& outcome);

// What one rank alone found wrong, named by its rank.
void tell_rank(const World& world, const std::string& message);

// What every rank found alike, told once.
void tell_root(const World& world, const std::string& message);

// A step every rank takes, which may fail on some: the code they all end with. What failed is
// told once when rank 0 failed too (the same input fails alike everywhere), else by each rank
// that failed.
int settle(const World& world, int code, const std::string& message);

// Every rank loads the rule file (and the grid file) itself: a rank that reads other bytes than
// rank 0 would step another rule set with a mixed grid as the result, or wait for halo rows of
// another depth. Refused (exit_usage, told by rank 0) before anything is loaded, naming the
// ranks; a file some rank cannot read at all is left to the loaders, which say why.
int check_same_files(const World& world, const runner::Options& options);

}  // namespace cellsim::mpi
