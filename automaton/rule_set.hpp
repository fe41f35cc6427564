// A rule set as a value: everything a rule file sets in the automaton, apart from the cells. The
// loader builds one before it touches the automaton, so a load that fails changes nothing; the
// undo history keeps one for the rule file its generations ran under.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim {

struct RuleSet {
    std::vector<CellType> cell_types;
    std::map<std::string, std::int32_t> type_by_name;
    std::int32_t default_cell = 0;
    std::int32_t outside_cell = -1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Boundary boundary = Boundary::Fixed;

    bool operator==(const RuleSet&) const = default;

    bool is_type_index(std::int32_t value) const {
        return value >= 0 && static_cast<std::size_t>(value) < cell_types.size();
    }

    static RuleSet of(const Automaton& automaton) {
        return {automaton.cell_types,   automaton.type_by_name, automaton.default_cell,
                automaton.outside_cell, automaton.width,        automaton.height, automaton.boundary};
    }

    // Swaps only: nothing here can fail, so the automaton never holds half of two rule sets.
    void swap_with(Automaton& automaton) noexcept {
        std::swap(cell_types, automaton.cell_types);
        std::swap(type_by_name, automaton.type_by_name);
        std::swap(default_cell, automaton.default_cell);
        std::swap(outside_cell, automaton.outside_cell);
        std::swap(width, automaton.width);
        std::swap(height, automaton.height);
        std::swap(boundary, automaton.boundary);
    }
};

}  // namespace cellsim
