#include "rules/rules_in_words.hpp"

#include "automaton/shapes.hpp"
#include "rules/rule_writer.hpp"

namespace cellsim {

namespace {

std::string counts(const Condition& c) {
    if (c.min == c.max) return std::to_string(c.min);
    return std::to_string(c.min) + ".." + std::to_string(c.max);
}

std::string types(const Condition& c) {
    std::string list = "[";
    for (std::size_t i = 0; i < c.check_for.size(); ++i)
        list += (i > 0 ? ", " : "") + c.check_for[i];
    return list + "]";
}

// A value the loader let through but no shape stands for selects no position: said so.
std::string shape_words(NeighbourhoodPattern pattern) {
    if (!is_shape(pattern)) return "no shape (" + std::to_string(static_cast<int>(pattern)) + ")";
    return std::string(shape(pattern).words);
}

std::string condition_in_words(const Condition& c) {
    return counts(c) + " of " + types(c) + " within radius " + std::to_string(c.radius) + " (" +
           shape_words(c.pattern) + ")";
}

}  // namespace

std::string rule_in_words(const Rule& rule) {
    std::string words = "becomes " + rule.change_to;
    // Where a probability is set it decides, and the chance is never read.
    if (rule.probability) words += " with probability " + probability_text(*rule.probability);
    else if (rule.chance != 100) words += " with chance " + std::to_string(rule.chance) + "%";
    if (rule.conditions.empty()) return words + " always";
    for (std::size_t i = 0; i < rule.conditions.size(); ++i)
        words += (i == 0 ? " when " : " and ") + condition_in_words(rule.conditions[i]);
    return words;
}

std::vector<TypeInWords> rules_in_words(const Automaton& a) {
    const std::vector<std::string> names = type_names(a);
    std::vector<TypeInWords> words;
    for (std::size_t t = 0; t < a.cell_types.size(); ++t) {
        const CellType& type = a.cell_types[t];
        TypeInWords w{names[t], type.r, type.g, type.b, {}};
        if (static_cast<std::int32_t>(t) == a.default_cell) w.name += " (default cell)";
        // On a torus no position reads beyond the grid, so no type stands for it there.
        if (static_cast<std::int32_t>(t) == a.outside_cell && reads_outside(a.boundary))
            w.name += " (outside the grid)";
        for (const Rule& rule : type.rules) w.rules.push_back(rule_in_words(rule));
        words.push_back(std::move(w));
    }
    return words;
}

}  // namespace cellsim
