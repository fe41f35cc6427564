// The command line of cellsim-run-mpi: cellsim-run's options, a --window of its own, and those
// of cellsim-run's that one split grid cannot honour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/runner/options.hpp"

namespace cellsim::mpi {

// --window, which may exceed the 32767 cells a side of one process.
struct WindowArgument {
    std::optional<std::array<std::int32_t, 2>> size;
    std::string problem;  // what is wrong with it; empty when nothing is
};

// Takes --window out of the arguments before the runner's parser sees them.
WindowArgument take_window(std::vector<std::string_view>& args);

// Options of cellsim-run that one grid split over `ranks` cannot honour; what to say, or empty.
std::string refused_option(const runner::Options& options, int ranks);

std::string usage();

}  // namespace cellsim::mpi
