// cellsim-run --check [--strict] [--define NAME=VALUE...] RULES.xml: the rule checks of a rule
// file, without a run.
#pragma once

#include <string_view>
#include <vector>

namespace cellsim {

// True when the arguments ask for a check rather than a run.
bool asks_for_check(const std::vector<std::string_view>& args);

// Loads the rule file, writes its warnings to stderr and returns the exit code: 0 (warnings or
// none), 3 with --strict when there are warnings, 255 for a file that cannot be read, 2 for bad
// arguments.
int run_checks(const std::vector<std::string_view>& args);

}  // namespace cellsim
