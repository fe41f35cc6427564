#include "tests/support/reference_step.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/naive_count.hpp"

namespace cellsim::testing {

namespace {

// Where the used part wraps, the condition is counted position by position through
// previous_cell, which takes each position to the torus: no part of the step's counting (nor
// of its exact counter) is in the answer.
bool condition_holds_at(const Automaton& a, const Condition& c, std::int32_t x, std::int32_t y) {
    if (a.boundary == Boundary::Fixed) return a.condition_holds(c, x, y);
    std::vector<std::int32_t> types;
    for (const std::string& name : c.check_for)
        if (auto it = a.type_by_name.find(name); it != a.type_by_name.end()) types.push_back(it->second);
    const std::int32_t n = naive_count(a, types, x, y, c.pattern, c.radius);
    return c.min <= n && n <= c.max;
}

}  // namespace

void reference_step(Automaton& a) {
    a.snapshot();
    const auto type_count = static_cast<std::int32_t>(a.cell_types.size());
    // Positions of the used part beyond the allocation can never be written, so they are not
    // visited (and draw no random numbers).
    const std::int32_t columns = std::min(a.width, a.cells.columns());
    const std::int32_t rows = std::min(a.height, a.cells.rows());
    for (std::int32_t y = 0; y < rows; ++y) {
        for (std::int32_t x = 0; x < columns; ++x) {
            const Cell v = a.cells.get_cell(x, y);
            if (v < 0 || v >= type_count) continue;  // holds no type index
            for (const Rule& rule : a.cell_types[static_cast<std::size_t>(v)].rules) {
                const bool holds = std::all_of(
                    rule.conditions.begin(), rule.conditions.end(),
                    [&](const Condition& c) { return condition_holds_at(a, c, x, y); });
                if (!holds) continue;
                const int number = a.random_state.next();
                if (rule.probability ? static_cast<std::uint64_t>(number) >= probability_bound(*rule.probability, 31)
                                     : number % 100 >= rule.chance)
                    continue;
                // A target that names no type still fires: the cell keeps its value.
                if (auto it = a.type_by_name.find(rule.change_to); it != a.type_by_name.end())
                    a.cells.set_cell(x, y, to_cell(it->second));
                break;
            }
        }
    }
}

void reference_step_per_cell(Automaton& a) {
    a.snapshot();
    const PerCellKey key{a.random_seed, a.generation};
    const auto type_count = static_cast<std::int32_t>(a.cell_types.size());
    const std::int32_t columns = std::min(a.width, a.cells.columns());
    const std::int32_t rows = std::min(a.height, a.cells.rows());
    for (std::int32_t x = 0; x < columns; ++x) {
        for (std::int32_t y = 0; y < rows; ++y) {
            const Cell v = a.cells.get_cell(x, y);
            if (v < 0 || v >= type_count) continue;  // holds no type index
            const std::vector<Rule>& rules = a.cell_types[static_cast<std::size_t>(v)].rules;
            for (std::size_t k = 0; k < rules.size(); ++k) {
                const Rule& rule = rules[k];
                const bool holds = std::all_of(
                    rule.conditions.begin(), rule.conditions.end(),
                    [&](const Condition& c) { return condition_holds_at(a, c, x, y); });
                if (!holds) continue;
                const auto position = static_cast<std::uint32_t>(k);
                if (rule.probability ? !key.fires_below(x, y, position, probability_bound(*rule.probability, 32))
                                     : !key.fires(x, y, position, rule.chance))
                    continue;
                if (auto it = a.type_by_name.find(rule.change_to); it != a.type_by_name.end())
                    a.cells.set_cell(x, y, to_cell(it->second));
                break;
            }
        }
    }
    ++a.generation;
}

}  // namespace cellsim::testing
