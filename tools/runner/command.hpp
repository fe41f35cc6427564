// cellsim-run from its arguments to its exit code.
#pragma once

#include <span>
#include <string_view>

namespace cellsim::runner {

// Parses the arguments (without the program's name), checks every output, prepares the start,
// runs each seed (in child processes with --runs) and writes what was asked for. Returns the
// exit code; memory running out is exit code 4, never an exception.
int run_command(std::span<const std::string_view> args);

}  // namespace cellsim::runner
