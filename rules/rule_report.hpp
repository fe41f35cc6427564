// The rule report (debug.txt): the rule set as the program understood it, for the user to check.
#pragma once

#include <string>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"

namespace cellsim {

inline constexpr const char* kReportPath = "debug.txt";

// The report's text: the grid size, then every cell type with its colour, rules and conditions.
std::string rule_report_text(const Automaton& automaton);

// Writes rule_report_text to `path`. The file is replaced whole: a report that cannot be written
// leaves the old one as it was.
Outcome write_rule_report(const Automaton& automaton, const std::string& path);

}  // namespace cellsim
