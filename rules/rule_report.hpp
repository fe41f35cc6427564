// The rule report (debug.txt): the rule set as the program understood it, for the user to check.
#pragma once

#include <string>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim {

inline constexpr const char* kReportPath = "debug.txt";

// Writes the grid size, then every cell type with its colour, rules and conditions. The file is
// replaced whole: a report that cannot be written leaves the old one as it was.
Outcome write_rule_report(const Automaton& automaton, const std::string& path);

}  // namespace cellsim
