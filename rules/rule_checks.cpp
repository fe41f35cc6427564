/*
 * Walks a loaded automaton without changing it and collects warnings about names, chances, shapes
 * and count ranges. Checker::run looks at the special cells, then the type names, then each type's
 * rules with their conditions, and sorts what it found by line. The places of the rule file, when
 * given, supply line numbers and the text as written; without them the lines are 0 and the checks
 * that need that text are skipped. Condition ranges are judged against highest_count, the upper
 * bound of what a condition can count. load_checked_rules joins loading, these checks and the
 * window warning in that order.
 */
#include "rules/rule_checks.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#include "rules/rule_report.hpp"
#include "rules/xml_reader.hpp"

namespace cellsim {

namespace {

constexpr std::int64_t count_limit = INT32_MAX;  // counts stop there

// Caps the upper end only, so n must not lie below the range of int32.
std::int32_t saturated(std::int64_t n) { return static_cast<std::int32_t>(std::min(n, count_limit)); }

// The square has no element: it is what a condition naming no shape gets.
std::optional<NeighbourhoodPattern> shape_of_element(std::string_view name) {
    // Rows with an empty element are skipped before the comparison, so such a shape is not found
    // by name.
    for (const ShapeInfo& row : kShapes)
        if (!row.element.empty() && same_name(name, row.element)) return row.pattern;
    return std::nullopt;
}

// shape() is asked only after is_shape has accepted the pattern. Callers take an empty result to
// mean that the pattern is outside the table.
std::optional<std::string_view> shape_name(NeighbourhoodPattern pattern) {
    if (!is_shape(pattern)) return std::nullopt;
    return shape(pattern).words;
}

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Only 1 takes the singular: "1 name", but "0 names" and "2 names".
std::string plural(std::int64_t n, std::string_view word) {
    return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

// Gives null for a missing list as well as for an index past its end. This lets the checks walk
// rules and their places side by side when there are no places, or fewer of them than rules. The
// pointer is into the list and lives no longer than it does.
template <typename T>
const T* at(const std::vector<T>* list, std::size_t i) {
    return list && i < list->size() ? &(*list)[i] : nullptr;
}

// Keeps a reference and a pointer to the caller's objects, so both must outlive it. One Checker
// serves one run, because run() moves the collected warnings out.
class Checker {
public:
    Checker(const Automaton& automaton, const RuleFilePlaces* places) : a_(automaton), places_(places) {}

    std::vector<RuleWarning> run() {
        check_special_cells();
        check_type_names();
        for (std::size_t i = 0; i < a_.cell_types.size(); ++i) check_type(i);
        // The stable sort keeps warnings of one line in the order they were found; those without a
        // line (0) come first.
        std::stable_sort(warnings_.begin(), warnings_.end(),
                         [](const RuleWarning& x, const RuleWarning& y) { return x.line < y.line; });
        return std::move(warnings_);
    }

private:
    void warn(std::int32_t line, std::string text) { warnings_.push_back({line, std::move(text)}); }

    bool names_a_type(const std::string& name) const { return a_.type_by_name.contains(name); }

    const TypePlaces* type_places(std::size_t i) const { return at(places_ ? &places_->types : nullptr, i); }

    // How messages name a type: by its name where it has one the rules can use.
    std::string type_label(std::size_t i) const {
        // The name in the file comes first, because type_by_name leads to one type per name: a
        // second type with the same name would not be found there and would show up as a bare
        // number.
        const TypePlaces* where = type_places(i);
        if (where && where->name) return quoted(where->name->name);
        for (const auto& [name, index] : a_.type_by_name)
            if (index == static_cast<std::int32_t>(i)) return quoted(name);
        return "cell type " + std::to_string(i);
    }

    void check_special_cells() {
        // Without places there is no name to judge, so only the index is tested. An automaton
        // without cell types gets no warning here.
        if (!places_) {
            const auto n = static_cast<std::int64_t>(a_.cell_types.size());
            if (n > 0 && (a_.default_cell < 0 || a_.default_cell >= n))
                warn(0, "default_cell is " + std::to_string(a_.default_cell) + ", which is no cell type");
            return;
        }
        if (const auto& d = places_->default_cell; d && !names_a_type(d->name)) {
            // A negative default_cell is raised to 0 before the cast, which would otherwise turn
            // it into a huge index.
            warn(d->line, "default_cell " + quoted(d->name) + " names no cell type; blank cells take " +
                              type_label(static_cast<std::size_t>(std::max(0, a_.default_cell))) +
                              " instead");
        }
        // The periodic case is tested first: there the name has no effect, so an unknown name gets
        // this one warning and not a second about being unknown.
        if (const auto& o = places_->outside_cell; o && a_.boundary == Boundary::Periodic) {
            warn(o->line, "outside_cell " + quoted(o->name) +
                              " is never read: the boundary is periodic, every neighbour is a cell of the grid");
        } else if (o && !names_a_type(o->name)) {
            warn(o->line, "outside_cell " + quoted(o->name) +
                              " names no cell type; positions beyond the grid match no type");
        }
    }

    void check_type_names() {
        for (std::size_t i = 0; i < a_.cell_types.size(); ++i) {
            const TypePlaces* where = type_places(i);
            // Type 127 still passes and 128 is the first to be warned about. The loop goes on with
            // the same type, so its name is checked as well.
            if (i > static_cast<std::size_t>(INT8_MAX)) {
                warn(where ? where->line : 0, type_label(i) + " is cell type " + std::to_string(i) +
                                                  ", which no cell can hold (cells hold types 0 to 127)");
            }
            if (!where) continue;
            if (!where->name) {
                warn(where->line, "cell type " + std::to_string(i) +
                                      " has no name; no rule, default_cell or outside_cell can name it");
                continue;
            }
            // type_by_name holds one index for a name, so a type whose own name leads to another
            // index is a duplicate. If types 0 and 2 are both "A" and the map holds 0, type 2 is
            // warned about and type 0 is not.
            const auto first = a_.type_by_name.find(where->name->name);
            if (first != a_.type_by_name.end() && first->second != static_cast<std::int32_t>(i)) {
                const TypePlaces* earlier = type_places(static_cast<std::size_t>(first->second));
                warn(where->name->line,
                     "cell type " + std::to_string(i) + " is named " + quoted(where->name->name) +
                         " like cell type " + std::to_string(first->second) +
                         (earlier ? " (line " + std::to_string(earlier->line) + ")" : "") +
                         "; every use of the name means the first");
            }
        }
    }

    // Rules are taken in order. Once one fires at every cell, each later rule gets a single "never
    // tried" warning and its own contents are not checked. Messages count rules from 1, while r
    // counts from 0.
    void check_type(std::size_t t) {
        const CellType& type = a_.cell_types[t];
        const TypePlaces* type_where = type_places(t);
        std::optional<std::pair<std::size_t, std::int32_t>> always;  // the rule that always fires, its line
        for (std::size_t r = 0; r < type.rules.size(); ++r) {
            const Rule& rule = type.rules[r];
            const RulePlaces* where = at(type_where ? &type_where->rules : nullptr, r);
            const std::int32_t line = where ? where->line : 0;
            const std::string context = "rule " + std::to_string(r + 1) + " of " + type_label(t);
            if (always) {
                warn(line, context + " is never tried; rule " + std::to_string(always->first + 1) +
                               (always->second > 0 ? " (line " + std::to_string(always->second) + ")" : "") +
                               " always fires before it");
                continue;
            }
            const bool fires_always = check_rule(rule, where, context);
            if (fires_always) always = {r, line};
        }
    }

    // True when the rule fires at every cell of its type.
    bool check_rule(const Rule& rule, const RulePlaces* where, const std::string& context) {
        const std::int32_t line = where ? where->line : 0;
        // The warning goes to the change_to line when that is known, else to the rule's line. Only
        // with places can a missing element be told from an empty name; without them an empty name
        // is reported in quotes.
        if (!names_a_type(rule.change_to)) {
            const std::int32_t at_line = where && where->change_to > 0 ? where->change_to : line;
            warn(at_line, context + (rule.change_to.empty() && where && where->change_to == 0
                                         ? " has no change_to"
                                         : ": change_to " + quoted(rule.change_to) + " names no cell type") +
                              "; when the rule fires the cell stays as it is");
        }
        // check_chances runs first because its answer silences the next warning: a chance written
        // "0.5" and read as 0 has already been explained there.
        const bool decimal_chance = check_chances(rule, where, context);
        if (!rule.probability && rule.chance <= 0 && !decimal_chance)
            warn(line, context + ": chance " + std::to_string(rule.chance) + "; the rule never fires");
        // Stays true for a rule without conditions, which then fires always if its chance is full.
        bool holds_always = true;
        for (std::size_t c = 0; c < rule.conditions.size(); ++c) {
            const ConditionPlaces* cw = at(where ? &where->conditions : nullptr, c);
            const std::string condition_context = context + ", condition " + std::to_string(c + 1);
            // check_condition stands on the left of && so that it runs for every condition. With
            // the operands swapped, the first condition that can fail would hide the warnings of
            // those after it.
            holds_always = check_condition(rule.conditions[c], cw, cw && cw->line > 0 ? cw->line : line,
                                           condition_context) &&
                           holds_always;
        }
        // A probability, when present, decides alone and must reach 1; the percent chance is
        // looked at only without one.
        return holds_always && (rule.probability ? *rule.probability >= 1 : rule.chance >= 100);
    }

    // True when it said that a chance has a decimal point, which says what it reads as.
    bool check_chances(const Rule& rule, const RulePlaces* where, const std::string& context) {
        const std::optional<NamedPlace> chance = where ? where->chance : std::nullopt;
        const std::optional<NamedPlace> probability = where ? where->probability : std::nullopt;
        const std::int32_t line = where ? where->line : 0;
        const bool decimal = chance && chance->name.find('.') != std::string::npos;
        if (decimal)
            warn(chance->line, context + ": chance " + quoted(chance->name) + " is a whole percent read up to its " +
                                   "point, as " + std::to_string(rule.chance) +
                                   "; for a rate below a percent use <probability>");
        if (chance && probability)
            warn(probability->line, context + " has both <chance> and <probability>; the probability decides");
        // The tests below read *rule.probability, so a rule without one leaves here.
        if (!rule.probability) return decimal;
        const std::int32_t at = probability ? probability->line : line;
        // Text that cannot be read is tested before the value, since it also reads as 0 and would
        // otherwise be reported as a written zero.
        if (probability && !probability_from_text(probability->name))
            warn(at, context + ": probability " + quoted(probability->name) +
                         " is no decimal from 0 to 1; it reads as 0 and the rule never fires");
        else if (*rule.probability <= 0)
            warn(at, context + ": probability 0; the rule never fires");
        return decimal;
    }

    // Meant for a count that is 0 at each cell: the condition then holds just when 0 lies within
    // min and max. Limits 0 to 3 hold everywhere, 1 to 3 never.
    static std::string holds_where(const Condition& c) {
        return c.min <= 0 && 0 <= c.max ? "the condition holds everywhere" : "the condition never holds";
    }

    void check_shape_elements(const Condition& c, const ConditionPlaces* where, const std::string& context) {
        if (!where) return;
        const std::optional<std::string_view> chosen = shape_name(c.pattern);
        std::optional<std::string_view> chosen_element;
        // Read before the loop, where a local named shape hides the function. It stays empty for a
        // pattern without an element.
        if (is_shape(c.pattern) && !shape(c.pattern).element.empty()) chosen_element = shape(c.pattern).element;
        for (const NamedPlace& e : where->pattern_elements) {
            // An element that names the pattern in use passes silently, even when it is repeated.
            // Others are either unknown or lost to the chosen one.
            const std::optional<NeighbourhoodPattern> shape = shape_of_element(e.name);
            if (!shape) {
                warn(e.line, context + ": <" + e.name + "> is none of the seven shapes and is passed over; the " +
                                 "condition counts in the " + std::string(chosen.value_or("square")));
            } else if (*shape != c.pattern) {
                warn(e.line, context + ": <" + e.name + "> is passed over; <" +
                                 std::string(chosen_element.value_or("?")) + "> comes first");
            }
        }
    }

    // True when the condition holds at every cell. Says nothing more about a condition once its
    // first fault is named: the rest would follow from it.
    bool check_condition(const Condition& c, const ConditionPlaces* where, std::int32_t line,
                         const std::string& context) {
        check_shape_elements(c, where, context);
        // Counts list entries and not distinct names, so a name listed twice adds two, in step
        // with highest_count.
        std::size_t known = 0;
        for (std::size_t n = 0; n < c.check_for.size(); ++n) {
            if (names_a_type(c.check_for[n])) {
                ++known;
                continue;
            }
            const std::int32_t* name_line = at(where ? &where->check_for : nullptr, n);
            warn(name_line && *name_line > 0 ? *name_line : line,
                 context + ": check_for " + quoted(c.check_for[n]) + " names no cell type; it counts no cell");
        }
        // A count lies between 0 and top, so the condition holds everywhere when min to max covers
        // that whole span: with top 8, 0 to 8 does and 0 to 7 does not. It is worked out before
        // the early returns because each of them hands it back.
        const std::int32_t top = highest_count(a_, c);
        const bool always = c.min <= 0 && c.max >= top;
        const std::optional<std::string_view> shape = shape_name(c.pattern);
        if (!shape) {
            warn(line, context + ": pattern " + std::to_string(static_cast<std::int32_t>(c.pattern)) +
                           " is none of the seven shapes and counts no position; " + holds_where(c));
            return always;
        }
        if (c.radius <= 0) {
            warn(line, context + ": radius " + std::to_string(c.radius) + " counts no position; " + holds_where(c));
            return always;
        }
        if (c.check_for.empty()) {
            warn(line, context + " has no check_for and counts nothing; " + holds_where(c));
            return always;
        }
        if (known == 0) return always;  // each name has its warning
        // Comes before the range tests and does not end the check, so a condition can get this
        // warning and one about its range.
        check_wrapping_radius(c, line, context);
        // The order picks one message: a reversed range first, then a negative max, then a min out
        // of reach. For example, 8 positions and 2 known names reach 16, so a min of 17 can never
        // be met.
        if (c.min > c.max) {
            warn(line, context + ": min " + std::to_string(c.min) + " is above max " + std::to_string(c.max) +
                           "; the condition never holds");
        } else if (c.max < 0) {
            warn(line, context + ": max " + std::to_string(c.max) + " is below 0; the condition never holds");
        } else if (c.min > top) {
            const std::int32_t positions = count_positions(c.pattern, c.radius);
            warn(line, context + ": min " + std::to_string(c.min) + " is more than the " + std::to_string(top) +
                           " a count can reach (" + std::string(*shape) + " of radius " +
                           std::to_string(c.radius) + ": " + plural(positions, "position") + ", times " +
                           plural(static_cast<std::int64_t>(known), "name") + "); the condition never holds");
        }
        return always;
    }

    // A shape wider than the torus takes a cell once for each of its offsets that lands there:
    // seldom what a model means, so it is said. Judged by the rule file's grid, whatever the
    // window (a window that cuts the grid has its own warning, and makes the torus smaller).
    void check_wrapping_radius(const Condition& c, std::int32_t line, const std::string& context) {
        // Widened to 64 bits before doubling, since twice a large radius would overflow int32.
        // Radius 5 spans 11 cells: a wrapping grid 10 wide gets the warning, one 11 wide does not.
        const std::int64_t across = 2 * std::int64_t{c.radius} + 1;
        const std::int32_t columns = a_.width, rows = a_.height;
        const bool wider = wraps_x(a_.boundary) && across > columns;
        const bool taller = wraps_y(a_.boundary) && across > rows;
        if (!wider && !taller) return;
        // When both directions are too small, only the columns are named.
        warn(line, context + ": radius " + std::to_string(c.radius) + " spans " + std::to_string(across) +
                       " cells, more than the " + std::to_string(wider ? columns : rows) + " " +
                       (wider ? "columns" : "rows") +
                       " the boundary wraps at; a cell is counted once for each position of the shape that lands on it");
    }

    const Automaton& a_;
    // Null for a rule set built in memory, so each use tests it first.
    const RuleFilePlaces* places_;
    std::vector<RuleWarning> warnings_;
};

}  // namespace

std::int32_t count_positions(NeighbourhoodPattern pattern, std::int32_t radius) {
    return saturated(shape_positions(pattern, radius));
}

std::int32_t highest_count(const Automaton& automaton, const Condition& condition) {
    std::int64_t names = 0;
    for (const std::string& name : condition.check_for)
        if (automaton.type_by_name.contains(name)) ++names;
    const std::int64_t positions = count_positions(condition.pattern, condition.radius);
    // Leaves before the division below, which needs at least one name.
    if (names == 0 || positions == 0) return 0;
    // Compares by division so that the product is formed only when it fits. With 3 names the limit
    // is 715827882 positions, so 1000000000 positions give INT32_MAX; with 2 names they give
    // 2000000000.
    return positions > count_limit / names ? INT32_MAX : saturated(positions * names);
}

std::vector<RuleWarning> check_rules(const Automaton& automaton, const RuleFilePlaces& places) {
    return Checker(automaton, &places).run();
}

// With null places each lookup of a place comes back null, which leads the same checks down their
// branches without lines.
std::vector<RuleWarning> check_rules(const Automaton& automaton) { return Checker(automaton, nullptr).run(); }

std::string warning_message(std::string_view path, const RuleWarning& warning) {
    std::string text(path);
    if (warning.line > 0) text += ":" + std::to_string(warning.line);
    return text + ": warning: " + warning.text;
}

std::optional<RuleWarning> window_warning(const Automaton& automaton, std::int32_t columns,
                                          std::int32_t rows) {
    // One side too large is enough. A grid of 300 x 100 in a window of 200 x 200 is reported as
    // using 200 x 100 cells, the smaller number on each side.
    if (automaton.width <= columns && automaton.height <= rows) return std::nullopt;
    return RuleWarning{
        0, "the grid of " + std::to_string(automaton.width) + " x " +
               std::to_string(automaton.height) + " cells is larger than the window of " +
               std::to_string(columns) + " x " + std::to_string(rows) + ": only " +
               std::to_string(std::min(automaton.width, columns)) + " x " +
               std::to_string(std::min(automaton.height, rows)) + " cells are used"};
}

Outcome load_checked_rules(Automaton& automaton, const std::string& path, std::vector<RuleWarning>& warnings,
                           const Parameters& parameters) {
    // Emptied before loading, so a failed load cannot leave the warnings of an earlier file
    // behind.
    warnings.clear();
    RuleFilePlaces places;
    Outcome loaded = load_rules(automaton, path, places, parameters);
    if (!loaded) return loaded;
    warnings = check_rules(automaton, places);
    if (auto cut = window_warning(automaton, automaton.window_width(), automaton.window_height())) {
        // Put in front after the sort: its line is 0, so the list stays ordered by line.
        warnings.insert(warnings.begin(), std::move(*cut));
    }
    return loaded;
}

Outcome load_checked_rules_and_report(Automaton& automaton, const std::string& rules_path,
                              const std::string& report_path, std::vector<RuleWarning>& warnings) {
    Outcome loaded = load_checked_rules(automaton, rules_path, warnings);
    // The report is a courtesy: a report that cannot be written stops nothing.
    if (loaded && !report_path.empty()) write_rule_report(automaton, report_path);
    return loaded;
}

void print_warnings(std::string_view path, const std::vector<RuleWarning>& warnings) {
    // The message goes through "%s", so a '%' in a path or a name is printed as it stands. The
    // temporary string lives until fprintf returns, which keeps its c_str() valid.
    for (const RuleWarning& w : warnings) std::fprintf(stderr, "%s\n", warning_message(path, w).c_str());
}

}  // namespace cellsim
