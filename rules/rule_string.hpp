// Rule strings of the outer-totalistic families that Golly and MCell name in one line, read:
//
//   Life-like         B3/S23, or S/B as 23/3; V at the end for the von Neumann neighbourhood
//   Generations       B2/S/C3 (also B2/S/3), or S/B/C as /2/3; states from 2 on are dying states
//   Larger than Life  R5,C0,M1,S34..58,B34..45,NM (neighbourhood NM Moore, NN von Neumann,
//                     NC circular), or Kellie Evans's r,bmin,bmax,smin,smax (Moore, M1, C0)
//
// Any of them may end in Golly's torus suffix :T<width>,<height> (or :T<side> for a square).
//
// How such a rule becomes a rule set: rule_string_set.hpp.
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
    std::int32_t torus_width = 0;      // both 0 without a :T suffix
    std::int32_t torus_height = 0;

    bool operator==(const RuleString&) const = default;
    bool on_torus() const { return torus_width > 0; }
    // The rule spelled as this program writes it: B3/S23, B2/S/C3, R5,C0,M1,S34..58,B34..45,NM,
    // with :T<width>,<height> on a torus.
    std::string canonical() const;

private:
    std::string canonical_rule() const;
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

// The cells of Golly's neighbourhood of radius r, its centre included: the bound of a Larger
// than Life string's counts.
std::int32_t golly_neighbourhood(Neighbourhood n, std::int32_t r);

}  // namespace cellsim
