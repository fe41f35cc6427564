// Checks of a loaded rule set for what the loader accepts but is almost surely a mistake: names
// that no type bears, ranges no count can meet, rules that can never be tried or never fire,
// shapes the loader passes over, radii that count nothing. Nothing here changes the rule set or
// what the program does with it; the front ends decide where the warnings go.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "rules/rule_loader.hpp"

namespace cellsim {

struct RuleWarning {
    std::int32_t line = 0;  // of the element at fault, from 1; 0 when no file says where
    std::string text;

    bool operator==(const RuleWarning&) const = default;
};

// The warnings about a rule set loaded with its places, in the order of their lines.
std::vector<RuleWarning> check_rules(const Automaton& automaton, const RuleFilePlaces& places);

// The same for a rule set without a file (built in memory): no lines, and default_cell judged by
// its index since no name is known.
std::vector<RuleWarning> check_rules(const Automaton& automaton);

// "PATH:LINE: warning: TEXT", or "PATH: warning: TEXT" without a line, as compilers write them.
std::string warning_message(std::string_view path, const RuleWarning& warning);

// The grid is made at the window's size, which bounds the used part: a rule file whose grid is
// larger is cut to it, which the user is told (the grid drawn would otherwise look whole).
std::optional<RuleWarning> window_warning(const Automaton& automaton, std::int32_t columns,
                                          std::int32_t rows);

// load_rules, then the checks of what it loaded and window_warning against the automaton's
// window; warnings is emptied first and filled only for a file that loaded.
Outcome load_checked_rules(Automaton& automaton, const std::string& path,
                           std::vector<RuleWarning>& warnings, const Parameters& parameters = {});

// load_checked_rules, then the rule report written to report_path (none when that is empty). The
// report is written only for a file that loaded; failing to write it is no failure of the load.
Outcome load_checked_rules_and_report(Automaton& automaton, const std::string& rules_path,
                              const std::string& report_path, std::vector<RuleWarning>& warnings);

// Each warning on stderr as warning_message() writes it.
void print_warnings(std::string_view path, const std::vector<RuleWarning>& warnings);

// The largest count a condition can reach: its shape's positions times the check_for names that
// name a type (a name listed twice counts twice), as far as a count goes (INT32_MAX).
std::int32_t highest_count(const Automaton& automaton, const Condition& condition);

// The number of positions of a shape of a radius (the shape table's), as far as a count goes:
// counts beyond INT32_MAX come back as INT32_MAX.
std::int32_t count_positions(NeighbourhoodPattern pattern, std::int32_t radius);

}  // namespace cellsim
