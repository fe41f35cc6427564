// A rule set resolved for one generation: names turned into indices once, conditions that count
// the same thing merged into one tally, and conditions whose count cannot vary folded away.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim::plan {

// A check_for list as the counter sees it: how often each cell value occurs in it. Two lists
// with the same weights count the same, whatever their order.
struct TypeList {
    std::vector<std::pair<std::int32_t, std::int32_t>> weights;  // (cell value, times listed)
    std::int32_t outside = 0;          // times outside_cell is listed
    std::vector<std::int32_t> types;   // the resolved list itself, for the exact counter

    bool counts_nothing() const { return weights.empty() && outside == 0; }
    bool same_count(const TypeList& o) const {
        return weights == o.weights && outside == o.outside;
    }
};

// A tally: what one count row holds, the matches of a type list in a shape of a radius, per
// cell. ("Key" is kept for the keyboard and the per-cell generator's Philox key.)
struct Tally {
    std::int32_t list = 0;
    NeighbourhoodPattern pattern = PatternSquare;
    std::int32_t radius = 0;

    bool operator==(const Tally&) const = default;
};

// Holds where min <= count <= max (never empty: a rule with an empty range is left out, which
// lets the row loops test count - min <= max - min, taken unsigned, in one comparison).
struct PlannedCondition {
    std::int32_t tally = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
};

struct PlannedRule {
    std::uint32_t first_condition = 0;
    std::uint32_t condition_count = 0;
    std::int32_t chance = 100;
    // A probability strictly between 0 and 1 (chance then reads 50, uncertain): the rule fires
    // where the C library's number is below below31, or the per-cell word below below32.
    bool exact = false;
    std::uint32_t below31 = 0;
    std::uint64_t below32 = 0;
    bool writes = false;  // false when change_to names no type: the rule fires, the cell stays
    Cell target = 0;
    std::uint32_t position = 0;  // in its type's list of rules, counting those left out
};

struct PlannedType {
    std::uint32_t first_rule = 0;
    std::uint32_t rule_count = 0;
};

struct StepPlan {
    std::vector<TypeList> lists;
    std::vector<Tally> tallies;
    std::vector<PlannedCondition> conditions;
    std::vector<PlannedRule> rules;
    std::vector<PlannedType> types;  // one per cell type, by index

    // Resolves the automaton's rule set for its cells as they are. Rules whose conditions can
    // never hold are left out: the step draws nothing for them. So are the rules of a type no
    // cell of the used part holds, where they alone would need counts: no cell tries them.
    static StepPlan of(const Automaton& a);

    // Types 0 .. types_held() - 1 are the ones a cell can hold (an 8-bit cell holds no index
    // from 128 on): only their rules ever run.
    std::size_t types_held() const { return std::min<std::size_t>(types.size(), 128); }
    // The most rules any of those types has.
    std::uint32_t most_rules() const;
    // Every chance is certain: 100 or more always fires, 0 or less never does.
    bool all_certain() const;
};

}  // namespace cellsim::plan
