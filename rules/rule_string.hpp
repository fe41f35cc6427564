// Rule strings of the outer-totalistic families that Golly and MCell name in one line, read and
// turned into cellsim rule files:
//
//   Life-like         B3/S23, or S/B as 23/3; V at the end for the von Neumann neighbourhood
//   Generations       B2/S/C3 (also B2/S/3), or S/B/C as /2/3; states from 2 on are dying states
//   Larger than Life  R5,C0,M1,S34..58,B34..45,NM (neighbourhood NM Moore, NN von Neumann,
//                     NC circular), or Kellie Evans's r,bmin,bmax,smin,smax (Moore, M1, C0)
//
// How a rule file encodes one (rule_file_for): cell type n is state n, so type indices and
// Golly's state numbers agree: dead (0), live (1), dying1, dying2, ... Every count is of live
// cells in one shape (the square for Moore, the diamond for von Neumann, the circle for NC).
//   dead    one rule per birth range: turn live when the count lies in it;
//   live    one rule per gap between survival ranges: turn into dying1 (dead for two states)
//           when the count lies in the gap; a live cell whose count is in no gap stays live;
//   dyingN  one rule without conditions: the next dying state, the last one dead.
// A range or gap that spans every count a shape can reach becomes a rule without conditions.
// default_cell and outside_cell are dead.
//
// Where cellsim's shapes and Golly's differ:
//   M1   Golly counts a live cell itself; cellsim never counts the centre, so survival ranges
//        are written one lower (S34..58 becomes 33..57). Births are unchanged, the centre being
//        dead. Exact.
//   NC   Golly's circle holds the positions nearer than r + 1/2, cellsim's those within r. The
//        same only at r = 1 (both the 3x3 square, written as the square); from r = 2 on the
//        circle is written with the ranges as given, and the difference is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellsim {

enum class RuleFamily { LifeLike, Generations, LargerThanLife };

enum class Neighbourhood { Moore, VonNeumann, Circular };

// Inclusive; lists of them are sorted, and no two overlap or touch.
struct CountRange {
    std::int32_t min = 0;
    std::int32_t max = 0;
    bool operator==(const CountRange&) const = default;
};

struct RuleString {
    RuleFamily family = RuleFamily::LifeLike;
    Neighbourhood neighbourhood = Neighbourhood::Moore;
    std::int32_t radius = 1;
    std::int32_t states = 2;     // dead, live and states - 2 dying states
    bool centre_counts = false;  // M1: a live cell counts itself towards survival
    std::vector<CountRange> birth;     // live cells around a dead one
    std::vector<CountRange> survival;  // as the string counts them, the centre included for M1

    bool operator==(const RuleString&) const = default;
    // The rule spelled as this program writes it: B3/S23, B2/S/C3, R5,C0,M1,S34..58,B34..45,NM.
    std::string canonical() const;
};

struct RuleStringResult {
    std::optional<RuleString> rule;
    std::size_t position = 0;  // of the fault, counting bytes from 0
    std::string problem;

    explicit operator bool() const { return rule.has_value(); }
};

// Reads a rule string; letters in any case. A string it cannot read comes back with the place and
// the nature of the fault.
RuleStringResult parse_rule_string(std::string_view text);

struct RuleFileText {
    std::string xml;
    std::vector<std::string> differences;  // where the file's automaton is not the string's
};

// The rule file of a rule, for a grid of width x height cells.
RuleFileText rule_file_for(const RuleString& rule, std::int32_t width, std::int32_t height);

}  // namespace cellsim
