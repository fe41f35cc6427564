// The loaded rule set in words, for people: each type with its colour and name, each of its
// rules as one sentence ("becomes fire with chance 50% when 1..8 of [fire] within radius 1
// (square)").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim {

struct TypeInWords {
    std::string name;  // with " (default cell)" or " (outside the grid)" where it is one
    std::uint8_t r = 0, g = 0, b = 0;
    std::vector<std::string> rules;  // in the order they are tried; the first that fires wins
};

// One rule as a sentence. A rule of 100% leaves its chance out; one without conditions "always"
// fires (as far as its chance goes); a count range of one number is that number.
std::string rule_in_words(const Rule& rule);

std::vector<TypeInWords> rules_in_words(const Automaton& automaton);

}  // namespace cellsim
