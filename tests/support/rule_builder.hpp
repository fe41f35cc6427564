// Small helpers to build rule sets in tests without a rule file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "automaton/automaton.hpp"

namespace cellsim::testing {

inline Condition condition(std::vector<std::string> names, std::int32_t min, std::int32_t max,
                           std::int32_t radius, NeighbourhoodPattern p = PatternSquare) {
    return Condition{std::move(names), min, max, radius, p};
}

inline Rule rule(std::string to, std::vector<Condition> conditions = {}, std::int32_t chance = 100) {
    return Rule{std::move(to), std::move(conditions), chance};
}

// An automaton whose used part is its whole window, as a rule file of the window's size makes it.
inline Automaton whole_window(std::int32_t width, std::int32_t height) {
    Automaton a(width, height);
    a.width = width;
    a.height = height;
    return a;
}

// Appends a cell type and registers its name unless the name is taken, as a rule file does.
inline std::int32_t add_type(Automaton& a, const std::string& name, std::vector<Rule> rules = {}) {
    const auto index = static_cast<std::int32_t>(a.cell_types.size());
    a.cell_types.push_back(CellType{0, 0, 0, std::move(rules)});
    a.type_by_name.emplace(name, index);
    return index;
}

}  // namespace cellsim::testing
