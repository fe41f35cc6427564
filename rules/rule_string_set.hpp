// A rule string (rule_string.hpp) as a cellsim rule set, and as the rule file cellsim-rule writes.
//
// The rule set of a rule string (rule_set_for): cell type n is state n, so type indices and
// Golly's state numbers agree: dead (0), live (1), dying1, dying2, ... Every count is of live
// cells in one shape (the square for Moore, the diamond for von Neumann, the circle for NC).
//   dead    one rule per birth range: turn live when the count lies in it;
//   live    one rule per gap between survival ranges: turn into dying1 (dead for two states)
//           when the count lies in the gap; a live cell whose count is in no gap stays live;
//   dyingN  one rule without conditions: the next dying state, the last one dead.
// A range or gap that spans every count a shape can reach becomes a rule without conditions.
// default_cell and outside_cell are dead. A rule with Golly's :T<width>,<height> suffix becomes
// a rule set of that size whose boundary is periodic, without an outside_cell.
//
// Where cellsim's shapes and Golly's differ:
//   M1   Golly counts a live cell itself; cellsim never counts the centre, so survival ranges
//        are written one lower (S34..58 becomes 33..57). Births are unchanged, the centre being
//        dead. Exact.
//   NC   Golly's circle holds the positions nearer than r + 1/2, cellsim's those within r. The
//        same only at r = 1 (both the 3x3 square, written as the square); from r = 2 on the
//        circle is written with the ranges as given, and the difference is reported.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "automaton/rule_set.hpp"
#include "rules/rule_string.hpp"
#include "rules/rule_writer.hpp"

namespace cellsim {

struct RuleStringSet {
    RuleSet rules;
    XmlNotes notes;                        // what the file says of the rule and of each state
    std::vector<std::string> differences;  // where the set's automaton is not the string's
};

// The rule set of a rule, for a grid of width x height cells (the torus's size where the rule
// has one).
RuleStringSet rule_set_for(const RuleString& rule, std::int32_t width, std::int32_t height);

struct RuleFileText {
    std::string xml;
    std::vector<std::string> differences;  // as in RuleStringSet
};

// The rule file of a rule: rule_set_for's set written with its notes, among them a comment
// "<!-- rule = CANONICAL -->" before the root element, which rule_string_note reads back.
RuleFileText rule_file_for(const RuleString& rule, std::int32_t width, std::int32_t height);

// The rule string a rule file made by rule_file_for says it came from; empty for any other file.
std::string rule_string_note(std::string_view xml);

}  // namespace cellsim
