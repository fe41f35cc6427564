// Outputs checked before the first generation, so that a long run never ends in a file that
// cannot be written. Nothing is created, opened for truncation or changed.
#pragma once

#include <string>

#include "automaton/outcome.hpp"
#include "tools/runner/options.hpp"

namespace cellsim::runner {

// A file can be written at `path`: its folder exists and takes new files, and a file already
// there is a regular file this process may write. The message says why not.
Outcome check_output_file(const std::string& path);

// `path` is an existing folder that takes new files.
Outcome check_output_folder(const std::string& path);

// Every output the options name, with {seed} replaced by each seed of the runs (a name without
// it is checked once): the first that cannot be written, with its option. Then any two of those
// names that reach one file (through another spelling, a symbolic link, a hard link, or a frame
// a --frames folder takes), which would overwrite each other.
Outcome check_destinations(const Options& options, unsigned first_seed);

}  // namespace cellsim::runner
